// The process environment and the user's locale.
#pragma once

#include "win/wintypes.h"

typedef CHAR* LPCH;

#define PRIMARYLANGID(lgid) ((WORD)(lgid) & 0x3ff)
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)
#define LANGIDFROMLCID(lcid) ((WORD)(lcid))

extern "C" {
// Names are matched without regard to case, as on Windows.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
// A null value deletes the variable.
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
// A copy of the environment: NAME=value entries, each ended by a NUL, the last one followed by
// an empty entry. Give it back with FreeEnvironmentStringsA.
LPCH GetEnvironmentStrings(void);
LPCH GetEnvironmentStringsA(void);
BOOL FreeEnvironmentStringsA(LPCH block);
// Replaces %NAME% by the variable's value; an unknown name is left as written. Returns the
// characters needed with the NUL; the buffer is written only when they fit.
DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR buffer, DWORD size);

// The user's locale: HKEY_CURRENT_USER\Control Panel\International, value Locale (hex text such
// as "00000411"); 0x0409 when it is not set.
LCID GetUserDefaultLCID(void);
LANGID GetUserDefaultLangID(void);
LCID GetSystemDefaultLCID(void);
}
#define FreeEnvironmentStrings FreeEnvironmentStringsA
