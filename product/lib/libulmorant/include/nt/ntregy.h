// The product's registry layer. Results are 0 for success, else a Windows error code.
//
// Application parameters live in HKEY_CURRENT_USER "<common key>\Applications\<application>", one
// value per parameter (vdstore/installation.h names the key).
#pragma once

#include "win/wintypes.h"

extern "C" {

// Type codes of application parameters (as the registry's).
#define NTREGY_PARAM_TEXT 1    // REG_SZ
#define NTREGY_PARAM_NUMBER 4  // REG_DWORD

// Reads a parameter into buffer (size bytes): a number as 4 bytes, a text NUL-terminated. The
// stored type goes to *type when type is not null. Fails when absent (ERROR_FILE_NOT_FOUND) or when
// it does not fit (ERROR_MORE_DATA); the buffer is then unchanged.
DWORD ntregy_get_app_param(const char* application, const char* name, DWORD size, void* buffer,
                           DWORD* type);
// Stores a parameter: type NTREGY_PARAM_NUMBER with data pointing to a DWORD, or NTREGY_PARAM_TEXT
// with a NUL-terminated text. size 0 means 4 for a number, the text's length and NUL for a text.
DWORD ntregy_set_app_param(const char* application, const char* name, DWORD type, const void* data,
                           DWORD size);

// The product's per-user key, relative to HKEY_CURRENT_USER.
const char* ntregy_get_common_key(void);

// Reads a value into buffer (size bytes; a text must fit with its NUL, else ERROR_MORE_DATA). On
// success *key is the open key, which the caller closes with ntregy_close_key; on failure it is
// null and nothing stays open.
DWORD ntregy_get_value(HKEY root, const char* key_path, const char* value_name, void* buffer, DWORD size,
                       HKEY* key);
// Writes a value of the registry type given, creating the key when missing. *key as above.
DWORD ntregy_create_value(HKEY root, const char* key_path, const char* value_name, const void* data,
                          DWORD size, DWORD type, HKEY* key);
DWORD ntregy_del_value(HKEY root, const char* key_path, const char* value_name);
// Deletes the key with all its values and subkeys; a key that does not exist counts as deleted.
DWORD ntregy_del_key(HKEY root, const char* key_path);
DWORD ntregy_close_key(HKEY key);

// Product parameters by number: NTREGY_INSTALL_DIR is the installation folder (ProductHome).
#define NTREGY_INSTALL_DIR 8
DWORD ntregy_get_param(int which, DWORD size, char* buffer, int flags);

}  // extern "C"
