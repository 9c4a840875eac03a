// What the platform's own writers tell the machine. Internal to the platform library.
#pragma once

namespace win {

// Moves machine_changes(): called after each change of a hive or of the fault switch is written.
void note_machine_change();

}  // namespace win
