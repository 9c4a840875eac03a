// The process's clock: the real one, or a hand-driven one that tests advance.
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

#include "kobject.h"
#include "win/machine.h"
#include "win/winsync.h"

namespace win {
namespace {

class RealClock : public Clock {
 public:
  uint64_t now_ms() override {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  LocalTime local_time() override {
    timeval tv;
    gettimeofday(&tv, nullptr);
    std::tm tm{};
    localtime_r(&tv.tv_sec, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_wday, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
            static_cast<int>(tv.tv_usec / 1000)};
  }
  bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadline_ms,
                  const std::function<bool()>& pred) override {
    while (!pred()) {
      uint64_t now = now_ms();
      if (now >= deadline_ms) return false;
      // Waits are cut into slices so that a deadline far away never overflows the clock's type.
      uint64_t slice = std::min<uint64_t>(deadline_ms - now, 3600000);
      cv.wait_for(lock, std::chrono::milliseconds(slice));
    }
    return true;
  }
};

// Time moves only when a test says so; every wait in progress is woken then to look again.
class TestClock : public Clock {
 public:
  TestClock(uint64_t start, LocalTime t) : now_(start), start_(start), start_time_(t) {}

  uint64_t now_ms() override { return now_.load(); }

  LocalTime local_time() override {
    std::tm tm{};
    tm.tm_year = start_time_.year - 1900;
    tm.tm_mon = start_time_.month - 1;
    tm.tm_mday = start_time_.day;
    tm.tm_hour = start_time_.hour;
    tm.tm_min = start_time_.minute;
    tm.tm_sec = start_time_.second;
    uint64_t total_ms = static_cast<uint64_t>(start_time_.millisecond) + (now_.load() - start_);
    time_t t = timegm(&tm) + static_cast<time_t>(total_ms / 1000);
    std::tm out{};
    gmtime_r(&t, &out);
    return {out.tm_year + 1900, out.tm_mon + 1, out.tm_wday, out.tm_mday, out.tm_hour, out.tm_min,
            out.tm_sec, static_cast<int>(total_ms % 1000)};
  }

  bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadline_ms,
                  const std::function<bool()>& pred) override {
    Waiter w{lock.mutex(), &cv};
    {
      std::lock_guard<std::mutex> g(waiters_mutex_);
      waiters_.push_back(w);
    }
    bool ok;
    while (true) {
      if (pred()) {
        ok = true;
        break;
      }
      if (now_.load() >= deadline_ms) {
        ok = false;
        break;
      }
      cv.wait(lock);
    }
    std::lock_guard<std::mutex> g(waiters_mutex_);
    for (auto it = waiters_.begin(); it != waiters_.end(); ++it) {
      if (it->mutex == w.mutex && it->cv == w.cv) {
        waiters_.erase(it);
        break;
      }
    }
    return ok;
  }

  void advance(uint64_t ms) {
    now_ += ms;
    std::vector<Waiter> copy;
    {
      std::lock_guard<std::mutex> g(waiters_mutex_);
      copy = waiters_;
    }
    // Each waiter checks the time under its own mutex, so taking it here means none misses this.
    for (auto& w : copy) {
      std::lock_guard<std::mutex> g(*w.mutex);
      w.cv->notify_all();
    }
  }

 private:
  struct Waiter {
    std::mutex* mutex;
    std::condition_variable* cv;
  };
  std::atomic<uint64_t> now_;
  uint64_t start_;
  LocalTime start_time_;
  std::mutex waiters_mutex_;
  std::vector<Waiter> waiters_;
};

std::atomic<Clock*> g_clock{nullptr};
TestClock* g_test_clock = nullptr;

}  // namespace

Clock& clock() {
  Clock* c = g_clock.load();
  if (!c) {
    // Never destroyed: threads and static objects may still read the time while the process ends.
    static RealClock* real = new RealClock;
    Clock* expected = nullptr;
    g_clock.compare_exchange_strong(expected, real);
    c = g_clock.load();
  }
  return *c;
}

void use_test_clock(uint64_t start_ms, LocalTime start_time) {
  // Kept for the life of the process, each one: threads may still be waiting on a former one.
  static std::mutex* made_mutex = new std::mutex;
  static std::vector<std::unique_ptr<TestClock>>* made = new std::vector<std::unique_ptr<TestClock>>;
  std::lock_guard<std::mutex> guard(*made_mutex);
  made->push_back(std::make_unique<TestClock>(start_ms, start_time));
  g_test_clock = made->back().get();
  g_clock.store(g_test_clock);
}

void advance_clock(uint64_t ms) {
  if (g_test_clock) g_test_clock->advance(ms);
}

bool test_clock_in_use() { return g_test_clock != nullptr && g_clock.load() == g_test_clock; }

}  // namespace win

extern "C" {

DWORD GetTickCount(void) { return static_cast<DWORD>(win::clock().now_ms()); }
ULONGLONG GetTickCount64(void) { return win::clock().now_ms(); }

void GetLocalTime(LPSYSTEMTIME time) {
  win::LocalTime t = win::clock().local_time();
  time->wYear = static_cast<WORD>(t.year);
  time->wMonth = static_cast<WORD>(t.month);
  time->wDayOfWeek = static_cast<WORD>(t.day_of_week);
  time->wDay = static_cast<WORD>(t.day);
  time->wHour = static_cast<WORD>(t.hour);
  time->wMinute = static_cast<WORD>(t.minute);
  time->wSecond = static_cast<WORD>(t.second);
  time->wMilliseconds = static_cast<WORD>(t.millisecond);
}

void Sleep(DWORD milliseconds) {
  // Process-lived: a test clock that is advanced takes and notifies every waiter's mutex and
  // condition variable, also those of a sleep that has just returned.
  static std::mutex* m = new std::mutex;
  static std::condition_variable* cv = new std::condition_variable;
  std::unique_lock<std::mutex> lock(*m);
  uint64_t deadline = milliseconds == INFINITE ? UINT64_MAX : win::clock().now_ms() + milliseconds;
  win::clock().wait_until(lock, *cv, deadline, [] { return false; });
}

BOOL CloseHandle(HANDLE handle) {
  if (!win::remove_handle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > 64 || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<win::KernelObject>> objects;
  for (DWORD i = 0; i < count; ++i) {
    auto o = win::find_handle(handles[i]);
    if (!o || !o->waitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(o));
  }
  std::unique_lock<std::mutex> lock(win::wait_mutex());
  DWORD which = WAIT_TIMEOUT;
  auto ready = [&] {
    if (waitAll) {
      for (auto& o : objects)
        if (!o->signalled()) return false;
      which = WAIT_OBJECT_0;
      return true;
    }
    for (DWORD i = 0; i < count; ++i) {
      if (objects[i]->signalled()) {
        which = WAIT_OBJECT_0 + i;
        return true;
      }
    }
    return false;
  };
  uint64_t deadline =
      milliseconds == INFINITE ? UINT64_MAX : win::clock().now_ms() + static_cast<uint64_t>(milliseconds);
  if (!win::clock().wait_until(lock, win::wait_cv(), deadline, ready)) return WAIT_TIMEOUT;
  if (waitAll) {
    for (auto& o : objects) o->consume();
  } else {
    objects[which - WAIT_OBJECT_0]->consume();
  }
  return which;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

}  // extern "C"
