#include "MenuRefresh.h"

#include <optional>
#include <set>

#include "AddinState.h"
#include "ElementQueries.h"
#include "MenuBuild.h"
#include "Utilities.h"
#include "office/office.h"
#include "vdautomation/automation.h"

namespace vdmsoaddin {

void Vandrel_UpdateMenu() {
  AddinState& s = state();
  switch (host()) {
    case Host::Word: {
      vb::Object tmpl = FindVandrelTemplate();
      s.gApp.Let("CustomizationContext", tmpl.value());
      if (s.gActiveDoc.Is_Nothing()) s.gActiveDoc = s.gApp.Get("ActiveDocument");
      s.gActiveWindow = s.gApp.Get("ActiveWindow");
      s.gActiveWindow.Let("Caption", s.gActiveDoc.Get("Name"));
      RefreshMenuAndWindow(ResString(305));
      tmpl.Let("Saved", true);
      break;
    }
    case Host::Excel:
      RefreshMenuAndWindow(ResString(306));
      break;
    case Host::PowerPoint:
      RefreshMenuAndWindow(ResString(305));
      break;
  }
}

namespace {

void set_button(int index, bool enabled) { holder(index).VD_Control().Let("Enabled", enabled); }

std::string document_path() { return state().gActiveDoc.Get("FullName").to_string(); }

// The recovery's own host test: texts 301, 302 and 303; none of them gives nothing.
std::optional<Host> recovery_host() {
  const std::string name = state().gApp.Get("Name").to_string();
  if (name == ResString(301)) return Host::Word;
  if (name == ResString(302)) return Host::Excel;
  if (name == ResString(303)) return Host::PowerPoint;
  return std::nullopt;
}

// The step that follows a step when it runs through (or is skipped).
int natural_next(int step) {
  if (step == 16) return 22;
  if (step == 26) return 36;
  return step + 1;
}

}  // namespace

void RefreshMenuAndWindow(const std::string& bar) {
  AddinState& s = state();
  std::optional<WaitCursor> cursor;
  std::string tag, ver;
  vb::Object popup;
  com::Dispatch application;
  std::set<int> retried;  // a step is run again at most once, so a lasting failure cannot loop
  static constexpr int kOffWhenNoElement[] = {3, 4, 5, 7, 8, 9, 10, 11, 12};
  static constexpr int kOnForElement[] = {7, 8, 9, 11, 12};

  int step = 1;
  while (step <= 36) {
    int next = natural_next(step);
    try {
      switch (step) {
        case 1: cursor.emplace(); break;
        case 2: tag = ResString(132); break;
        case 3: popup = s.gApp.Obj("CommandBars", {bar}).Call("FindControl", {}, {{"Tag", tag}}); break;
        case 4: if (popup.Is_Nothing()) return; break;
        case 5: popup.Let("Enabled", true); break;
        case 6: popup.Let("Visible", true); break;
        case 7: if (!IsAnElement(document_path())) next = 27; break;
        case 8: application = com::Dispatch::create(vdautomation::CLSID_Application); break;
        case 9:
          ver = vb::Object(application.call("Version", {com::Variant(document_path())})).Get("ExtendedPath").to_string();
          break;
        case 10: if (!IsCheckedOut(document_path())) next = 17; break;
        case 11: set_button(3, false); break;
        case 12: set_button(4, true); break;
        case 13: set_button(5, true); break;
        case 14: set_button(10, true); break;
        case 15: s.gActiveWindow = s.gApp.Get("ActiveWindow"); break;
        case 16:
          if (host() != Host::Excel)
            s.gActiveWindow.Let("Caption", s.gActiveDoc.Get("Name").to_string() + ResString(602) + ver);
          break;
        case 17: set_button(3, true); break;
        case 18: set_button(4, false); break;
        case 19: set_button(5, false); break;
        case 20: set_button(10, false); break;
        case 21:
          if (host() != Host::Excel)
            s.gActiveWindow.Let("Caption", s.gActiveDoc.Get("Name").to_string() + ResString(601) + ver);
          break;
        case 22: case 23: case 24: case 25: case 26: set_button(kOnForElement[step - 22], true); break;
        case 27: case 28: case 29: case 30: case 31: case 32: case 33: case 34: case 35:
          set_button(kOffWhenNoElement[step - 27], false);
          break;
        case 36: set_button(2, s.gCommandRun ? IsInASnapshotView(document_path()) : true); break;
      }
      step = next;
    } catch (const com::Error& e) {
      const int number = vb::ErrNumber(e);
      if (number == vb::kInvalidProperty) {
        step = next;
        continue;
      }
      if (number != vb::kObjectNotSet && number != vb::kObjectRequired) return;
      if (retried.count(step)) return;
      retried.insert(step);
      // A failure of the recovery itself goes to the caller.
      switch (recovery_host().value_or(Host::PowerPoint)) {
        case Host::Word: {
          vb::Object controls = popup.Obj("Controls");
          for (int k = 0; k < kButtons; ++k) holder(k).set_VD_Control(controls.Obj("Item", {ResString(101 + 2 * k)}));
          break;
        }
        case Host::Excel:
          s.gActiveDoc = s.gApp.Get("ActiveWorkbook");
          s.gDocs = s.gApp.Get("Workbooks");
          if (s.gActiveDoc.Is_Nothing()) return;
          break;
        case Host::PowerPoint:
          return;
      }
    }
  }
}

void HideVandrelMenu(const std::string& bar) {
  std::string tag;
  Ignore([&] { tag = ResString(132); });
  bool word = false;
  Ignore([&] { word = host() == Host::Word; });
  vb::Object tmpl;
  if (word) {
    tmpl = FindVandrelTemplate();
    Ignore([&] { state().gApp.Let("CustomizationContext", tmpl.value()); });
  }
  Ignore([&] {
    vb::Object popup = state().gApp.Obj("CommandBars", {bar}).Call("FindControl", {}, {{"Tag", tag}});
    popup.Let("Visible", false);
  });
  if (word) Ignore([&] { tmpl.Let("Saved", true); });
}

}  // namespace vdmsoaddin
