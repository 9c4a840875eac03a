// The commands of the table's rows. Until their procedures exist, a command only records that
// it was asked for, so a click can be followed through the dispatch.
#include "AddinState.h"
#include "Dispatch.h"
#include "win/machine.h"

namespace vdmsoaddin {

void RunCommand(int row) {
  win::record_call("vdmsoaddin command " + std::to_string(row) + ": " + ResString(102 + 2 * row));
}

}  // namespace vdmsoaddin
