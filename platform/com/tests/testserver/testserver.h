// The classes of the test server library, shared with the tests.
#pragma once

#include "com/comdef.h"

// {6D1A2C40-8E11-4F7B-9C2D-3A5B7E9F0A11}
inline constexpr CLSID CLSID_VdTestWidget = {0x6D1A2C40, 0x8E11, 0x4F7B, {0x9C, 0x2D, 0x3A, 0x5B, 0x7E, 0x9F, 0x0A, 0x11}};
// A dual interface of the widget that callers use by late binding.
inline constexpr IID IID_IVdTestWidget = {0x6D1A2C41, 0x8E11, 0x4F7B, {0x9C, 0x2D, 0x3A, 0x5B, 0x7E, 0x9F, 0x0A, 0x11}};

inline constexpr const char* kWidgetProgID = "VdComTest.Widget.1";
inline constexpr const char* kWidgetIndependentProgID = "VdComTest.Widget";
inline constexpr const char* kWidgetSource = "VdComTest.Widget";

// Exported by the server: its live objects (the tests expect 0 once every reference is gone).
extern "C" typedef long (*VdTestServerObjectsFn)(void);
