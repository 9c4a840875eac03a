// The scripting runtime's file-system object, a class that comes with the system: it answers its
// ProgID and CLSID on every machine, registered or not.
#pragma once

#include "com/comdef.h"

// {0D43FE01-F093-11CF-8940-00A0C9054228}
inline constexpr CLSID CLSID_FileSystemObject = {0x0D43FE01, 0xF093, 0x11CF, {0x89, 0x40, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x28}};
inline constexpr const char* kFileSystemObjectProgID = "Scripting.FileSystemObject";

// The runtime errors its methods raise, as Visual Basic numbers them (FACILITY_CONTROL).
inline constexpr HRESULT CTL_E_ILLEGALFUNCTIONCALL = (HRESULT)0x800A0005L;  // 5 "Invalid procedure call or argument"
inline constexpr HRESULT CTL_E_FILENOTFOUND = (HRESULT)0x800A0035L;         // 53 "File not found"
inline constexpr HRESULT CTL_E_PERMISSIONDENIED = (HRESULT)0x800A0046L;     // 70 "Permission denied"
