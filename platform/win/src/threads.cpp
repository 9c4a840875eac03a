// Threads and events as waitable kernel objects.
#include <unistd.h>

#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include "kobject.h"
#include "win/winsync.h"

namespace win {
namespace {

// Guarded by wait_mutex().
class ThreadObject : public KernelObject {
 public:
  bool waitable() const override { return true; }
  bool signalled() const override { return finished; }

  bool finished = false;
  DWORD exit_code = STILL_ACTIVE;
};

// Guarded by wait_mutex().
class EventObject : public KernelObject {
 public:
  EventObject(bool manual_reset, bool initial) : state(initial), manual_reset(manual_reset) {}
  bool waitable() const override { return true; }
  bool signalled() const override { return state; }
  // An auto-reset event lets one wait through per signal.
  void consume() override {
    if (!manual_reset) state = false;
  }

  bool state;
  const bool manual_reset;
};

BOOL set_event_state(HANDLE event, bool state) {
  auto e = find_handle_as<EventObject>(event);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> guard(wait_mutex());
    e->state = state;
  }
  if (state) wait_cv().notify_all();
  return TRUE;
}

}  // namespace
}  // namespace win

using namespace win;

extern "C" {

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    LPDWORD threadId) {
  if (!start || (flags & CREATE_SUSPENDED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    auto object = std::make_shared<ThreadObject>();
    std::promise<pid_t> started;
    std::future<pid_t> tid = started.get_future();
    // The thread holds the object, so it runs on and is signalled even when every handle is closed.
    std::thread thread([object, start, parameter, started = std::move(started)]() mutable {
      started.set_value(gettid());
      DWORD code = start(parameter);
      {
        std::lock_guard<std::mutex> guard(wait_mutex());
        object->exit_code = code;
        object->finished = true;
      }
      wait_cv().notify_all();
    });
    thread.detach();
    pid_t id = tid.get();
    if (threadId) *threadId = static_cast<DWORD>(id);
    return add_handle(object);
  } catch (const std::system_error&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return nullptr;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  auto t = find_handle_as<ThreadObject>(thread);
  if (!t || !exitCode) {
    SetLastError(t ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(wait_mutex());
  *exitCode = t->exit_code;
  return TRUE;
}

DWORD GetCurrentThreadId(void) { return static_cast<DWORD>(gettid()); }

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
  try {
    return add_handle(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL SetEvent(HANDLE event) { return set_event_state(event, true); }
BOOL ResetEvent(HANDLE event) { return set_event_state(event, false); }

}  // extern "C"
