// The module's own texts and dialog templates; the product's localised resource library, when
// there is one, is used in their place.
#include <afxwin.h>
#include <windows.h>

#include "OptionPages.h"
#include "ActivityDialogs.h"
#include "PBDialogs.h"
#include "PBVDSccSrvr.h"
#include "VDSccSrvr.h"

namespace {

const vd_string_resource kStrings[] = {
    {IDS_OPTIONS_SHEET, "Tolvar Vandrel Options"},
    {IDS_RESTART_FOR_GET, "You must restart the application before the Get Latest Version menu item will appear."},
    {IDS_WARNING, "Warning"},
    {IDS_ADDPROJECT_ERROR, "Tolvar Vandrel AddProject Error"},
    {IDS_PROJECT_NOT_IN_VIEW, "Project must be in a view."},
    {IDS_PB_ATTR_PBL, "Library containing the object"},
    {IDS_PB_LIBRARY_PROMPT, "Please enter the name of the shared library containing %1"},
    {IDS_PB_SELECT_LIBRARY, "Select Library"},
    {IDS_PB_ATTR_PB_APP, "PowerBuilder application associated with library"},
    {IDS_PB_ATTR_PB_PUBLIC, "PowerBuilder PUBLIC library associated with PBL"},
    {IDS_PB_ATTR_PB_VER, "PowerBuilder version"},
    {IDS_PB_LIST_FILE_ERROR, "Could not open list file"},
    {IDS_PB_ADDING_OBJECT, "Adding an object : %1"},
    {IDS_PB_REMOVE_LAST_OBJECT,
     "You have removed the last object from the versioned library\n%1. \n\nWould you like to remove the library "
     "element now?"},
    {IDS_PB_DELETE_FROM_LIBRARY,
     "Source for object %1 has been removed from Vandrel.\n\n\nWould you like to delete the object from the "
     "versioned library:\n%2"},
    {IDS_PB_PRODUCT, "Tolvar Vandrel"},
    {IDS_PB_VERSIONING_CHANGED,
     "A change to the pbl versioning has been detected.  If you currently have a project open, please close it and "
     "reopen it to ensure the proper configuration of the integration."},
    {IDS_SELECT_VIEW_FOLDER, "Select Tolvar Vandrel View Folder"},
    {IDS_HIJACKED_NOT_SUPPORTED, "This operation is not supported for a hijacked file."},
    {IDS_COMMAND_OPTIONS, "Options"},
    {IDS_SOLUTION_ALREADY_OPENED,
     "The selected solution has already been opened from source control. A solution that has already been opened "
     "from source control should be opened in this view only using Open Project.\n\nClick OK to proceed using Open "
     "Project.\n"},
    {IDS_FOLDER_HAS_OPENED_SOLUTIONS,
     "This folder contains one or more solutions that have already been opened from source control. A solution that "
     "has already been opened from source control should be opened in this view only using Open Project.\n\nDo you "
     "want to proceed?\n\n- Click Yes to continue opening your project from source control. \n\n- Click No to "
     "cancel this operation. In the Open Project dialog box,  navigate to your solution folder and choose the "
     "solution to open.\n"},
    {IDS_RAVELLE_NOT_INSTALLED,
     "Unable to perform this operation in a Ravelle-enabled context.\nRavelle is not installed, or is the wrong "
     "version."},
    {IDS_RAVELLE_START_WORK_ERROR,
     "Setting \"%1\" as the current activity produced the following Ravelle error:"},
    {IDS_MUST_SELECT_ACTIVITY, "You must select an activity."},
    {IDS_SETACT_NO_VIEW_CONTEXT,
     "Unable to set activity.\n\nCannot determine the view on which to operate.\n\nThis command must be run from a "
     "view context,\nor a view tag must be specified on the command line."},
    {IDS_SETACT_NO_VIEW, "Unable to set activity.\n"},
    {IDS_SETACT_NOT_WKF, "Unable to set activity.\n\nThe '%s' view is not attached to a WKF stream."},
    {IDS_SETACT_RV_UNKNOWN,
     "Unable to set activity.\n\nAn error occurred trying to determine if this view is Ravelle enabled."},
};

const AFX_DLGITEM kSelectActivityItems[] = {
    {IDC_STATIC, "static", "Select activity to record new versions.", 0},
    {IDC_STATIC, "static", "&Activity:", 0},
    {IDC_ACTIVITY_COMBO, "combo", "", CBS_DROPDOWNLIST | CBS_SORT},
    {IDC_ACTIVITY_NEW, "button", "&New...", 0},
    {IDC_ACTIVITY_BROWSE, "button", "&Browse...", 0},
    {IDC_STATIC, "static", "", 0},
    {IDOK, "button", "OK", 0},
    {IDCANCEL, "button", "Cancel", 0},
    {IDC_ACTIVITY_HELP, "button", "Help", 0},
};
const AFX_DLGITEM kActivityPageItems[] = {
    {IDC_STATIC, "static", "&Activity:", 0},
    {IDC_ACTIVITY_COMBO, "combo", "", CBS_DROPDOWNLIST | CBS_SORT},
    {IDC_ACTIVITY_NEW, "button", "&New...", 0},
    {IDC_ACTIVITY_BROWSE, "button", "&Browse...", 0},
};
const AFX_DLGITEM kNewActivityItems[] = {
    {IDC_STATIC, "static", "Create activity to record new versions.", 0},
    {IDC_STATIC, "static", "New &Activity:", 0},
    {IDC_NEW_ACTIVITY_NAME, "edit", "", 0},
    {IDOK, "button", "OK", 0},
    {IDCANCEL, "button", "Cancel", 0},
    {IDC_ACTIVITY_HELP, "button", "Help", 0},
};
const AFX_DLGITEM kSelectRVEntityItems[] = {
    {IDC_STATIC, "static", "Select activity to record new versions.", 0},
    {IDC_STATIC, "static", "&Activity:", 0},
    {IDC_RV_RECORDS, "combo", "", CBS_DROPDOWNLIST},
    {IDC_RV_NEW, "button", "&New", 0},
    {IDC_RV_BROWSE, "button", "&Browse...", 0},
    {IDC_STATIC, "static", "", 0},
    {IDOK, "button", "OK", 0},
    {IDCANCEL, "button", "Cancel", 0},
    {IDC_ACTIVITY_HELP, "button", "Help", 0},
};
const AFX_DLGITEM kRVEntityPageItems[] = {
    {IDC_STATIC, "static", "&Activity:", 0},
    {IDC_RV_RECORDS, "combo", "", CBS_DROPDOWNLIST},
    {IDC_RV_NEW, "button", "&New", 0},
    {IDC_RV_BROWSE, "button", "&Browse...", 0},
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

// Controls in template order; the unreserved boxes are indented under reserved.
const AFX_DLGITEM kCheckoutItems[] = {
    {IDC_CO_RESERVED, "check", "&Reserved", 0},
    {IDC_CO_UNRESERVED, "check", "&Unreserved if already reserved", 0},
    {IDC_CO_NONMASTERED, "check", "Unreserved, &nonmastered if branch is mastered by another replica", 0},
    {IDC_CO_PRESERVE_TIME, "check", "&Preserve file modified time on checkout", 0},
};
const AFX_DLGITEM kCheckinItems[] = {
    {IDC_CI_IDENTICAL, "check", "&Checkin even if identical", 0},
    {IDC_CI_QUERY_COMMENT, "check", "&Query for comment on each file", 0},
    {IDOK, "button", "OK", 0},
    {IDCANCEL, "button", "Cancel", 0},
    {IDC_CI_PRESERVE_TIME, "check", "Preserve file modified time on checkin", 0},
};
const AFX_DLGITEM kUncheckoutItems[] = {
    {IDC_UNCO_KEEP_COPY, "check", "&Save copy of file with '.keep' extension", 0},
    {IDOK, "button", "OK", 0},
    {IDCANCEL, "button", "Cancel", 0},
};
const AFX_DLGITEM kGeneralItems[] = {
    {IDC_GEN_POPULATE_LIST, "check", "&Search for new project files", 0},
    {IDC_GEN_GET_ENABLED, "check", "&Enable the Get Latest Version command on the Source Control menu", 0},
    {IDC_GEN_NOTE, "static", "Additional Vandrel options are available in the 'Tolvar Vandrel' options folder.",
     AFX_DLGITEM_HIDDEN},
};
const AFX_DLGITEM kOperationsItems[] = {
    {IDC_STATIC, "static", "Check Out", 0},
    {IDC_OPS_RESERVED, "check", "&Reserved", 0},
    {IDC_OPS_UNRESERVED, "check", "&Unreserved if already reserved", 0},
    {IDC_OPS_NONMASTERED, "check",
     "Unreserved, &nonmastered if branch is mastered by another replica (Spanmesh only)", 0},
    {IDC_STATIC, "static", "Undo Checkout", 0},
    {IDC_OPS_KEEP_COPY, "check", "&Save copy of file with a '.keep' extension", 0},
    {IDC_STATIC, "static", "Activity", 0},
    {IDC_OPS_PROMPT_ACTIVITY, "check",
     "Always &prompt for an activity when working in a view of a Vandrel project", 0},
    {IDC_STATIC, "static", "Check In", 0},
    {IDC_OPS_CO_PRESERVE_TIME, "check", "Preserve file modified time on check&out", 0},
    {IDC_OPS_IDENTICAL, "check", "Checkin even if identical", 0},
    {IDC_OPS_CI_PRESERVE_TIME, "check", "Preserve file modified time on check&in", 0},
};
const AFX_DLGITEM kVsNetOperationsItems[] = {
    {IDC_STATIC, "static", "Check In", 0},
    {IDC_OPS_PROMPT_ACTIVITY, "check",
     "Always &prompt for an activity when working in a view of a Vandrel project", 0},
    {IDC_STATIC, "static", "Activity", 0},
    {IDC_OPS_IDENTICAL, "check", "Checkin even if identical", 0},
};

const AFX_DLGTEMPLATE kCheckout = AFX_DIALOG_TEMPLATE("Vandrel - Checkout", kCheckoutItems);
const AFX_DLGTEMPLATE kCheckin = AFX_DIALOG_TEMPLATE("Vandrel - Checkin", kCheckinItems);
const AFX_DLGTEMPLATE kUncheckout = AFX_DIALOG_TEMPLATE("Vandrel - Advanced Undo Checkout Options", kUncheckoutItems);
const AFX_DLGTEMPLATE kGeneral = AFX_DIALOG_TEMPLATE("General", kGeneralItems);
const AFX_DLGTEMPLATE kOperations = AFX_DIALOG_TEMPLATE("Operations", kOperationsItems);
const AFX_DLGTEMPLATE kVsNetOperations = AFX_DIALOG_TEMPLATE("Operations", kVsNetOperationsItems);
const AFX_DLGTEMPLATE kSelectActivity = AFX_DIALOG_TEMPLATE("Vandrel - Select Activity", kSelectActivityItems);
const AFX_DLGTEMPLATE kActivityPage = AFX_DIALOG_TEMPLATE("Vandrel - Activity", kActivityPageItems);
const AFX_DLGTEMPLATE kNewActivity = AFX_DIALOG_TEMPLATE("Vandrel - New Activity", kNewActivityItems);
const AFX_DLGTEMPLATE kSelectRVEntity = AFX_DIALOG_TEMPLATE("Vandrel - Select Activity", kSelectRVEntityItems);
const AFX_DLGTEMPLATE kRVEntityPage = AFX_DIALOG_TEMPLATE("Vandrel - Activity", kRVEntityPageItems);

const vd_data_resource kDialogs[] = {
    AFX_DIALOG_RESOURCE(IDD_SELECT_ACTIVITY, kSelectActivity),
    AFX_DIALOG_RESOURCE(IDD_ACTIVITY_PAGE, kActivityPage),
    AFX_DIALOG_RESOURCE(IDD_NEW_ACTIVITY, kNewActivity),
    AFX_DIALOG_RESOURCE(IDD_SELECT_RV_ENTITY, kSelectRVEntity),
    AFX_DIALOG_RESOURCE(IDD_RV_ENTITY_PAGE, kRVEntityPage),
    AFX_DIALOG_RESOURCE(IDD_PB_OPTIONS, kPBOptions),
    AFX_DIALOG_RESOURCE(IDD_PBL_PROMPT, kPBLPrompt),
    AFX_DIALOG_RESOURCE(IDD_PBL_PROMPT_APP, kPBLPromptApp),
    AFX_DIALOG_RESOURCE(IDD_GENERAL_OPTIONS, kGeneral),
    AFX_DIALOG_RESOURCE(IDD_VSNET_OPERATIONS, kVsNetOperations),
    AFX_DIALOG_RESOURCE(IDD_CHECKIN_OPTIONS, kCheckin),
    AFX_DIALOG_RESOURCE(IDD_CHECKOUT_OPTIONS, kCheckout),
    AFX_DIALOG_RESOURCE(IDD_UNCHECKOUT_OPTIONS, kUncheckout),
    AFX_DIALOG_RESOURCE(IDD_OPERATIONS, kOperations),
};

}  // namespace

VD_MODULE_RESOURCES(kStrings, kDialogs)

extern const int g_VdsccResourcesLinked = 1;
