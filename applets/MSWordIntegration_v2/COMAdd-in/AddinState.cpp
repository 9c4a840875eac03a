#include "AddinState.h"

#include <vector>

#include "MenuBuild.h"
#include "AppEvents.h"
#include "win/winmodule.h"

namespace vdmsoaddin {

AddinState& state() {
  static AddinState s;
  return s;
}

void reset_state() { state() = AddinState(); }

Host host() {
  std::string name = state().gApp.Get("Name").to_string();
  if (name == ResString(301)) return Host::Word;
  if (name == ResString(302)) return Host::Excel;
  return Host::PowerPoint;
}

std::string ResString(int id) { return state().gRes.Get("ResString", {static_cast<int32_t>(id)}).to_string(); }

std::string OwnString(int id) {
  std::vector<char> text(4096);
  int n = LoadStringA(win_this_module(), static_cast<UINT>(id), text.data(), static_cast<int>(text.size()));
  return std::string(text.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

clsCmdCtrl& holder(int index) {
  auto& slot = state().gCmdCtrl.at(static_cast<size_t>(index));
  if (!slot) slot = make_cmd_ctrl();
  return *slot;
}

}  // namespace vdmsoaddin
