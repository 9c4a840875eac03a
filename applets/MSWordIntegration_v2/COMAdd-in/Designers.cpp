#include "Designers.h"

#include "AddinIds.h"
#include "AddinState.h"
#include "AppEvents.h"
#include "ElementQueries.h"
#include "MenuBuild.h"
#include "MenuRefresh.h"
#include "Resources.h"
#include "Utilities.h"
#include "office/office.h"
#include "ui/winui.h"

namespace vdmsoaddin {

AddinDesigner::AddinDesigner(DesignerHost which, const IID& own) : which_(which) {
  expose_as(office::IID_IDTExtensibility2);
  expose_as(own);
  method("OnConnection", {"Application", "ConnectMode", "AddInInst", "custom"}, [this](com::Args& a) {
    OnConnection(vb::Object(a.value(0)), a.i4(1), vb::Object(a.value(2)));
    return com::Variant();
  }).optional_from(3);
  method("OnDisconnection", {"RemoveMode", "custom"}, [this](com::Args&) {
    OnDisconnection();
    return com::Variant();
  }).optional_from(0);
  method("OnAddInsUpdate", {"custom"}, [](com::Args&) { return com::Variant(); }).optional_from(0);
  method("OnStartupComplete", {"custom"}, [this](com::Args&) {
    OnStartupComplete();
    return com::Variant();
  }).optional_from(0);
  method("OnBeginShutdown", {"custom"}, [](com::Args&) { return com::Variant(); }).optional_from(0);
}

AddinDesigner::~AddinDesigner() {
  AddinState& s = state();
  s.gActiveDoc = vb::Object();
  s.gDocs = vb::Object();
  s.gActiveWindow = vb::Object();
}

dsrWord::dsrWord() : AddinDesigner(DesignerHost::Word, IID__dsrWord) {}
dsrExcel::dsrExcel() : AddinDesigner(DesignerHost::Excel, IID__dsrExcel) {}
dsrPowerPoint::dsrPowerPoint() : AddinDesigner(DesignerHost::PowerPoint, IID__dsrPowerPoint) {}

void AddinDesigner::OnConnection(const vb::Object& application, int32_t connect_mode, const vb::Object& addin_inst) {
  AddinState& s = state();
  com::Ptr<AppEventsSink> sink;
  switch (which_) {
    case DesignerHost::Word: sink = com::make<clsWdAppEvents>(); break;
    case DesignerHost::Excel: sink = com::make<clsXlAppEvents>(); break;
    case DesignerHost::PowerPoint: sink = com::make<clsPptAppEvents>(); break;
  }
  if (s.gAppEvents) s.gAppEvents->set_App(vb::Object());  // the replaced sink stops listening
  s.gAppEvents = sink;
  sink->set_App(application);
  s.gApp = application;
  s.gAddInInst = addin_inst;
  s.gTracing = RegGetDword(kWordSwitchKey, "Tracing Enabled", 0);
  s.gResLoaded = false;
  s.gCommandRun = false;
  if (!vbres::GetResourceProvider(kLibraryName, s.gRes)) {
    s.gResLoaded = true;
    if (connect_mode == office::ext_cm_AfterStartup && RegGetDword(kSwitchKey, "Connected", 1) != 0) {
      Vandrel_AppMenuBar();
      Vandrel_UpdateMenu();
    }
  } else {
    const std::string text = OwnString(226), title = OwnString(605);
    MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_ICONERROR);
  }
}

void AddinDesigner::OnStartupComplete() {
  if (RegGetDword(kSwitchKey, "Connected", 1) == 0) return;
  Host h;
  try {
    h = host();
  } catch (const com::Error&) {
    if (!state().gResLoaded) return;  // without a provider there is no text to tell the host by
    throw;
  }
  switch (h) {
    case Host::Word:
      if (state().gResLoaded && RegGetDword(kWordSwitchKey, "ComparisonInProgress", 0) != 1) Vandrel_AppMenuBar();
      break;
    case Host::Excel:
    case Host::PowerPoint:
      Vandrel_AppMenuBar();
      Vandrel_UpdateMenu();
      break;
  }
}

void AddinDesigner::OnDisconnection() {
  Host h;
  try {
    h = host();
  } catch (const com::Error&) {
    return;
  }
  AddinState& s = state();
  switch (h) {
    case Host::Word:
      Ignore([&] { s.gApp.Obj("AddIns").Obj("Item", {"vandrel.dot"}).Let("Installed", false); });
      break;
    case Host::Excel:
      Ignore([&] {
        vb::Object(s.gApp.Obj("CommandBars", {ResString(306)}).Call("FindControl", {}, {{"Tag", ResString(132)}})).Call("Delete");
      });
      break;
    case Host::PowerPoint:
      Ignore([&] {
        vb::Object(s.gApp.Obj("CommandBars", {ResString(305)}).Call("FindControl", {}, {{"Tag", ResString(132)}})).Call("Delete");
      });
      break;
  }
}

}  // namespace vdmsoaddin
