#include "AppEvents.h"

#include "AddinIds.h"
#include "AddinState.h"
#include "ElementQueries.h"
#include "MenuBuild.h"
#include "MenuRefresh.h"
#include "Utilities.h"
#include "VbForm.h"
#include "office/office.h"
#include "win/winuser.h"

namespace vdmsoaddin {

AppEventsSink::AppEventsSink(const IID& events, const IID& own) : events_(events) {
  expose_as(own);
  property("App", [this](com::Args&) { return app_.value(); },
           [this](com::Args&, const com::Variant& v) { set_App(vb::Object(v)); });
  property("SuppressEvents", [this](com::Args&) { return com::Variant(SuppressEvents); },
           [this](com::Args&, const com::Variant& v) { SuppressEvents = v.to_bool(); });
}

void AppEventsSink::set_App(const vb::Object& app) {
  connection_.reset();
  app_ = app;
  if (IDispatch* d = app.dispatch()) connection_ = com::Connection(d, events_, unknown());
}

namespace {

int connected() { return RegGetDword(kSwitchKey, "Connected", 1); }
int comparison_in_progress() { return RegGetDword(kWordSwitchKey, "ComparisonInProgress", 0); }

}  // namespace

clsWdAppEvents::clsWdAppEvents() : AppEventsSink(office::IID_WordApplicationEvents, IID__clsWdAppEvents) {
  method("DocumentChange", [](com::Args&) {
    bool none = true;
    Ignore([&] { none = state().gDocs.Get("Count").to_i4() == 0; });
    if (none) Ignore([] { HideVandrelMenu(ResString(305)); });
    return com::Variant();
  });
  method("WindowActivate", {"Doc", "Wn"}, [](com::Args& a) {
    AddinState& s = state();
    s.gActiveDoc = vb::Object(a.value(0));
    Ignore([&] { s.gDocs = s.gApp.Get("Documents"); });
    Ignore([&] { s.gActiveWindow = s.gApp.Get("ActiveWindow"); });
    Ignore([] { Vandrel_UpdateMenu(); });
    return com::Variant();
  });
  method("DocumentOpen", {"Doc"}, [this](com::Args& a) {
    state().gActiveDoc = vb::Object(a.value(0));
    if (comparison_in_progress() != 1 && !SuppressEvents) ShowReadOnlyMessage();
    return com::Variant();
  });
}

clsXlAppEvents::clsXlAppEvents() : AppEventsSink(office::IID_ExcelAppEvents, IID__clsXlAppEvents) {
  method("WindowActivate", {"Wb", "Wn"}, [](com::Args& a) {
    AddinState& s = state();
    s.gActiveDoc = vb::Object(a.value(0));
    s.gDocs = s.gApp.Get("Workbooks");
    s.gActiveWindow = vb::Object(a.value(1));
    Vandrel_UpdateMenu();
    return com::Variant();
  });
  method("WorkbookBeforeClose", {"Wb", "Cancel"}, [](com::Args&) {
    bool last = true;
    Ignore([&] { last = state().gDocs.Get("Count").to_i4() == 1; });
    if (last) Ignore([] { HideVandrelMenu(ResString(306)); });
    return com::Variant();
  });
  method("WorkbookOpen", {"Wb"}, [this](com::Args& a) {
    AddinState& s = state();
    s.gActiveDoc = vb::Object(a.value(0));
    s.gDocs = s.gApp.Get("Workbooks");
    if (!SuppressEvents) ShowReadOnlyMessage();
    return com::Variant();
  });
}

clsPptAppEvents::clsPptAppEvents() : AppEventsSink(office::IID_PowerPointEApplication, IID__clsPptAppEvents) {
  method("PresentationClose", {"Pres"}, [](com::Args&) {
    AddinState& s = state();
    if (!s.gDocs.Is_Nothing() && s.gDocs.Get("Count").to_i4() == 1) HideVandrelMenu(ResString(305));
    return com::Variant();
  });
  method("PresentationOpen", {"Pres"}, [this](com::Args& a) {
    state().gActiveDoc = vb::Object(a.value(0));
    if (connected() != 0) {
      Vandrel_AppMenuBar();
      Vandrel_UpdateMenu();
    }
    if (!SuppressEvents) ShowReadOnlyMessage();
    return com::Variant();
  });
  method("WindowActivate", {"Pres", "Wn"}, [](com::Args& a) {
    AddinState& s = state();
    s.gActiveDoc = vb::Object(a.value(0));
    s.gDocs = s.gApp.Get("Presentations");
    s.gActiveWindow = vb::Object(a.value(1));
    Vandrel_UpdateMenu();
    return com::Variant();
  });
}

void ShowReadOnlyMessage() {
  if (RegGetDword(kWordSwitchKey, "DisableReadOnlyMessage", 0) != 0) return;
  std::string path;
  vb::ErrObject err;
  if (!vb::Try(err, [&] { path = state().gActiveDoc.Get("FullName").to_string(); })) return;
  if (!IsAnElement(path)) return;
  if (IsCheckedOut(path)) return;
  PlaySoundA("SystemAsterisk", nullptr, SND_ALIAS | SND_ASYNC);

  std::string caption;
  Ignore([&] { caption = ResString(133); });
  VbForm form(kReadOnlyFormId, caption);
  form.add(kPictureIcon, "static");
  LoadIconA(nullptr, IDI_ASTERISK);  // drawn at (0, 0) of the picture box
  FormFont message_font, text_font;
  SetJapaneseFont(message_font, 9);
  std::string message, text, ok;
  Ignore([&] { message = ResString(401); });
  form.add(kMessage, "static", message);
  form.prompt().text = message;
  SetJapaneseFont(text_font, 9);
  form.add(kDisableMessageCheckBox, "check");
  Ignore([&] { text = ResString(405); });
  form.add(kMsgText, "static", text);
  Ignore([&] { ok = ResString(701); });
  form.add(kOKButton, "button", ok);
  form.on_click(kOKButton, [&form] { form.Hide(); });
  form.Show();
  // Closed by its window, the form was unloaded: its check box reads as new again.
  if (!form.closed_by_window() && form.control(kDisableMessageCheckBox).check == 1)
    RegSetDword(kWordSwitchKey, "DisableReadOnlyMessage", 1);
}

}  // namespace vdmsoaddin
