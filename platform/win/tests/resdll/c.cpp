// A test library without resources that uses library A.
#include "win/winmodule.h"

extern "C" int resdll_a_answer();
extern "C" int resdll_c_answer() { return resdll_a_answer() + 2; }
