// Modules (shared libraries seen as DLLs) and the resources compiled into them.
#pragma once

#include "win/wintypes.h"

#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_ACCELERATOR MAKEINTRESOURCEA(9)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEA(12)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)
#define RT_VERSION MAKEINTRESOURCEA(16)

// ---- Resources of a module: one table per library, written as data. ----
// Strings are UTF-8. A type or name is either MAKEINTRESOURCEA(id) or a text (matched without
// regard to case).
struct vd_string_resource {
  UINT id;
  const char* text;
};
struct vd_data_resource {
  const char* type;
  const char* name;
  const void* data;
  size_t size;
};
struct vd_resource_table {
  const vd_string_resource* strings;
  size_t string_count;
  const vd_data_resource* items;
  size_t item_count;
};

// Defines the resource table of the library that it is compiled into, from arrays of
// vd_string_resource and vd_data_resource. Use once per library.
#define VD_MODULE_RESOURCES(string_array, item_array)                                              \
  extern "C" __attribute__((visibility("default"))) const vd_resource_table* vd_module_resources(void) { \
    static const vd_resource_table table = {string_array, sizeof(string_array) / sizeof((string_array)[0]), \
                                            item_array, sizeof(item_array) / sizeof((item_array)[0])};      \
    return &table;                                                                                  \
  }
#define VD_MODULE_STRING_TABLE(string_array)                                                       \
  extern "C" __attribute__((visibility("default"))) const vd_resource_table* vd_module_resources(void) { \
    static const vd_resource_table table = {string_array, sizeof(string_array) / sizeof((string_array)[0]), \
                                            nullptr, 0};                                            \
    return &table;                                                                                  \
  }

extern "C" {
// A Windows path (mapped into the machine), or a bare name: "x.dll" is looked for as libx.so,
// x.so and x.dll in the folders of LD_LIBRARY_PATH, the folder of the platform library and the
// system's own search. An HMODULE is the module's load address, as on Windows.
HMODULE LoadLibraryA(LPCSTR name);
HMODULE LoadLibraryExA(LPCSTR name, HANDLE reserved, DWORD flags);
BOOL FreeLibrary(HMODULE module);
// Only the module's own exports, not those of the libraries it uses.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// A module already loaded; null name: the main program.
HMODULE GetModuleHandleA(LPCSTR name);
// The module's file as a Windows path (Z:\... for host folders outside the machine's drives).
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
}

namespace win {
// The module that contains an address (code or data); null when none does.
HMODULE module_from_address(const void* address);
}  // namespace win

// The module of the code that calls it (each library gets its own copy of this function).
static inline HMODULE win_this_module() {
  static const char anchor = 0;
  return win::module_from_address(&anchor);
}
