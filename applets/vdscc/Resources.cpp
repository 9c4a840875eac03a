// The module's own texts; the product's localised resource library, when there is one, is used
// in their place.
#include <windows.h>

#include "VDSccSrvr.h"

namespace {

const vd_string_resource kStrings[] = {
    {IDS_ADDPROJECT_ERROR, "Tolvar Vandrel AddProject Error"},
    {IDS_PROJECT_NOT_IN_VIEW, "Project must be in a view."},
    {IDS_SELECT_VIEW_FOLDER, "Select Tolvar Vandrel View Folder"},
    {IDS_HIJACKED_NOT_SUPPORTED, "This operation is not supported for a hijacked file."},
    {IDS_RAVELLE_START_WORK_ERROR,
     "Setting \"%1\" as the current activity produced the following Ravelle error:"},
};

}  // namespace

VD_MODULE_STRING_TABLE(kStrings)

extern const int g_VdsccResourcesLinked = 1;
