// A test library with resources of its own.
#include "win/winmodule.h"

namespace {
const vd_string_resource kStrings[] = {
    {100, "Text of library A"},
    {101, "Gr\xC3\xBC\xC3\x9F" "e"},  // "Grüße": cut only between characters
};
const unsigned char kPicture[] = {'B', 'M', 1, 2, 3, 4};
const char kNamed[] = "named data";
const vd_data_resource kItems[] = {
    {RT_BITMAP, MAKEINTRESOURCEA(101), kPicture, sizeof kPicture},
    {RT_RCDATA, "Config", kNamed, sizeof kNamed - 1},
    {RT_GROUP_ICON, MAKEINTRESOURCEA(1), kPicture, 2},
};
}  // namespace

VD_MODULE_RESOURCES(kStrings, kItems)

extern "C" int resdll_a_answer() { return 42; }
extern "C" HMODULE resdll_a_module() { return win_this_module(); }
