#include "Dispatch.h"

#include "AddinState.h"
#include "MenuBuild.h"
#include "MenuRefresh.h"

namespace vdmsoaddin {

clsDispatch::clsDispatch() {
  method("Execute", {"Tag"}, [this](com::Args& a) {
    Execute(a.str(0));
    return com::Variant();
  });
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
