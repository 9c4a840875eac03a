// A localised resource library of the provider with its own texts.
#include <windows.h>

namespace {
const vd_string_resource kStrings[] = {
    {22, "Localised AddProject Error"},
    {23, "Localised: the project must lie in a view."},
    {38, "Localised: select a view folder"},
};
}  // namespace

VD_MODULE_STRING_TABLE(kStrings)
