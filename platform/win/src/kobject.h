// Kernel objects behind HANDLE values, and waiting on them. Internal to the platform library.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "win/wintypes.h"

namespace win {

// Every kernel object (process, thread, event, search, module...) derives from this.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Waitable objects answer whether they are signalled now; others are never signalled.
  // Called with wait_mutex() held.
  virtual bool waitable() const { return false; }
  virtual bool signalled() const { return false; }
  // Called with wait_mutex() held when a wait on this object succeeded (auto-reset events).
  virtual void consume() {}
};

// Registers an object and gives its handle (never null, never INVALID_HANDLE_VALUE).
HANDLE add_handle(std::shared_ptr<KernelObject> object);
// The object of a handle, or null for a closed or unknown handle.
std::shared_ptr<KernelObject> find_handle(HANDLE handle);
template <class T>
std::shared_ptr<T> find_handle_as(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(find_handle(handle));
}
// Drops the handle; false when it was not open.
bool remove_handle(HANDLE handle);

// One mutex and condition variable guard the state of every waitable object; a change of
// state is made under wait_mutex() and followed by wait_cv().notify_all().
std::mutex& wait_mutex();
std::condition_variable& wait_cv();
void notify_waiters();

}  // namespace win
