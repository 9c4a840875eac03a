// A server library as our add-ins are: late-bound classes, a class factory and self-registration.
#include "testserver.h"

#include <map>
#include <string>

#include "com/dispatch.h"
#include "com/server.h"

namespace {

com::ServerModule g_module;

const com::ClassRegistration kWidget = {CLSID_VdTestWidget, "Vandrel COM test widget", kWidgetProgID,
                                        kWidgetIndependentProgID, "Apartment"};

// An attribute of an element: Name and Value (the default member).
class Attribute : public com::DispatchImpl<> {
 public:
  Attribute(std::string name, std::string value) : name_(std::move(name)), value_(std::move(value)) {
    set_error_source(kWidgetSource);
    property("Value", [this](com::Args&) { return com::Variant(value_); }).id(DISPID_VALUE);
    property("Name", [this](com::Args&) { return com::Variant(name_); });
  }

 private:
  std::string name_, value_;
};

class Widget : public com::DispatchImpl<> {
 public:
  Widget() {
    set_error_source(kWidgetSource);
    expose_as(IID_IVdTestWidget);
    property(
        "Caption", [this](com::Args&) { return com::Variant(caption_); },
        [this](com::Args&, const com::Variant& v) { caption_ = v.to_string(); });
    property("Visible", [this](com::Args&) { return com::Variant(visible_); },
             [this](com::Args&, const com::Variant& v) { visible_ = v.to_bool(); });
    method("Add", {"A", "B"}, [](com::Args& a) { return com::Variant(a.i4(0) + a.i4(1)); });
    method("Join", {"First", "Second", "Separator"},
           [](com::Args& a) {
             std::string sep = a.has(2) ? a.str(2) : ", ";
             return com::Variant(a.str(0) + sep + a.str(1));
           })
        .optional_from(2);
    method("Attribute", {"Name"}, [](com::Args& a) {
      static const std::map<std::string, std::string> values = {{"PB_VER", "12.5"}, {"PB_APP", "shop"}};
      std::string name = a.str(0);
      auto it = values.find(name);
      if (it == values.end()) throw com::Error(E_INVALIDARG, "No attribute " + name + ".");
      return com::Variant(g_module.make<Attribute>(name, it->second));
    });
    method("Fail", {"Number", "Description"},
           [](com::Args& a) -> com::Variant { throw com::Error(a.i4(0), a.str(1)); });
  }

 private:
  std::string caption_;
  bool visible_ = false;
};

}  // namespace

VD_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* ppv) {
  return com::get_class_object(g_module, clsid, iid, ppv, {{&CLSID_VdTestWidget, com::factory_of<Widget>}});
}

VD_COM_EXPORT HRESULT DllCanUnloadNow(void) { return g_module.can_unload() ? S_OK : S_FALSE; }

VD_COM_EXPORT HRESULT DllRegisterServer(void) { return com::register_class(kWidget, com::this_module_path()); }

VD_COM_EXPORT HRESULT DllUnregisterServer(void) { return com::unregister_class(kWidget); }

VD_COM_EXPORT long VdTestServerObjects(void) { return g_module.objects(); }
