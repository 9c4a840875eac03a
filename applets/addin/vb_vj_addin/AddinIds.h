// The add-in's classes, their ProgIDs and class identifiers, and its add-in entry in the shared
// environment: the one place where these are fixed.
#pragma once

#include "com/comdef.h"

namespace vdvsaddin {

inline constexpr CLSID CLSID_Connect = {0x7C3A5D10, 0x2B6E, 0x4F1A, {0x8D, 0x42, 0x1E, 0x9B, 0x60, 0xA7, 0x35, 0x01}};
// The add-in's own resource class, distinct from the Office add-in's.
inline constexpr CLSID CLSID_Resources = {0x7C3A5D11, 0x2B6E, 0x4F1A, {0x8D, 0x42, 0x1E, 0x9B, 0x60, 0xA7, 0x35, 0x01}};
inline constexpr IID IID__Connect = {0x7C3A5E10, 0x2B6E, 0x4F1A, {0x8D, 0x42, 0x1E, 0x9B, 0x60, 0xA7, 0x35, 0x01}};
inline constexpr IID IID__Resources = {0x7C3A5E11, 0x2B6E, 0x4F1A, {0x8D, 0x42, 0x1E, 0x9B, 0x60, 0xA7, 0x35, 0x01}};

inline constexpr const char* kLibraryName = "vdvsaddin";
// The source of the errors that arise in the add-in's own code.
inline constexpr const char* kErrorSource = "vdvsaddin";

// HKEY_LOCAL_MACHINE: the shared environment's add-in entry.
inline constexpr const char* kVisualStudioKey = "Software\\Microsoft\\VisualStudio\\6.0";
inline constexpr const char* kAddinsSubkey = "AddIns";
inline constexpr const char* kDisplayName = "Vandrel Tools";
inline constexpr const char* kDescription = "Vandrel Tools Add-In for VisualStudio.";
inline constexpr unsigned long kLoadBehavior = 1;
inline constexpr const char* kSatelliteDll = "vdvsaddin_fra.dll";

}  // namespace vdvsaddin
