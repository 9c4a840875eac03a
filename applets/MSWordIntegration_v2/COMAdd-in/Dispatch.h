// The command dispatcher: a button's tag to its row of the command table.
#pragma once

#include <string>

#include "com/com.h"

namespace vdmsoaddin {

class clsDispatch : public com::DispatchImpl<> {
 public:
  clsDispatch();
  // Refreshes the menu at the first command after a connection, then runs the row whose tag
  // (provider texts 102, 104, ... 130) equals the given one exactly. Failures go to the caller.
  void Execute(const std::string& tag);
};

// Runs the command of row 0 to 14.
void RunCommand(int row);

}  // namespace vdmsoaddin
