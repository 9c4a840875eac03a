// The library's strings and dialog templates.
#include <afxwin.h>

#include "vdcmndlg/fileoplist.h"
#include "win/winmodule.h"

namespace {

using L = CFileOperationList;

const vd_string_resource kStrings[] = {
    {1, L::kErrorCaption},
};

const AFX_DLGITEM kAddItems[] = {
    {IDC_STATIC, "static", "Enter a comment for the new elements:", 0},
    {L::IDC_ADD_COMMENT, "edit", "", 0},
    {L::IDC_ADD_KEEP_CHECKED_OUT, "check", "&Keep checked out", 0},
    {IDOK, "button", "OK", 0},
    {IDCANCEL, "button", "Cancel", 0},
};
const AFX_DLGITEM kCheckinCommentItems[] = {
    {IDC_STATIC, "static", "Enter a comment for:", 0},
    {L::IDC_CHECKIN_FILE, "static", "", 0},
    {L::IDC_CHECKIN_COMMENT, "edit", "", 0},
    {IDOK, "button", "OK", 0},
    {IDCANCEL, "button", "Cancel", 0},
};

const AFX_DLGTEMPLATE kAdd = AFX_DIALOG_TEMPLATE("Vandrel - Add to Source Control", kAddItems);
const AFX_DLGTEMPLATE kCheckinComment = AFX_DIALOG_TEMPLATE("Vandrel - Check In", kCheckinCommentItems);

const vd_data_resource kResources[] = {
    AFX_DIALOG_RESOURCE(L::IDD_ADD_TO_SOURCE, kAdd),
    AFX_DIALOG_RESOURCE(L::IDD_CHECKIN_COMMENT, kCheckinComment),
};

}  // namespace

VD_MODULE_RESOURCES(kStrings, kResources)
