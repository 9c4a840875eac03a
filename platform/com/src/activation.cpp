// Activation: CLSID and ProgID lookups in HKEY_CLASSES_ROOT, and the in-process servers.
#include <map>
#include <mutex>
#include <string>

#include "com/comdef.h"
#include "com/scripting.h"
#include "com_internal.h"
#include "win/machine.h"
#include "win/winmodule.h"
#include "win/winreg.h"

namespace com::detail {

namespace {

class Key {
 public:
  ~Key() {
    if (h_) RegCloseKey(h_);
  }
  PHKEY out() { return &h_; }
  HKEY get() const { return h_; }

 private:
  HKEY h_ = nullptr;
};

// A ProgID names one key right under HKEY_CLASSES_ROOT.
bool valid_progid(std::string_view progid) {
  if (progid.empty()) return false;
  for (unsigned char c : progid)
    if (c < 0x20 || c == '\\') return false;
  return true;
}

LONG read_clsid_value(const std::string& subkey, CLSID& clsid, bool& malformed) {
  std::string text;
  LONG rc = read_classes_string(subkey, "", text);
  if (rc != ERROR_SUCCESS) return rc;
  malformed = !parse_guid(win::utf8_to_utf16(text), clsid);
  return ERROR_SUCCESS;
}

bool not_found(LONG rc) { return rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND; }

HRESULT registry_failure(LONG rc, HRESULT missing) { return not_found(rc) ? missing : REGDB_E_READREGDB; }

// Server libraries stay loaded once loaded, one load per path.
std::mutex g_servers_mutex;
std::map<std::string, HMODULE> g_servers;

HRESULT load_server(const std::string& path, HMODULE& module) {
  std::string key = win::fold_case(path);
  {
    std::lock_guard<std::mutex> lock(g_servers_mutex);
    if (auto it = g_servers.find(key); it != g_servers.end()) {
      module = it->second;
      return S_OK;
    }
  }
  // Loaded without the lock: the library's start-up code may itself activate classes.
  HMODULE loaded = LoadLibraryA(path.c_str());
  if (!loaded) {
    DWORD err = GetLastError();
    return err ? HRESULT_FROM_WIN32(err) : CO_E_DLLNOTFOUND;
  }
  std::lock_guard<std::mutex> lock(g_servers_mutex);
  module = g_servers.emplace(key, loaded).first->second;
  return S_OK;
}

// Classes that come with the system: served by this library when the registry does not name
// them, as every machine has them.
struct SystemClass {
  const char* progid;
  const CLSID* clsid;
  HRESULT (*class_object)(REFIID, void**) noexcept;
};
const SystemClass kSystemClasses[] = {
    {kFileSystemObjectProgID, &CLSID_FileSystemObject, filesystemobject_class_object},
};

const SystemClass* system_class(std::string_view progid) {
  for (const SystemClass& c : kSystemClasses)
    if (win::iequals(progid, c.progid)) return &c;
  return nullptr;
}

const SystemClass* system_class(REFCLSID clsid) {
  for (const SystemClass& c : kSystemClasses)
    if (*c.clsid == clsid) return &c;
  return nullptr;
}

}  // namespace

LONG read_classes_string(const std::string& subkey, const char* value, std::string& out) {
  Key key;
  LONG rc = RegOpenKeyExA(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_READ, key.out());
  if (rc != ERROR_SUCCESS) return rc;
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0, size = 0;
    rc = RegQueryValueExA(key.get(), value, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return rc;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    std::string buf(size, '\0');
    rc = RegQueryValueExA(key.get(), value, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &size);
    if (rc == ERROR_MORE_DATA) continue;  // changed between the two reads
    if (rc != ERROR_SUCCESS) return rc;
    buf.resize(size);
    while (!buf.empty() && buf.back() == '\0') buf.pop_back();
    out = std::move(buf);
    return ERROR_SUCCESS;
  }
  return ERROR_MORE_DATA;
}

}  // namespace com::detail

using namespace com::detail;

extern "C" {

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
  if (!lpszProgID || !lpclsid) return E_INVALIDARG;
  try {
    std::string progid = win::utf16_to_utf8(lpszProgID);
    if (!valid_progid(progid)) return CO_E_CLASSSTRING;
    CLSID clsid;
    bool malformed = false;
    LONG rc = read_clsid_value(progid + "\\CLSID", clsid, malformed);
    if (rc == ERROR_FILE_NOT_FOUND) {
      // A version-independent ProgID may name its class only through CurVer.
      std::string current;
      if (read_classes_string(progid + "\\CurVer", "", current) == ERROR_SUCCESS && valid_progid(current) &&
          !win::iequals(current, progid))
        rc = read_clsid_value(current + "\\CLSID", clsid, malformed);
    }
    if (not_found(rc))
      if (const SystemClass* c = system_class(progid)) {
        *lpclsid = *c->clsid;
        return S_OK;
      }
    if (rc != ERROR_SUCCESS) return registry_failure(rc, CO_E_CLASSSTRING);
    if (malformed) return CO_E_CLASSSTRING;
    *lpclsid = clsid;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
  if (!lplpszProgID) return E_INVALIDARG;
  *lplpszProgID = nullptr;
  try {
    std::string progid;
    LONG rc = read_classes_string("CLSID\\" + guid_text(clsid) + "\\ProgID", "", progid);
    if (not_found(rc))
      if (const SystemClass* c = system_class(clsid)) {
        progid = c->progid;
        rc = ERROR_SUCCESS;
      }
    if (rc != ERROR_SUCCESS) return registry_failure(rc, REGDB_E_CLASSNOTREG);
    if (progid.empty()) return REGDB_E_CLASSNOTREG;
    *lplpszProgID = task_string(win::utf8_to_utf16(progid));
    return *lplpszProgID ? S_OK : E_OUTOFMEMORY;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO* /*pServerInfo*/, REFIID riid,
                         LPVOID* ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  if (!thread_initialized()) return CO_E_NOTINITIALIZED;
  const DWORD servers = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER |
                        CLSCTX_INPROC_SERVER16 | CLSCTX_REMOTE_SERVER;
  if (!(dwClsContext & servers)) return E_INVALIDARG;
  try {
    // Every kind of server is served in process, from the class's InprocServer32.
    std::string path;
    LONG rc = read_classes_string("CLSID\\" + guid_text(rclsid) + "\\InprocServer32", "", path);
    if (not_found(rc))
      if (const SystemClass* c = system_class(rclsid)) return c->class_object(riid, ppv);
    if (rc != ERROR_SUCCESS) return registry_failure(rc, REGDB_E_CLASSNOTREG);
    if (path.empty()) return CO_E_DLLNOTFOUND;
    HMODULE module = nullptr;
    if (HRESULT hr = load_server(path, module); FAILED(hr)) return hr;
    using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
    FARPROC proc = GetProcAddress(module, "DllGetClassObject");
    if (!proc) return CO_E_ERRORINDLL;
    auto get_class_object = reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void (*)()>(proc));
    return get_class_object(rclsid, riid, ppv);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  if (!factory) return E_UNEXPECTED;
  hr = factory->CreateInstance(pUnkOuter, riid, ppv);
  factory->Release();
  return hr;
}

}  // extern "C"
