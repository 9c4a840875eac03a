#include "Dispatch.h"

#include "AddinState.h"
#include "Commands.h"
#include "MenuBuild.h"
#include "MenuRefresh.h"

namespace vdmsoaddin {

clsDispatch::clsDispatch() {
  method("Execute", {"Tag"}, [this](com::Args& a) {
    Execute(a.str(0));
    return com::Variant();
  });
}

void RunCommand(int row) {
  // In the order of the popup's buttons.
  static void (*const kProcedures[kButtons])() = {
      VD_Explorer,    VD_FindCheckouts, VD_UpdateView, VD_CheckOut,          VD_CheckIn,
      VD_UndoCheckOut, VD_AddToVersionControl, VD_History, VD_VersionTree,   VD_Diff,
      VD_Merge,       VD_VersionProperties, VD_ElementProperties, VD_ShowHelp, VD_About,
  };
  kProcedures[row]();
}

void clsDispatch::Execute(const std::string& tag) {
  if (!state().gCommandRun) {
    state().gCommandRun = true;
    Vandrel_UpdateMenu();
  }
  for (int row = 0; row < kButtons; ++row) {
    if (tag == ResString(102 + 2 * row)) {
      RunCommand(row);
      return;
    }
  }
}

}  // namespace vdmsoaddin
