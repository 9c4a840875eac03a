// The component's exports: class objects, unloading and self-registration.
#include "com/server.h"
#include "objects.h"
#include "vdautomation/automation.h"

namespace vdautomation {

namespace {

com::ServerModule g_module;

const com::ClassRegistration kApplicationClass = {CLSID_Application, "Vandrel Application", kApplicationProgID,
                                                  kApplicationIndependentProgID, "Apartment"};
const com::ClassRegistration kCommandClass = {CLSID_Command, "Vandrel Command", kCommandProgID,
                                              kCommandIndependentProgID, "Apartment"};

}  // namespace

com::ServerModule& module() { return g_module; }

}  // namespace vdautomation

using namespace vdautomation;

VD_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* ppv) {
  return com::get_class_object(g_module, clsid, iid, ppv,
                               {{&CLSID_Application, com::factory_of<Application>},
                                {&CLSID_Command, com::factory_of<Command>}});
}

VD_COM_EXPORT HRESULT DllCanUnloadNow(void) { return g_module.can_unload() ? S_OK : S_FALSE; }

VD_COM_EXPORT HRESULT DllRegisterServer(void) {
  std::string path = com::this_module_path();
  if (path.empty()) return E_UNEXPECTED;
  HRESULT hr = com::register_class(kApplicationClass, path);
  if (SUCCEEDED(hr)) hr = com::register_class(kCommandClass, path);
  // Half a registration would activate one class and not the other.
  if (FAILED(hr)) {
    com::unregister_class(kCommandClass);
    com::unregister_class(kApplicationClass);
  }
  return hr;
}

VD_COM_EXPORT HRESULT DllUnregisterServer(void) {
  HRESULT a = com::unregister_class(kCommandClass);
  HRESULT b = com::unregister_class(kApplicationClass);
  return FAILED(a) ? a : b;
}
