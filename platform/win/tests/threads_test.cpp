// Threads, events and timed waits on the process's clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "win/machine.h"
#include "windows.h"

namespace {

using namespace std::chrono_literals;

// Lets other threads reach their waits; never used to measure anything.
void settle() { std::this_thread::sleep_for(50ms); }

// Waits (10 s at most, a safety limit) until `done` holds.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(10ms);
  return done();
}

// A wait run on a thread of its own, so that the test can watch it.
class BackgroundWait {
 public:
  BackgroundWait(HANDLE handle, DWORD ms)
      : thread_([this, handle, ms] {
          result_ = WaitForSingleObject(handle, ms);
          done_ = true;
        }) {}
  ~BackgroundWait() { thread_.join(); }
  bool done() const { return done_; }
  DWORD result() const { return result_; }

 private:
  std::atomic<bool> done_{false};
  std::atomic<DWORD> result_{0};
  std::thread thread_;
};

struct Handle {
  HANDLE h;
  explicit Handle(HANDLE handle) : h(handle) {}
  ~Handle() {
    if (h) CloseHandle(h);
  }
};

TEST(TimedWait, EndsOnlyWhenTheTestClockPassesTheLimit) {
  win::use_test_clock(1000000);
  Handle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event.h);
  BackgroundWait wait(event.h, 5000);
  settle();
  win::advance_clock(4999);
  settle();
  EXPECT_FALSE(wait.done()) << "the wait ended 1 ms before its limit";
  win::advance_clock(1);
  ASSERT_TRUE(eventually([&] { return wait.done(); })) << "the wait did not end when the clock passed its limit";
  EXPECT_EQ(wait.result(), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(TimedWait, SetEventEndsItBeforeTheLimit) {
  win::use_test_clock(1000000);
  Handle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  BackgroundWait wait(event.h, 5000);
  settle();
  EXPECT_FALSE(wait.done());
  ASSERT_TRUE(SetEvent(event.h));
  ASSERT_TRUE(eventually([&] { return wait.done(); })) << "SetEvent did not wake the wait";
  EXPECT_EQ(wait.result(), WAIT_OBJECT_0);
  EXPECT_EQ(GetTickCount64(), 1000000u) << "the clock moved by itself";
}

struct EventCase {
  const char* name;
  BOOL manual_reset;
  BOOL initial;
  DWORD first_wait;
  DWORD second_wait;
};

class EventStates : public testing::TestWithParam<EventCase> {};
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

TEST_P(EventStates, InitialStateAndWhatAWaitLeaves) {
  const auto& c = GetParam();
  Handle event(CreateEventA(nullptr, c.manual_reset, c.initial, "ignored name"));
  ASSERT_TRUE(event.h);
  EXPECT_EQ(WaitForSingleObject(event.h, 0), c.first_wait) << "first wait";
  EXPECT_EQ(WaitForSingleObject(event.h, 0), c.second_wait) << "second wait";
  ASSERT_TRUE(SetEvent(event.h));
  EXPECT_EQ(WaitForSingleObject(event.h, 0), WAIT_OBJECT_0) << "after SetEvent";
  ASSERT_TRUE(SetEvent(event.h));
  ASSERT_TRUE(ResetEvent(event.h));
  EXPECT_EQ(WaitForSingleObject(event.h, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "after ResetEvent";
}

constexpr DWORD kTimeout = WAIT_TIMEOUT;
INSTANTIATE_TEST_SUITE_P(Table, EventStates,
                         testing::Values(EventCase{"ManualSignalled", TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
                                         EventCase{"AutoSignalled", FALSE, TRUE, WAIT_OBJECT_0, kTimeout},
                                         EventCase{"ManualClear", TRUE, FALSE, kTimeout, kTimeout},
                                         EventCase{"AutoClear", FALSE, FALSE, kTimeout, kTimeout}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Events, ManualResetReleasesEveryWaitAndStaysSignalled) {
  Handle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  BackgroundWait a(event.h, INFINITE), b(event.h, INFINITE);
  settle();
  ASSERT_TRUE(SetEvent(event.h));
  EXPECT_TRUE(eventually([&] { return a.done() && b.done(); })) << "a manual-reset event held a wait back";
  EXPECT_EQ(WaitForSingleObject(event.h, 0), WAIT_OBJECT_0) << "the event did not stay signalled";
}

TEST(Events, AutoResetLetsOneWaitThroughPerSignal) {
  Handle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  BackgroundWait a(event.h, INFINITE), b(event.h, INFINITE);
  settle();
  ASSERT_TRUE(SetEvent(event.h));
  ASSERT_TRUE(eventually([&] { return a.done() || b.done(); }));
  settle();
  EXPECT_NE(a.done(), b.done()) << "one signal released " << (a.done() ? "both waits" : "no wait");
  ASSERT_TRUE(SetEvent(event.h));
  EXPECT_TRUE(eventually([&] { return a.done() && b.done(); }));
  EXPECT_EQ(WaitForSingleObject(event.h, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the signal was not used up";
}

TEST(Events, CallsOnAHandleThatIsNoEventFail) {
  EXPECT_FALSE(SetEvent(reinterpret_cast<HANDLE>(0x7777)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ResetEvent(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

struct ThreadData {
  HANDLE go;
  HANDLE finished;
  std::atomic<DWORD> seen_id{0};
};

DWORD thread_routine(LPVOID parameter) {
  auto* d = static_cast<ThreadData*>(parameter);
  WaitForSingleObject(d->go, INFINITE);
  d->seen_id = GetCurrentThreadId();
  SetEvent(d->finished);
  return 7;
}

class Threads : public testing::Test {
 protected:
  Handle go{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  Handle finished{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  ThreadData data{go.h, finished.h};
};

TEST_F(Threads, RunsTheRoutineAndKeepsItsExitCode) {
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, thread_routine, &data, 0, &id);
  ASSERT_TRUE(thread) << "error " << GetLastError();
  Handle guard(thread);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "a running thread is signalled";

  ASSERT_TRUE(SetEvent(go.h));
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(data.seen_id.load(), id) << "CreateThread gave another id than the thread sees";
  EXPECT_NE(id, GetCurrentThreadId());
}

TEST_F(Threads, KeepRunningWhenTheirHandleIsClosedFirst) {
  HANDLE thread = CreateThread(nullptr, 0, thread_routine, &data, 0, nullptr);
  ASSERT_TRUE(thread);
  ASSERT_TRUE(CloseHandle(thread));
  DWORD code = 0;
  EXPECT_FALSE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  ASSERT_TRUE(SetEvent(go.h));
  // The limit is a safety net on the real clock, not a measurement.
  EXPECT_EQ(WaitForSingleObject(finished.h, 10000), WAIT_OBJECT_0) << "the thread stopped with its handle";
  EXPECT_NE(data.seen_id.load(), 0u);
}

TEST_F(Threads, RefuseToStartSuspendedOrWithoutARoutine) {
  EXPECT_EQ(CreateThread(nullptr, 0, thread_routine, &data, CREATE_SUSPENDED, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, &data, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The clock wakes every wait in progress when it is advanced; a sleep that returns meanwhile
// must not leave it anything to touch on the sleeper's stack.
TEST(TimedWait, SleepsOnManyThreadsEndWhileTheTestClockIsAdvanced) {
  win::use_test_clock(1000000);
  const int kSleepers = 8, kSleeps = 200;
  std::atomic<int> sleeping{kSleepers};
  std::atomic<bool> stop{false};
  std::vector<std::thread> sleepers;
  for (int i = 0; i < kSleepers; ++i) {
    sleepers.emplace_back([&, i] {
      for (int k = 0; k < kSleeps; ++k) Sleep(static_cast<DWORD>(1 + (i + k) % 3));
      --sleeping;
    });
  }
  std::thread advancer([&] {
    while (!stop) {
      win::advance_clock(1);
      std::this_thread::yield();
    }
  });
  const bool all_done = eventually([&] { return sleeping == 0; });
  stop = true;
  advancer.join();
  for (auto& t : sleepers) t.join();
  EXPECT_TRUE(all_done) << sleeping << " sleepers were still asleep after 10 s";
}

TEST(TickCount, WrapsAndDeadlinesReadAsSignedStayRight) {
  const uint64_t start = (uint64_t{1} << 32) - 1000;
  win::use_test_clock(start);
  const DWORD deadline = GetTickCount() + 1500;  // past the wrap
  struct Step {
    uint64_t advance;
    DWORD tick;
    int32_t remaining;
  };
  const Step steps[] = {{0, 0xFFFFFC18u, 1500}, {999, 0xFFFFFFFFu, 501}, {1, 0, 500}, {499, 499, 1},
                        {1, 500, 0},            {501, 1001, -501}};
  uint64_t total = 0;
  for (const auto& s : steps) {
    win::advance_clock(s.advance);
    total += s.advance;
    EXPECT_EQ(GetTickCount(), s.tick) << "after " << total << " ms";
    EXPECT_EQ(static_cast<int32_t>(deadline - GetTickCount()), s.remaining) << "after " << total << " ms";
    EXPECT_EQ(GetTickCount64(), start + total) << "the 64-bit count wrapped";
  }
}

TEST(LocalTime, MovesWithTheTestClockAcrossMidnight) {
  win::use_test_clock(5000, {2026, 12, 4, 31, 23, 59, 59, 900});
  struct Step {
    uint64_t advance;
    SYSTEMTIME expected;
  };
  const Step steps[] = {{0, {2026, 12, 4, 31, 23, 59, 59, 900}},
                        {99, {2026, 12, 4, 31, 23, 59, 59, 999}},
                        {1, {2027, 1, 5, 1, 0, 0, 0, 0}},
                        {3723456, {2027, 1, 5, 1, 1, 2, 3, 456}}};
  for (const auto& s : steps) {
    win::advance_clock(s.advance);
    SYSTEMTIME t{};
    GetLocalTime(&t);
    const SYSTEMTIME& e = s.expected;
    EXPECT_TRUE(t.wYear == e.wYear && t.wMonth == e.wMonth && t.wDayOfWeek == e.wDayOfWeek && t.wDay == e.wDay &&
                t.wHour == e.wHour && t.wMinute == e.wMinute && t.wSecond == e.wSecond &&
                t.wMilliseconds == e.wMilliseconds)
        << "got " << t.wYear << "-" << t.wMonth << "-" << t.wDay << " (day " << t.wDayOfWeek << ") " << t.wHour
        << ":" << t.wMinute << ":" << t.wSecond << "." << t.wMilliseconds << ", expected " << e.wYear << "-"
        << e.wMonth << "-" << e.wDay << " (day " << e.wDayOfWeek << ") " << e.wHour << ":" << e.wMinute << ":"
        << e.wSecond << "." << e.wMilliseconds;
  }
}

}  // namespace
