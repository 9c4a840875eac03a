#include "MenuBuild.h"

#include <cstring>
#include <utility>
#include <vector>

#include "AddinState.h"
#include "Clipboard.h"
#include "Dispatch.h"
#include "ElementQueries.h"
#include "office/office.h"
#include "ui/winui.h"
#include "win/winuser.h"

namespace vdmsoaddin {

clsCmdCtrl::clsCmdCtrl() {
  property("VD_Control", [this](com::Args&) { return control_.value(); },
           [this](com::Args&, const com::Variant& v) { set_VD_Control(vb::Object(v)); });
  // The button's Click(Ctrl, CancelDefault).
  method("Click", {"Ctrl", "CancelDefault"}, [this](com::Args& a) {
    VD_Control_Click(vb::Object(a.value(0)));
    return com::Variant();
  });
}

com::Ptr<clsCmdCtrl> make_cmd_ctrl() { return com::make<clsCmdCtrl>(); }

void clsCmdCtrl::set_VD_Control(const vb::Object& button) {
  connection_.reset();
  control_ = button;
  if (IDispatch* d = button.dispatch()) connection_ = com::Connection(d, office::IID_CommandBarButtonEvents, unknown());
}

void clsCmdCtrl::VD_Control_Click(const vb::Object& ctrl) {
  if (!dispatcher_) dispatcher_ = com::make<clsDispatch>();
  dispatcher_->Execute(ctrl.Get("Tag").to_string());
}

vb::Object FindVandrelTemplate() {
  try {
    vb::Object templates = state().gApp.Obj("Templates");
    const int count = templates.Get("Count").to_i4();
    for (int i = 1; i <= count; ++i) {
      vb::Object t = templates.Obj("Item", {i});
      if (t.Get("Name").to_string() == "vandrel.dot") return t;
    }
  } catch (const com::Error&) {
  }
  return {};
}

void Vandrel_AppMenuBar() {
  Host h = Host::PowerPoint;
  try {
    h = host();
  } catch (const com::Error&) {
    // The host test failed: the steps for the other hosts are skipped with it.
    return;
  }
  if (h == Host::Word) {
    Ignore([] { state().gApp.Obj("AddIns").Call("Add", {"vandrel.dot", true}); });
    vb::Object tmpl = FindVandrelTemplate();
    if (tmpl.Is_Nothing()) {
      Ignore([] { ShowMessage(ResString(222) + "\r\n\r\n" + ResString(223), MB_ICONWARNING, 606); });
      return;
    }
    Ignore([&] { state().gApp.Let("CustomizationContext", tmpl.value()); });
    std::string bar;
    Ignore([&] { bar = ResString(305); });
    AddMenuItems(bar);
    Ignore([&] { tmpl.Let("Saved", true); });
  } else if (h == Host::Excel) {
    std::string bar;
    Ignore([&] { bar = ResString(306); });
    AddMenuItems(bar);
  } else {
    std::string bar;
    Ignore([&] { bar = ResString(305); });
    AddMenuItems(bar);
  }
}

void AddMenuItems(const std::string& bar_name) {
  std::string tag;
  Ignore([&] { tag = ResString(132); });
  vb::Object bar;
  Ignore([&] { bar = state().gApp.Obj("CommandBars", {bar_name}); });
  Ignore([&] {
    vb::Object old = bar.Call("FindControl", {}, {{"Tag", tag}});
    if (!old.Is_Nothing()) old.Call("Delete");
  });
  vb::Object win;
  Ignore([&] { win = bar.Obj("Controls").Obj("Item", {ResString(134)}); });
  vb::Object popup;
  Ignore([&] {
    vb::Object controls = bar.Obj("Controls");
    int32_t before = win.Is_Nothing() ? controls.Get("Count").to_i4() - 1 : win.Get("Index").to_i4();
    popup = controls.Call("Add", {}, {{"Type", static_cast<int32_t>(office::msoControlPopup)}, {"Before", before}});
  });
  Ignore([&] { popup.Let("Caption", ResString(131)); });
  Ignore([&] { popup.Let("Tag", tag); });

  // The faces go through the clipboard; whatever the user had there comes back afterwards. A
  // clipboard that cannot be kept is not used: the buttons then go without faces.
  vbres::ClipboardKeeper keeper;
  std::string action;
  Ignore([&] { action = "!<" + state().gAddInInst.Get("ProgId").to_string() + ">"; });
  for (int i = 0; i < kButtons; ++i) {
    clsCmdCtrl& h = holder(i);
    Ignore([&] {
      vb::Object button = popup.Obj("CommandBar").Obj("Controls").Call(
          "Add", {}, {{"Type", static_cast<int32_t>(office::msoControlButton)}});
      h.set_VD_Control(button);
    });
    const vb::Object& button = h.VD_Control();
    Ignore([&] { button.Let("Caption", ResString(101 + 2 * i)); });
    Ignore([&] { button.Let("Tag", ResString(102 + 2 * i)); });
    Ignore([&] { button.Let("Style", static_cast<int32_t>(office::msoButtonIconAndCaption)); });
    Ignore([&] { button.Let("OnAction", action); });
    if (i == 0 || i == 3 || i == 9 || i == 13) Ignore([&] { button.Let("BeginGroup", true); });
    if (i != 12 && i != 14 && keeper.kept()) {
      Ignore([&] {
        vb::Object face = state().gRes.Get("ResPicture", {static_cast<int32_t>(101 + i), static_cast<int32_t>(0)});
        if (vbres::put_bitmap(face)) button.Call("PasteFace");
      });
    }
  }
  bool other_host = false;
  Ignore([&] { other_host = host() != Host::Word; });
  if (other_host) {
    Ignore([] { state().gCmdCtrl[9]->VD_Control().Let("Visible", false); });
    Ignore([] { state().gCmdCtrl[10]->VD_Control().Let("Visible", false); });
  }
}

}  // namespace vdmsoaddin
