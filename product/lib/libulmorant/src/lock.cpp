// The process-wide re-entrant lock.
#include <mutex>

#include "nt/nt.h"

namespace {
std::recursive_mutex& process_lock() {
  static std::recursive_mutex m;
  return m;
}
thread_local int t_depth = 0;
}  // namespace

extern "C" {

void nt_enter_critical_section(void) {
  process_lock().lock();
  ++t_depth;
}

void nt_leave_critical_section(void) {
  if (t_depth == 0) return;  // not ours to release
  --t_depth;
  process_lock().unlock();
}

int nt_critical_section_depth(void) { return t_depth; }

}  // extern "C"
