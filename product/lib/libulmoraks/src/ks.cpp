// Start-up of the product's libraries in a process.
#include "ks/ks.h"

#include <atomic>

#include "win/machine.h"

namespace {
std::atomic<int> g_force_gui{0};
}

extern "C" {

int ks_system_init(void) { return 0; }

void ks_set_force_gui(int on) { g_force_gui = on ? 1 : 0; }

int ks_get_force_gui(void) { return g_force_gui; }

int ks_connected(void) {
  try {
    return win::fault_active("ks_connected") ? 0 : 1;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
