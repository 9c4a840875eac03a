// The library's COM entry points: its class factories and its registration (the classes and the
// shared environment's add-in entry).
#include <string>

#include "AddinIds.h"
#include "Connect.h"
#include "Resources.h"
#include "com/server.h"
#include "win/winreg.h"

namespace vdvsaddin {
namespace {

com::ServerModule g_module;

class Resources : public vbres::Resources {
 public:
  Resources() : vbres::Resources(IID__Resources) {}
};

com::ClassRegistration registration(const CLSID& clsid, const char* name) {
  const std::string progid = std::string(kLibraryName) + "." + name;
  return {clsid, progid, progid, "", "Apartment"};
}

std::string addin_key() { return std::string(kVisualStudioKey) + "\\" + kAddinsSubkey + "\\" + kLibraryName + ".Connect"; }

LSTATUS set_value(HKEY key, const char* name, DWORD type, const void* data, DWORD size) {
  return RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
}

HRESULT register_all() {
  const std::string path = com::this_module_path();
  if (HRESULT hr = com::register_class(registration(CLSID_Connect, "Connect"), path); FAILED(hr)) return hr;
  if (HRESULT hr = com::register_class(registration(CLSID_Resources, "Resources"), path); FAILED(hr)) return hr;
  HKEY k = nullptr;
  LSTATUS rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, addin_key().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                               nullptr, &k, nullptr);
  if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<unsigned long>(rc));
  const DWORD behavior = kLoadBehavior;
  struct Text {
    const char* name;
    const char* value;
  };
  for (const Text& t : {Text{"FriendlyName", kDisplayName}, Text{"Description", kDescription},
                        Text{"SatelliteDLLName", kSatelliteDll}})
    if (rc == ERROR_SUCCESS) rc = set_value(k, t.name, REG_SZ, t.value, static_cast<DWORD>(std::string(t.value).size() + 1));
  if (rc == ERROR_SUCCESS) rc = set_value(k, "LoadBehavior", REG_DWORD, &behavior, 4);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<unsigned long>(rc));
}

HRESULT unregister_all() {
  HRESULT result = S_OK;
  for (const auto& r : {registration(CLSID_Connect, "Connect"), registration(CLSID_Resources, "Resources")})
    if (HRESULT hr = com::unregister_class(r); FAILED(hr)) result = hr;
  const LSTATUS rc = RegDeleteTreeA(HKEY_LOCAL_MACHINE, addin_key().c_str());
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) result = HRESULT_FROM_WIN32(static_cast<unsigned long>(rc));
  return result;
}

}  // namespace
}  // namespace vdvsaddin

using namespace vdvsaddin;

VD_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* ppv) {
  return com::get_class_object(g_module, clsid, iid, ppv,
                               {{&CLSID_Connect, com::factory_of<Connect>},
                                {&CLSID_Resources, com::factory_of<vdvsaddin::Resources>}});
}

VD_COM_EXPORT HRESULT DllCanUnloadNow(void) { return g_module.can_unload() ? S_OK : S_FALSE; }
VD_COM_EXPORT HRESULT DllRegisterServer(void) { return com::self_registration(register_all); }
VD_COM_EXPORT HRESULT DllUnregisterServer(void) { return com::self_registration(unregister_all); }
