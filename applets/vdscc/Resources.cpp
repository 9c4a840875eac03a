// The module's own texts; the product's localised resource library, when there is one, is used
// in their place.
#include <windows.h>

#include "PBDialogs.h"
#include "PBVDSccSrvr.h"
#include "VDSccSrvr.h"

namespace {

const vd_string_resource kStrings[] = {
    {IDS_ADDPROJECT_ERROR, "Tolvar Vandrel AddProject Error"},
    {IDS_PROJECT_NOT_IN_VIEW, "Project must be in a view."},
    {IDS_PB_ATTR_PBL, "Library containing the object"},
    {IDS_PB_LIBRARY_PROMPT, "Please enter the name of the shared library containing %1"},
    {IDS_PB_SELECT_LIBRARY, "Select Library"},
    {IDS_PB_ATTR_PB_APP, "PowerBuilder application associated with library"},
    {IDS_PB_ATTR_PB_PUBLIC, "PowerBuilder PUBLIC library associated with PBL"},
    {IDS_PB_ATTR_PB_VER, "PowerBuilder version"},
    {IDS_PB_LIST_FILE_ERROR, "Could not open list file"},
    {IDS_SELECT_VIEW_FOLDER, "Select Tolvar Vandrel View Folder"},
    {IDS_HIJACKED_NOT_SUPPORTED, "This operation is not supported for a hijacked file."},
    {IDS_RAVELLE_START_WORK_ERROR,
     "Setting \"%1\" as the current activity produced the following Ravelle error:"},
};

const AFX_DLGITEM kPBOptionsItems[] = {
    {IDC_PB_VERSION_LIBRARIES, "check", "&Version Libraries", 0},
};
const AFX_DLGITEM kPBLPromptItems[] = {
    {IDC_PBL_PROMPT_TEXT, "static", "Please enter the name of the shared library containing this object", 0},
    {IDC_STATIC, "static", "&Library:", 0},
    {IDC_PBL_LIBRARY, "edit", "", 0},
    {IDOK, "button", "OK", 0},
    {IDCANCEL, "button", "Cancel", 0},
    {IDC_STATIC, "static",
     "IMPORTANT NOTE:  In PowerBuilder 8.0 (or higher) you must rename the pbl to be versioned.  Failing to do so "
     "will cause your working pbl to be added to source control and will disrupt future development.",
     0},
};
const AFX_DLGITEM kPBLPromptAppItems[] = {
    {IDC_STATIC, "static",
     "Please enter the name of the application object being opened and the full path name of the library "
     "containing this object.",
     0},
    {IDC_STATIC, "static", "&Application:", 0},
    {IDC_PBL_APP_APPLICATION, "edit", "", 0},
    {IDC_STATIC, "static", "&Library:", 0},
    {IDC_PBL_APP_LIBRARY, "edit", "", 0},
    {IDC_PBL_APP_BROWSE, "button", "...", 0},
    {IDOK, "button", "OK", 0},
    {IDCANCEL, "button", "Cancel", 0},
};

const AFX_DLGTEMPLATE kPBOptions = AFX_DIALOG_TEMPLATE("PowerBuilder", kPBOptionsItems);
const AFX_DLGTEMPLATE kPBLPrompt = AFX_DIALOG_TEMPLATE("Vandrel", kPBLPromptItems);
const AFX_DLGTEMPLATE kPBLPromptApp = AFX_DIALOG_TEMPLATE("Vandrel", kPBLPromptAppItems);

const vd_data_resource kDialogs[] = {
    AFX_DIALOG_RESOURCE(IDD_PB_OPTIONS, kPBOptions),
    AFX_DIALOG_RESOURCE(IDD_PBL_PROMPT, kPBLPrompt),
    AFX_DIALOG_RESOURCE(IDD_PBL_PROMPT_APP, kPBLPromptApp),
};

}  // namespace

VD_MODULE_RESOURCES(kStrings, kDialogs)

extern const int g_VdsccResourcesLinked = 1;
