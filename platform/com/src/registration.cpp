// What a server library writes and removes in HKEY_CLASSES_ROOT, and its class lookup.
#include <new>
#include <string>

#include "com/server.h"
#include "com_internal.h"
#include "win/machine.h"
#include "win/winreg.h"

namespace com {

namespace {

bool valid_key_name(std::string_view name) {
  for (unsigned char c : name)
    if (c < 0x20 || c == '\\') return false;
  return true;
}

LONG set_string(const std::string& subkey, const char* name, const std::string& value) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExA(HKEY_CLASSES_ROOT, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                            nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(key);
  return rc;
}

LONG delete_tree(const std::string& subkey) {
  LONG rc = RegDeleteTreeA(HKEY_CLASSES_ROOT, subkey.c_str());
  return rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : rc;
}

// Removes a ProgID key only while it still names this class.
LONG delete_progid(const std::string& progid, const CLSID& clsid) {
  if (progid.empty()) return ERROR_SUCCESS;
  std::string text;
  LONG rc = detail::read_classes_string(progid + "\\CLSID", "", text);
  if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) return ERROR_SUCCESS;
  if (rc != ERROR_SUCCESS) return rc;
  CLSID named;
  if (!detail::parse_guid(win::utf8_to_utf16(text), named) || named != clsid) return ERROR_SUCCESS;
  return delete_tree(progid);
}

}  // namespace

HRESULT register_class(const ClassRegistration& reg, std::string_view module_path) noexcept {
  try {
    if (module_path.empty() || !valid_key_name(reg.progid) || !valid_key_name(reg.version_independent_progid))
      return E_INVALIDARG;
    const std::string clsid = detail::guid_text(reg.clsid);
    const std::string key = "CLSID\\" + clsid;
    LONG rc = delete_tree(key);
    if (rc == ERROR_SUCCESS) rc = set_string(key, "", reg.description);
    if (rc == ERROR_SUCCESS) rc = set_string(key + "\\InprocServer32", "", std::string(module_path));
    if (rc == ERROR_SUCCESS && !reg.threading_model.empty())
      rc = set_string(key + "\\InprocServer32", "ThreadingModel", reg.threading_model);
    if (rc == ERROR_SUCCESS && !reg.progid.empty()) rc = set_string(key + "\\ProgID", "", reg.progid);
    if (rc == ERROR_SUCCESS && !reg.version_independent_progid.empty())
      rc = set_string(key + "\\VersionIndependentProgID", "", reg.version_independent_progid);
    if (rc == ERROR_SUCCESS && !reg.progid.empty()) {
      rc = set_string(reg.progid, "", reg.description);
      if (rc == ERROR_SUCCESS) rc = set_string(reg.progid + "\\CLSID", "", clsid);
    }
    const std::string& vi = reg.version_independent_progid;
    if (rc == ERROR_SUCCESS && !vi.empty()) {
      rc = set_string(vi, "", reg.description);
      if (rc == ERROR_SUCCESS) rc = set_string(vi + "\\CLSID", "", clsid);
      if (rc == ERROR_SUCCESS && !reg.progid.empty() && !win::iequals(vi, reg.progid))
        rc = set_string(vi + "\\CurVer", "", reg.progid);
    }
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(DWORD(rc));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT unregister_class(const ClassRegistration& reg) noexcept {
  try {
    if (!valid_key_name(reg.progid) || !valid_key_name(reg.version_independent_progid)) return E_INVALIDARG;
    LONG first = ERROR_SUCCESS;
    for (LONG rc : {delete_progid(reg.version_independent_progid, reg.clsid), delete_progid(reg.progid, reg.clsid),
                    delete_tree("CLSID\\" + detail::guid_text(reg.clsid))})
      if (first == ERROR_SUCCESS) first = rc;
    return first == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(DWORD(first));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

std::string module_path(HMODULE module) {
  if (!module) return {};
  std::string buf(MAX_PATH, '\0');
  for (;;) {
    DWORD n = GetModuleFileNameA(module, buf.data(), DWORD(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

HRESULT get_class_object(ServerModule& module, REFCLSID clsid, REFIID riid, void** ppv,
                         std::initializer_list<ClassEntry> classes) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  for (const ClassEntry& entry : classes) {
    if (*entry.clsid != clsid) continue;
    try {
      return entry.factory(module, riid, ppv);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace com
