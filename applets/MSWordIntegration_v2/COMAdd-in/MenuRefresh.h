// Keeping the popup in step with the active document's version-control state, and hiding it.
#pragma once

#include <string>

namespace vdmsoaddin {

// The refresh for the host: passes every failure to its caller.
void Vandrel_UpdateMenu();
// The refresh of the popup on the named bar, recovering from failures by their number.
void RefreshMenuAndWindow(const std::string& bar);
// Makes the popup invisible; never fails.
void HideVandrelMenu(const std::string& bar);

}  // namespace vdmsoaddin
