// Resource libraries and file access of the product's Windows layer.
#include "nt/nt.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "nt/ntregy.h"
#include "vdstore/installation.h"
#include "win/winfile.h"
#include "win/winmodule.h"
#include "win/winreg.h"

namespace {

// The product home, or empty when it is not installed.
std::string product_home() {
  std::vector<char> buf(1024, '\0');
  if (ntregy_get_param(NTREGY_INSTALL_DIR, static_cast<DWORD>(buf.size()), buf.data(), 0) != 0) return {};
  return buf.data();
}

}  // namespace

extern "C" {

HMODULE nt_load_resource_dll(HMODULE module, int flags) {
  if (flags != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    const std::string home = product_home();
    if (home.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    std::vector<char> file(1024, '\0');
    const DWORD n = GetModuleFileNameA(module, file.data(), static_cast<DWORD>(file.size()));
    if (n == 0 || n >= file.size()) return nullptr;
    std::string name(file.data(), n);
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.find('.');
    if (dot != std::string::npos) name.erase(dot);
    if (name.empty()) return nullptr;
    const std::string res = home + "\\" + vdstore::kBinFolder + "\\res\\" + name + "res.so";
    if (unix_nt_access(res.c_str(), 0) != 0) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    return LoadLibraryA(res.c_str());
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

DWORD nt_find_vb_resource_app_name(const char* module_name, char* buffer) {
  constexpr DWORD kSize = 1024;
  if (!module_name || !*module_name || !buffer) return ERROR_INVALID_PARAMETER;
  try {
    if (product_home().empty()) return ERROR_FILE_NOT_FOUND;
    const std::string key = std::string(vdstore::kProductKey) + "\\" + kNtVbResourcesSubkey;
    std::vector<char> name(kSize, '\0');
    HKEY k = nullptr;
    const DWORD rc = ntregy_get_value(HKEY_LOCAL_MACHINE, key.c_str(), module_name, name.data(), kSize, &k);
    if (rc == ERROR_SUCCESS) {
      ntregy_close_key(k);
    } else if (rc == ERROR_FILE_NOT_FOUND) {
      if (std::strlen(module_name) >= kSize) return ERROR_INSUFFICIENT_BUFFER;
      std::strcpy(name.data(), module_name);
    } else {
      return rc == ERROR_MORE_DATA ? ERROR_INSUFFICIENT_BUFFER : rc;
    }
    if (!name[0]) return ERROR_FILE_NOT_FOUND;
    std::memcpy(buffer, name.data(), std::strlen(name.data()) + 1);
    return ERROR_SUCCESS;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

int unix_nt_access(const char* path, int mode) {
  if (!path || !*path || (mode & ~6) != 0) {
    errno = EINVAL;
    return -1;
  }
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    errno = ENOENT;
    return -1;
  }
  if ((mode & 2) && (attributes & FILE_ATTRIBUTE_READONLY)) {
    errno = EACCES;
    return -1;
  }
  return 0;
}

}  // extern "C"
