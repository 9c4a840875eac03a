// The product's Windows layer: the process-wide lock, resource libraries and file access.
#pragma once

#include "win/wintypes.h"

extern "C" {

// One re-entrant lock for the whole process: the thread that holds it may enter again, every
// other thread waits; one leave per enter. A leave by a thread that does not hold it is ignored.
void nt_enter_critical_section(void);
void nt_leave_critical_section(void);
// How many times the calling thread holds the lock now (0: not at all).
int nt_critical_section_depth(void);

// The product's localised resource library of a module: "<product home>\bin\res\<name>res.so",
// where <name> is the module's file name without its extension (libvdscc.so: libvdsccres.so).
// Loaded with LoadLibraryA; the caller frees it with FreeLibrary. Null when the product is not
// installed or there is no such library. flags must be 0.
HMODULE nt_load_resource_dll(HMODULE module, int flags);

// Writes the name of the component that supplies the resources of a VB-style add-in module into
// buffer (1024 bytes, NUL-terminated): the text of HKEY_LOCAL_MACHINE "<product key>\VBResources"
// value <module name> when there is one, else the module name itself (the add-in serves its own).
// 0 when found; else a Windows error code: ERROR_FILE_NOT_FOUND when the product is not installed,
// ERROR_INSUFFICIENT_BUFFER when the name does not fit, ERROR_INVALID_PARAMETER for an empty name.
DWORD nt_find_vb_resource_app_name(const char* module_name, char* buffer);

// As the C runtime's _access on a Windows path: mode 0 exists, 2 writable, 4 readable, 6 both.
// 0 when it holds, -1 otherwise (errno ENOENT or EACCES).
int unix_nt_access(const char* path, int mode);

}  // extern "C"

// Key below the product key (HKEY_LOCAL_MACHINE) that names resource components by module.
inline constexpr const char* kNtVbResourcesSubkey = "VBResources";
