// A localised resource library of the add-in with texts of its own; it holds no pictures.
#include <windows.h>

namespace {
const vd_string_resource kStrings[] = {
    {11, "\n&Localised Tree\nLocalised status text\nLocalised tooltip"},
    {21, "Localised: open a project first."},
    {57344, "Localised Vandrel"},
};
}  // namespace

VD_MODULE_STRING_TABLE(kStrings)
