// A test library that uses library A and has a string table of its own.
#include "win/winmodule.h"

extern "C" int resdll_a_answer();

namespace {
const vd_string_resource kStrings[] = {{100, "Text of library B"}};
}

VD_MODULE_STRING_TABLE(kStrings)

extern "C" int resdll_b_answer() { return resdll_a_answer() + 1; }
extern "C" HMODULE resdll_b_module() { return win_this_module(); }
