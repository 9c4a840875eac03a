#include "Connect.h"

#include "AddinIds.h"
#include "Clipboard.h"
#include "VDCommands.h"
#include "VDUtils.h"
#include "win/winmodule.h"

namespace vdvsaddin {

namespace {

// The host interfaces the add-in tells its hosts apart by.
constexpr IID IID_VBE = {0x0002E100, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_DTE = {0xB65AD802, 0xABAF, 0x11D0, {0xBB, 0x8B, 0x00, 0xA0, 0xC9, 0x0F, 0x27, 0x44}};
constexpr IID IID_DTEEvents = {0x987FB891, 0xF96D, 0x11D0, {0xBB, 0xBB, 0x00, 0xA0, 0xC9, 0x0F, 0x27, 0x44}};
constexpr IID IID_CommandBarControlEvents = {0x0002E131, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_SelectionEvents = {0x987FB894, 0xF96D, 0x11D0, {0xBB, 0xBB, 0x00, 0xA0, 0xC9, 0x0F, 0x27, 0x44}};
constexpr int kControlButton = 1, kControlPopup = 10, kBarTop = 1, kStylePictureOnly = 1;

// The object as the interface, or Nothing when it does not offer it.
vb::Object as_interface(const vb::Object& object, const IID& iid) {
  IDispatch* d = object.dispatch();
  if (!d) vb::Raise(13, "Type mismatch");
  com::Ptr<IDispatch> typed;
  if (FAILED(d->QueryInterface(iid, typed.out_void())) || !typed) vb::Raise(13, "Type mismatch");
  return vb::Object(typed);
}

vb::Object text_of(const vb::Object& provider, int id) { return provider.Get("ResString", {static_cast<int32_t>(id)}); }
std::string res_string(const vb::Object& provider, int id) { return text_of(provider, id).value().to_string(); }

using KsSystemInit = int (*)();
using TbsZelkWsFlags = uint32_t (*)();

// A function of a product library, loaded by name at its first use.
template <class F>
F product_function(const char* library, const char* name) {
  HMODULE module = LoadLibraryA(library);
  if (!module) vb::Raise(48, std::string("Error in loading DLL ") + library);
  FARPROC proc = GetProcAddress(module, name);
  if (!proc) vb::Raise(453, std::string("Can't find DLL entry point ") + name + " in " + library);
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
}

}  // namespace

EventSink::EventSink(const std::string& event, std::vector<std::string> params, std::function<void()> handler)
    : handler_(std::move(handler)) {
  method(event, std::move(params), [this](com::Args&) {
    if (handler_) {
      auto keep = handler_;
      keep();
    }
    return com::Variant();
  }).optional_from(0);
}

// ---- VDTags, VDsupported ----

VDTags::VDTags() {
  Guarded("VDTags_Initialize", [&] {
    vb::Object provider;
    if (LoadAddinResources(provider)) {
      ReportError("VDTags_Initialize");
      return;
    }
    for (int i = 0; i < MAX_CONTROLS; ++i) Tag[std::to_string(i)] = res_string(provider, 102 + 2 * i);
  });
}

const std::string& VDTags::item(const std::string& key) const {
  auto it = Tag.find(key);
  if (it == Tag.end()) vb::Raise(vb::kInvalidCall);
  return it->second;
}

VDsupported::VDsupported() {
  Guarded("VDSupported_Initialize", [&] {
    static const KsSystemInit init = product_function<KsSystemInit>("ulmoraks.dll", "ks_system_init");
    init();
    static const TbsZelkWsFlags flags = product_function<TbsZelkWsFlags>("ulmoratbs.dll", "tbs_zelk_ws_flags");
    driver_rule_ = (flags() & 1u) == 0;
  });
}

bool VDsupported::VD_IsSupported(const std::string& tag, const VDTags& tags, bool isVB, bool isVJ) const {
  bool result = false;
  Guarded("VD_IsSupported", [&] {
    for (int i = 0; i < MAX_CONTROLS; ++i) {
      if (tags.item(std::to_string(i)) != tag) continue;
      if (i == 14) result = true;
      else if (i >= 9 && i <= 12) result = (isVB || isVJ) && driver_rule_;
      else result = isVB || isVJ;
      return;
    }
    RaiseUnknownCommand();
  });
  return result;
}

// ---- VDControl ----

void VDControl::listen(const vb::Object& events_object) {
  release_events();
  VDControl* self = this;
  sink_ = com::make<EventSink>("Click", std::vector<std::string>{"CommandBarControl", "handled", "CancelDefault"},
                               [self] { self->VD_Dispatch(); });
  vb::Object& button_source = bIsVB ? VBE_EvHandler_Button : DTE_EvHandler_Button;
  vb::Object& menu_source = bIsVB ? VBE_EvHandler_Menu : DTE_EvHandler_Menu;
  button_source = events_object.Get("CommandBarEvents", {cbcButton.value()});
  button_ = com::Connection(button_source.dispatch(), IID_CommandBarControlEvents, sink_->unknown());
  menu_source = events_object.Get("CommandBarEvents", {cbcMenu.value()});
  menu_ = com::Connection(menu_source.dispatch(), IID_CommandBarControlEvents, sink_->unknown());
}

void VDControl::release_events() {
  button_.reset();
  menu_.reset();
  if (sink_) sink_->cut();
  sink_ = nullptr;
}

// ---- Connect ----

Connect::Connect() {
  expose_as(IID__Connect);
  method("OnConnection", {"Application", "ConnectMode", "AddInInst", "custom"}, [this](com::Args& a) {
    AddinInstance_OnConnection(vb::Object(a.value(0)));
    return com::Variant();
  }).optional_from(1);
  method("OnDisconnection", {"RemoveMode", "custom"}, [this](com::Args&) {
    AddinInstance_OnDisconnection();
    return com::Variant();
  }).optional_from(0);
  for (const char* name : {"OnAddInsUpdate", "OnStartupComplete", "OnBeginShutdown"})
    method(name, {"custom"}, [](com::Args&) { return com::Variant(); }).optional_from(0);
}

Connect::~Connect() {
  selection_.reset();
  if (selection_sink_) selection_sink_->cut();
  for (auto& slot : ctlCommands)
    if (slot) slot->release_events();
}

void Connect::AddinInstance_OnConnection(const vb::Object& application) {
  try {
    ideVBE = as_interface(application, IID_VBE);
    bIsVB = true;
    VD_CreateControls();
    return;
  } catch (const com::Error&) {
    // Not the Basic IDE: the shared environment, then.
  }
  Guarded("IDTExtensibility_OnConnection", [&] {
    ideDTE = as_interface(application, IID_DTE);
    bIsVB = false;
    vb::Object events = as_interface(ideDTE.Obj("Events"), IID_DTEEvents);
    evtSelectionHandler = events.Obj("SelectionEvents");
    selection_.reset();
    if (selection_sink_) selection_sink_->cut();
    Connect* self = this;
    selection_sink_ = com::make<EventSink>("OnChange", std::vector<std::string>{}, [self] { self->evtSelectionHandler_OnChange(); });
    selection_ = com::Connection(evtSelectionHandler.dispatch(), IID_SelectionEvents, selection_sink_->unknown());
    bIsVJ = isJavaCurrent(ideDTE);
    VD_CreateControls();
  });
}

void Connect::AddinInstance_OnDisconnection() { VD_DestroyControls(); }

void Connect::evtSelectionHandler_OnChange() {
  Guarded("evtSelectionHandler_OnChange", [&] {
    const bool j = isJavaCurrent(ideDTE);
    if (j == bIsVJ) return;
    bIsVJ = j;
    VD_DestroyControls();
    VD_CreateControls();
  });
}

bool Connect::VD_CreateControls() {
  vb::Object provider;
  bool failed = true;
  try {
    failed = LoadAddinResources(provider);
  } catch (const com::Error& e) {
    SetError(e);
  }
  if (failed) {
    ReportError("VD_CreateControls");
    return true;
  }
  return Guarded("VD_CreateControls", [&] {
    const std::string barName = res_string(provider, 132);
    vb::Object bars = host().Obj("CommandBars");
    cbToolbar = vb::Object();
    const int32_t count = bars.Get("Count").to_i4();
    for (int32_t i = 1; i <= count; ++i) {
      vb::Object bar = bars.Call("Item", {i});
      if (bar.Get("Name").to_string() == barName) {
        cbToolbar = bar;
        break;
      }
    }
    if (cbToolbar.Is_Nothing())
      cbToolbar = bars.Call("Add", {}, {{"Name", barName}, {"Position", static_cast<int32_t>(kBarTop)}, {"Temporary", true}});
    cbToolbar.Let("Enabled", true);
    cbcPopup = vb::Object(bars.Call("Item", {"Tools"})).Obj("Controls").Call("Add", {}, {{"Type", static_cast<int32_t>(kControlPopup)}});
    cbcPopup.Let("BeginGroup", true);
    cbcPopup.Let("Caption", text_of(provider, 131).value());

    auto tags = std::make_shared<VDTags>();
    VDsupported supported;
    // The faces go through the clipboard; the user's clipboard comes back afterwards.
    vbres::ClipboardKeeper keeper;
    vb::Object events = host().Obj("Events");
    for (int i = 0; i < MAX_CONTROLS; ++i) {
      const std::string tag = tags->item(std::to_string(i));
      if (!supported.VD_IsSupported(tag, *tags, bIsVB, bIsVJ)) continue;
      if (!ctlCommands[static_cast<size_t>(i)]) ctlCommands[static_cast<size_t>(i)] = com::make<VDControl>();
      VDControl& c = *ctlCommands[static_cast<size_t>(i)];
      c.bIsVB = bIsVB;
      c.bIsVJ = bIsVJ;
      (bIsVB ? c.ideVBE : c.ideDTE) = host();
      c.cTag = tags;
      const com::Variant caption = text_of(provider, 101 + 2 * i).value();
      c.cbcButton = cbToolbar.Obj("Controls").Call("Add", {}, {{"Type", static_cast<int32_t>(kControlButton)}});
      c.cbcButton.Let("Caption", caption);
      c.cbcButton.Let("Tag", tag);
      c.cbcButton.Let("Style", static_cast<int32_t>(kStylePictureOnly));
      c.cbcMenu = cbcPopup.Obj("CommandBar").Obj("Controls").Call("Add", {}, {{"Type", static_cast<int32_t>(kControlButton)}});
      c.cbcMenu.Let("Caption", caption);
      c.cbcMenu.Let("Tag", tag);
      if (keeper.kept()) {
        vb::Object face = provider.Get("ResPicture", {static_cast<int32_t>(101 + i), static_cast<int32_t>(0)});
        if (vbres::put_bitmap(face)) {
          c.cbcButton.Call("PasteFace");
          c.cbcMenu.Call("PasteFace");
        }
      }
      c.listen(events);
    }
    cbToolbar.Let("Visible", true);
  });
}

bool Connect::VD_DestroyControls() {
  return Guarded("VD_DestroyControls", [&] {
    cbToolbar.Let("Visible", false);
    cbToolbar.Let("Enabled", false);
    for (auto& slot : ctlCommands) {
      if (!slot || slot->cbcButton.Is_Nothing()) continue;
      slot->cbcButton.Call("Delete");
      slot->cbcMenu.Call("Delete");
      slot->release_events();
      slot = nullptr;
    }
    cbcPopup.Call("Delete");
    if (bIsVB) cbToolbar.Call("Delete");
  });
}

}  // namespace vdvsaddin
