// The library's COM entry points: its class factories and its registration (the classes, the
// type library's keys and the Office add-in entries).
#include <string>

#include "AddinIds.h"
#include "AddinState.h"
#include "AppEvents.h"
#include "Designers.h"
#include "Dispatch.h"
#include "MenuBuild.h"
#include "Resources.h"
#include "Utilities.h"
#include "com/server.h"
#include "win/machine.h"
#include "win/winreg.h"

namespace vdmsoaddin {
namespace {

com::ServerModule g_module;

class Resources : public vbres::Resources {
 public:
  Resources() : vbres::Resources(IID__Resources) {}
};

struct ClassInfo {
  const CLSID* clsid;
  const char* name;
  const IID* iid;
};

constexpr ClassInfo kClasses[] = {
    {&CLSID_dsrWord, "dsrWord", &IID__dsrWord},
    {&CLSID_dsrExcel, "dsrExcel", &IID__dsrExcel},
    {&CLSID_dsrPowerPoint, "dsrPowerPoint", &IID__dsrPowerPoint},
    {&CLSID_clsWdAppEvents, "clsWdAppEvents", &IID__clsWdAppEvents},
    {&CLSID_clsXlAppEvents, "clsXlAppEvents", &IID__clsXlAppEvents},
    {&CLSID_clsPptAppEvents, "clsPptAppEvents", &IID__clsPptAppEvents},
    {&CLSID_clsCmdCtrl, "clsCmdCtrl", &IID__clsCmdCtrl},
    {&CLSID_clsDispatch, "clsDispatch", &IID__clsDispatch},
    {&CLSID_clsWaitCursor, "clsWaitCursor", &IID__clsWaitCursor},
    {&CLSID_Resources, "Resources", &IID__Resources},
};

std::string guid_text(const GUID& g) {
  OLECHAR text[40];
  StringFromGUID2(g, text, 40);
  return win::utf16_to_utf8(std::u16string_view(text));
}

com::ClassRegistration registration(const ClassInfo& c) {
  const std::string progid = std::string(kLibraryName) + "." + c.name;
  return {*c.clsid, progid, progid, "", "Apartment"};
}

LSTATUS set_string(HKEY root, const std::string& key, const char* name, const std::string& value) {
  HKEY k = nullptr;
  LSTATUS rc = RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &k, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
  RegCloseKey(k);
  return rc;
}

LSTATUS set_dword(HKEY root, const std::string& key, const char* name, DWORD value) {
  HKEY k = nullptr;
  LSTATUS rc = RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &k, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(k);
  return rc;
}

std::string addin_key(const OfficeAddin& a) { return std::string(a.host_key) + "\\Addins\\" + a.progid; }
std::string typelib_key() { return "TypeLib\\" + guid_text(LIBID_vdmsoaddin); }

HRESULT register_all() {
  const std::string path = com::this_module_path();
  for (const ClassInfo& c : kClasses)
    if (HRESULT hr = com::register_class(registration(c), path); FAILED(hr)) return hr;
  // The type library's keys: no binary library, our COM binds by name.
  const std::string lib = typelib_key() + "\\" + kLibraryVersion;
  LSTATUS rc = set_string(HKEY_CLASSES_ROOT, lib, "", kLibraryDescription);
  if (rc == ERROR_SUCCESS) rc = set_string(HKEY_CLASSES_ROOT, lib + "\\FLAGS", "", "0");
  if (rc == ERROR_SUCCESS) rc = set_string(HKEY_CLASSES_ROOT, lib + "\\HELPDIR", "", "");
  for (const ClassInfo& c : kClasses) {
    if (rc != ERROR_SUCCESS) break;
    const std::string key = "Interface\\" + guid_text(*c.iid);
    rc = set_string(HKEY_CLASSES_ROOT, key, "", std::string("_") + c.name);
    if (rc == ERROR_SUCCESS) rc = set_string(HKEY_CLASSES_ROOT, key + "\\ProxyStubClsid32", "", "{00020424-0000-0000-C000-000000000046}");
    if (rc == ERROR_SUCCESS) rc = set_string(HKEY_CLASSES_ROOT, key + "\\TypeLib", "", guid_text(LIBID_vdmsoaddin));
    if (rc == ERROR_SUCCESS) rc = set_string(HKEY_CLASSES_ROOT, key + "\\TypeLib", "Version", kLibraryVersion);
    if (rc == ERROR_SUCCESS) rc = set_string(HKEY_CLASSES_ROOT, "CLSID\\" + guid_text(*c.clsid) + "\\TypeLib", "", guid_text(LIBID_vdmsoaddin));
  }
  // The Office add-in entries of the three hosts.
  for (const OfficeAddin& a : kOfficeAddins) {
    if (rc != ERROR_SUCCESS) break;
    rc = set_string(HKEY_CURRENT_USER, addin_key(a), "FriendlyName", a.friendly_name);
    if (rc == ERROR_SUCCESS) rc = set_string(HKEY_CURRENT_USER, addin_key(a), "Description", a.description);
    if (rc == ERROR_SUCCESS) rc = set_dword(HKEY_CURRENT_USER, addin_key(a), "LoadBehavior", a.load_behavior);
  }
  return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<unsigned long>(rc));
}

HRESULT unregister_all() {
  HRESULT result = S_OK;
  for (const ClassInfo& c : kClasses) {
    if (HRESULT hr = com::unregister_class(registration(c)); FAILED(hr)) result = hr;
    LSTATUS rc = RegDeleteTreeA(HKEY_CLASSES_ROOT, ("Interface\\" + guid_text(*c.iid)).c_str());
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) result = HRESULT_FROM_WIN32(static_cast<unsigned long>(rc));
  }
  for (const std::string& key : {typelib_key()}) {
    LSTATUS rc = RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) result = HRESULT_FROM_WIN32(static_cast<unsigned long>(rc));
  }
  for (const OfficeAddin& a : kOfficeAddins) {
    LSTATUS rc = RegDeleteTreeA(HKEY_CURRENT_USER, addin_key(a).c_str());
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) result = HRESULT_FROM_WIN32(static_cast<unsigned long>(rc));
  }
  return result;
}

}  // namespace
}  // namespace vdmsoaddin

using namespace vdmsoaddin;

VD_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* ppv) {
  return com::get_class_object(g_module, clsid, iid, ppv,
                               {{&CLSID_dsrWord, com::factory_of<dsrWord>},
                                {&CLSID_dsrExcel, com::factory_of<dsrExcel>},
                                {&CLSID_dsrPowerPoint, com::factory_of<dsrPowerPoint>},
                                {&CLSID_clsWdAppEvents, com::factory_of<clsWdAppEvents>},
                                {&CLSID_clsXlAppEvents, com::factory_of<clsXlAppEvents>},
                                {&CLSID_clsPptAppEvents, com::factory_of<clsPptAppEvents>},
                                {&CLSID_clsCmdCtrl, com::factory_of<clsCmdCtrl>},
                                {&CLSID_clsDispatch, com::factory_of<clsDispatch>},
                                {&CLSID_clsWaitCursor, com::factory_of<clsWaitCursor>},
                                {&CLSID_Resources, com::factory_of<vdmsoaddin::Resources>}});
}

VD_COM_EXPORT HRESULT DllCanUnloadNow(void) { return g_module.can_unload() ? S_OK : S_FALSE; }
VD_COM_EXPORT HRESULT DllRegisterServer(void) { return com::self_registration(register_all); }
VD_COM_EXPORT HRESULT DllUnregisterServer(void) { return com::self_registration(unregister_all); }
