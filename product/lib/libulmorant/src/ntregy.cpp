// Registry access for the product's libraries.
#include "nt/ntregy.h"

#include <cstring>
#include <string>
#include <vector>

#include "vdstore/installation.h"
#include "win/machine.h"
#include "win/winreg.h"

namespace {

// An open key that closes itself unless handed out.
struct Key {
  HKEY h = nullptr;
  ~Key() {
    if (h) RegCloseKey(h);
  }
  HKEY release() {
    HKEY k = h;
    h = nullptr;
    return k;
  }
};

// Reads a value; a text must come back NUL-terminated within size bytes.
DWORD query(HKEY key, const char* name, void* buffer, DWORD size, DWORD* type_out) {
  DWORD type = 0;
  DWORD got = 0;
  LSTATUS rc = RegQueryValueExA(key, name, nullptr, &type, nullptr, &got);
  if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
  std::vector<BYTE> data(got + 1, 0);
  rc = RegQueryValueExA(key, name, nullptr, &type, data.data(), &got);
  if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
  size_t need = got;
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    const void* nul = std::memchr(data.data(), 0, got);
    need = nul ? static_cast<size_t>(static_cast<const BYTE*>(nul) - data.data()) + 1 : got + 1;
  }
  if (need > size) return ERROR_MORE_DATA;
  std::memcpy(buffer, data.data(), need);  // data holds a NUL at [got]
  if (type_out) *type_out = type;
  return ERROR_SUCCESS;
}

std::string app_key(const char* application) {
  return std::string(vdstore::kApplicationParametersKey) + "\\" + application;
}

}  // namespace

extern "C" {

DWORD ntregy_get_app_param(const char* application, const char* name, DWORD size, void* buffer,
                           DWORD* type) {
  if (!application || !*application || !name || !buffer) return ERROR_INVALID_PARAMETER;
  try {
    Key k;
    LSTATUS rc = RegOpenKeyExA(HKEY_CURRENT_USER, app_key(application).c_str(), 0, KEY_READ, &k.h);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    return query(k.h, name, buffer, size, type);
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD ntregy_set_app_param(const char* application, const char* name, DWORD type, const void* data,
                           DWORD size) {
  if (!application || !*application || !name || !data) return ERROR_INVALID_PARAMETER;
  if (type == NTREGY_PARAM_NUMBER) {
    if (size == 0) size = sizeof(DWORD);
    if (size != sizeof(DWORD)) return ERROR_INVALID_PARAMETER;
  } else if (type == NTREGY_PARAM_TEXT) {
    if (size == 0) size = static_cast<DWORD>(std::strlen(static_cast<const char*>(data)) + 1);
  } else {
    return ERROR_INVALID_PARAMETER;
  }
  try {
    HKEY key = nullptr;
    const DWORD rc = ntregy_create_value(HKEY_CURRENT_USER, app_key(application).c_str(), name, data,
                                         size, type, &key);
    if (rc == ERROR_SUCCESS) RegCloseKey(key);
    return rc;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

const char* ntregy_get_common_key(void) { return vdstore::kCommonKey; }

DWORD ntregy_get_value(HKEY root, const char* key_path, const char* value_name, void* buffer, DWORD size,
                       HKEY* key) {
  if (key) *key = nullptr;
  if (!key_path || !buffer || !key) return ERROR_INVALID_PARAMETER;
  try {
    Key k;
    LSTATUS rc = RegOpenKeyExA(root, key_path, 0, KEY_READ, &k.h);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    const DWORD q = query(k.h, value_name, buffer, size, nullptr);
    if (q == ERROR_SUCCESS) *key = k.release();
    return q;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD ntregy_create_value(HKEY root, const char* key_path, const char* value_name, const void* data,
                          DWORD size, DWORD type, HKEY* key) {
  if (key) *key = nullptr;
  if (!key_path || (!data && size) || !key) return ERROR_INVALID_PARAMETER;
  if (win::fault_active("ntregy_create_value")) return ERROR_DISK_FULL;
  Key k;
  LSTATUS rc = RegCreateKeyExA(root, key_path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                               nullptr, &k.h, nullptr);
  if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
  rc = RegSetValueExA(k.h, value_name, 0, type, static_cast<const BYTE*>(data), size);
  if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
  *key = k.release();
  return ERROR_SUCCESS;
}

DWORD ntregy_del_value(HKEY root, const char* key_path, const char* value_name) {
  if (!key_path) return ERROR_INVALID_PARAMETER;
  Key k;
  LSTATUS rc = RegOpenKeyExA(root, key_path, 0, KEY_SET_VALUE, &k.h);
  if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
  return static_cast<DWORD>(RegDeleteValueA(k.h, value_name));
}

DWORD ntregy_del_key(HKEY root, const char* key_path) {
  if (!key_path || !*key_path) return ERROR_INVALID_PARAMETER;  // never the whole root
  LSTATUS rc = RegDeleteTreeA(root, key_path);
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
  {
    Key k;
    if (RegOpenKeyExA(root, key_path, 0, KEY_READ, &k.h) != ERROR_SUCCESS) return ERROR_SUCCESS;
  }
  rc = RegDeleteKeyA(root, key_path);
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<DWORD>(rc);
}

DWORD ntregy_close_key(HKEY key) { return static_cast<DWORD>(RegCloseKey(key)); }

DWORD ntregy_get_param(int which, DWORD size, char* buffer, int flags) {
  if (which != NTREGY_INSTALL_DIR || !buffer || flags != 0) return ERROR_INVALID_PARAMETER;
  try {
    HKEY key = nullptr;
    std::vector<char> home(size + 1, '\0');
    const DWORD rc =
        ntregy_get_value(HKEY_LOCAL_MACHINE, vdstore::kProductKey, vdstore::kProductHomeValue, home.data(),
                         size, &key);
    if (rc != ERROR_SUCCESS) return rc;
    RegCloseKey(key);
    if (!home[0]) return ERROR_FILE_NOT_FOUND;
    std::memcpy(buffer, home.data(), std::strlen(home.data()) + 1);
    return ERROR_SUCCESS;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // extern "C"
