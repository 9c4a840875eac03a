// What an in-process COM server library needs: class factories, DllGetClassObject's lookup,
// and the registration that its DllRegisterServer / DllUnregisterServer write and remove.
//
//   com::ServerModule g_module;
//   VD_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** ppv) {
//     return com::get_class_object(g_module, clsid, iid, ppv, {{&CLSID_Widget, com::factory_of<Widget>}});
//   }
//   VD_COM_EXPORT HRESULT DllRegisterServer() { return com::register_class(kWidget, com::this_module_path()); }
#pragma once

#include <initializer_list>
#include <new>
#include <string>
#include <string_view>

#include "com/object.h"
#include "com/variant.h"
#include "win/winmodule.h"

#define VD_COM_EXPORT extern "C" __attribute__((visibility("default")))

// The exports that activation and registration call in a server library.
extern "C" {
HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
HRESULT DllCanUnloadNow(void);
HRESULT DllRegisterServer(void);
HRESULT DllUnregisterServer(void);
}

namespace com {

template <class T>
class ClassFactory : public Implements<IClassFactory> {
 public:
  explicit ClassFactory(ServerModule& module) : module_(module) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    try {
      Ptr<T> object = module_.make<T>();
      return object->QueryInterface(riid, ppv);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (const Error& e) {
      return set_error_info(e.number(), e.description(), e.source());
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
  HRESULT LockServer(BOOL lock) override {
    lock ? module_.lock() : module_.unlock();
    return S_OK;
  }

 private:
  ServerModule& module_;
};

template <class T>
HRESULT factory_of(ServerModule& module, REFIID riid, void** ppv) {
  Ptr<ClassFactory<T>> factory = make<ClassFactory<T>>(module);
  return factory->QueryInterface(riid, ppv);
}

struct ClassEntry {
  const CLSID* clsid;
  HRESULT (*factory)(ServerModule&, REFIID, void**);
};

// DllRegisterServer / DllUnregisterServer around a library's own step: an exception thrown by it
// must not cross the export, and is SELFREG_E_CLASS.
template <class Step>
HRESULT self_registration(Step&& step) noexcept {
  try {
    return step();
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

// DllGetClassObject over a table of classes: CLASS_E_CLASSNOTAVAILABLE for another class.
HRESULT get_class_object(ServerModule& module, REFCLSID clsid, REFIID riid, void** ppv,
                         std::initializer_list<ClassEntry> classes) noexcept;

// What registration writes for one class under HKEY_CLASSES_ROOT:
//   CLSID\{clsid} = description; InprocServer32 = the library's path, ThreadingModel;
//   ProgID = progid; VersionIndependentProgID = version_independent_progid
//   <progid> = description; CLSID = {clsid}
//   <version_independent_progid> = description; CLSID = {clsid}; CurVer = progid
// Empty names are left out.
struct ClassRegistration {
  CLSID clsid;
  std::string description;
  std::string progid;
  std::string version_independent_progid;
  std::string threading_model = "Apartment";
};

// The class key is written anew; a failure gives the Windows error as an HRESULT.
HRESULT register_class(const ClassRegistration& reg, std::string_view module_path) noexcept;
// Removes the class key and the ProgID keys that name this class (a ProgID that another class
// took over stays). Keys already gone are no failure.
HRESULT unregister_class(const ClassRegistration& reg) noexcept;

// The Windows path of a loaded module; empty when there is none.
std::string module_path(HMODULE module);

namespace {
// The Windows path of the library that calls it.
inline std::string this_module_path() { return module_path(win_this_module()); }
}  // namespace

}  // namespace com
