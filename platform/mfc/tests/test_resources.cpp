// The test program's own strings and dialogs.
#include "test_resources.h"

namespace {

const std::string& long_text() {
  static const std::string text = std::string(1000, 'x') + "end";
  return text;
}

const vd_string_resource kStrings[] = {
    {kStrGreeting, "Hello"},
    {kStrInsert1, "Setting \"%1\" as the current activity"},
    {kStrInsert2, "Source for object %1 has been removed from %2."},
    {kStrEmpty, ""},
    {kStrLong, long_text().c_str()},
    {kStrSheetCaption, "Options"},
    {kStrBrowseTitle, "Select View Folder"},
};

const AFX_DLGITEM kSmallItems[] = {
    {kEditName, "edit", "", 0},
    {kEditCount, "edit", "", 0},
    {kCheckKeep, "check", "&Keep", 0},
    {kRadioFirst, "radio", "One", 0},
    {kRadioFirst + 1, "radio", "Two", 0},
    {kRadioFirst + 2, "radio", "Three", 0},
    {kComboKind, "combo", "", CBS_DROPDOWNLIST | CBS_SORT},
    {kButtonMore, "button", "&More...", 0},
    {IDOK, "button", "OK", 0},
    {IDCANCEL, "button", "Cancel", 0},
};
const AFX_DLGITEM kPage1Items[] = {
    {1002, "check", "&Reserved", 0},
    {1013, "check", "&Unreserved if already reserved", 0},
};
const AFX_DLGITEM kPage2Items[] = {
    {1000, "check", "&Search for new project files", 0},
    {1020, "edit", "", 0},
};

const AFX_DLGTEMPLATE kSmall = AFX_DIALOG_TEMPLATE("Small dialog", kSmallItems);
const AFX_DLGTEMPLATE kPage1 = AFX_DIALOG_TEMPLATE("Checkout", kPage1Items);
const AFX_DLGTEMPLATE kPage2 = AFX_DIALOG_TEMPLATE("General", kPage2Items);

const vd_data_resource kResources[] = {
    AFX_DIALOG_RESOURCE(kDlgSmall, kSmall),
    AFX_DIALOG_RESOURCE(kDlgPage1, kPage1),
    AFX_DIALOG_RESOURCE(kDlgPage2, kPage2),
};

}  // namespace

const std::string& long_resource_text() { return long_text(); }

VD_MODULE_RESOURCES(kStrings, kResources)
