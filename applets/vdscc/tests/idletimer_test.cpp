#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "CmdRunner.h"
#include "IdleTimer.h"
#include "nt/nt.h"
#include "scc_fixture.h"
#include "vob/objects.h"
#include "win/machine.h"

namespace scc_test {
namespace {

const int kInterval = 360000;

std::atomic<int> g_Fired{0};
std::atomic<uint64_t> g_FiredAt{0};
std::atomic<int> g_DepthInCallback{-1};
CIdleTimer* g_StopFromCallback = nullptr;

void Count() {
  g_DepthInCallback = nt_critical_section_depth();
  g_FiredAt = GetTickCount64();
  ++g_Fired;
  if (g_StopFromCallback) g_StopFromCallback->Stop();
}

// Lets a thread that has begun a wait get into it: the test clock only wakes waits in progress.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// A timer on the test clock, stopped at the end of the test.
class IdleTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t0 = StartTick();
    win::use_test_clock(t0);
  }
  void TearDown() override { timer.Stop(); }

  virtual uint64_t StartTick() const { return 1000000000; }
  void Use() { CIdleTimerUse use(&timer); }
  // Waits until the timer threads have begun `waits` waits, and lets the last one get into it.
  void ReachWait(int waits) {
    ASSERT_TRUE(Eventually([&] { return timer.Waits() >= waits; }))
        << "the timer thread did not begin wait " << waits << " (begun: " << timer.Waits() << ")";
    Settle();
    EXPECT_EQ(timer.Waits(), waits) << "the thread woke up before the clock reached its time";
  }
  // Moves the test clock to t0 + ms.
  void At(uint64_t ms) {
    ASSERT_GE(t0 + ms, GetTickCount64());
    win::advance_clock(t0 + ms - GetTickCount64());
  }
  void ExpectFiredAt(uint64_t ms) {
    ASSERT_TRUE(Eventually([] { return g_Fired > 0; })) << "no callback by t0 + " << ms << " ms";
    EXPECT_EQ(g_Fired, 1);
    EXPECT_EQ(g_FiredAt - t0, ms) << "fired at the wrong time";
    EXPECT_EQ(g_DepthInCallback, 1) << "the callback ran without the process lock";
    EXPECT_TRUE(Eventually([&] { return !timer.IsRunning(); })) << "the thread went on after the callback";
  }
  void ExpectNotFired(const char* when) {
    Settle();
    EXPECT_EQ(g_Fired, 0) << "the callback ran " << when;
  }

  CIdleTimer timer{&Count, kInterval};
  uint64_t t0 = 0;
};

TEST_F(IdleTimerTest, ClosesOnceTheIdleTimeHasPassedAfterTheLastUse) {
  Use();
  EXPECT_TRUE(timer.IsRunning()) << "the end of a use starts the thread";
  ReachWait(1);
  At(kInterval - 1);
  ExpectNotFired("before the idle time had passed");
  At(kInterval);
  ExpectFiredAt(kInterval);
}

TEST_F(IdleTimerTest, AUseRunningAtTheWakeUpPostponesItAFullInterval) {
  Use();
  ReachWait(1);
  {
    CIdleTimerUse running(&timer);
    At(kInterval);
    ReachWait(2);
    ExpectNotFired("while a use was running");
    At(500000);
  }
  // Deadline t0 + 860 s; the next look comes a full interval after the last one.
  At(2 * kInterval - 1);
  Settle();
  EXPECT_EQ(timer.Waits(), 2) << "the thread looked again before a full interval";
  At(2 * kInterval);
  ReachWait(3);
  ExpectNotFired("before the deadline set by the last use");
  At(860000 - 1);
  ExpectNotFired("1 ms before the deadline");
  At(860000);
  ExpectFiredAt(860000);
}

// The second start lies 400 s before the 32-bit tick count wraps: the deadline (t0 + 460 s)
// lies past the wrap and the first wake-up before it.
class TwoUses : public IdleTimerTest, public ::testing::WithParamInterface<uint64_t> {
 protected:
  uint64_t StartTick() const override { return GetParam(); }
};

TEST_P(TwoUses, EndingAtTAndTPlus100sFireAtTPlus460s) {
  Use();
  ReachWait(1);
  At(100000);
  Use();
  At(kInterval);
  ReachWait(2);
  ExpectNotFired("at the first wake-up, 100 s before the deadline");
  At(460000 - 1);
  ExpectNotFired("1 ms before the deadline");
  At(460000);
  ExpectFiredAt(460000);
}

INSTANTIATE_TEST_SUITE_P(Clock, TwoUses, ::testing::Values(uint64_t{1000000000}, (uint64_t{1} << 32) - 400000),
                         [](const ::testing::TestParamInfo<uint64_t>& info) {
                           return std::string(info.param < (uint64_t{1} << 31) ? "Ordinary" : "TickCountWraps");
                         });

TEST_F(IdleTimerTest, StopWithoutAThreadDisablesAtOnceAndLaterUsesAreIgnored) {
  timer.Stop();
  EXPECT_FALSE(timer.IsEnabled());
  Use();
  EXPECT_FALSE(timer.IsRunning()) << "a stopped timer started a thread";
  At(10 * kInterval);
  ExpectNotFired("after the timer was stopped");
  EXPECT_EQ(timer.Waits(), 0);
}

TEST_F(IdleTimerTest, StopEndsAWaitingThreadWithoutTheCallback) {
  Use();
  ReachWait(1);
  MustReturn("Stop with a waiting thread", [&] { timer.Stop(); });
  EXPECT_FALSE(timer.IsRunning());
  EXPECT_FALSE(timer.IsEnabled());
  Use();
  EXPECT_FALSE(timer.IsRunning()) << "a use after Stop started a thread";
  At(10 * kInterval);
  ExpectNotFired("after Stop");
}

struct HeldCase {
  const char* name;
  bool threadWaitsForTheLock;
};
void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class StopUnderTheLock : public IdleTimerTest, public ::testing::WithParamInterface<HeldCase> {};

// An IDE callback can re-enter the provider, so the last uninitialise may hold the lock twice.
TEST_P(StopUnderTheLock, ReturnsAndHoldsTheLockAsBefore) {
  Use();
  ReachWait(1);
  MustReturn("Stop with the lock held twice", [&] {
    nt_enter_critical_section();
    nt_enter_critical_section();
    if (GetParam().threadWaitsForTheLock) {
      At(kInterval);
      Settle();
    }
    timer.Stop();
    EXPECT_EQ(nt_critical_section_depth(), 2) << "Stop did not give the lock back as it found it";
    nt_leave_critical_section();
    nt_leave_critical_section();
  });
  EXPECT_FALSE(timer.IsRunning());
  EXPECT_EQ(g_Fired, 0) << "the thread closed the handles although a stop was requested";
}

INSTANTIATE_TEST_SUITE_P(Cases, StopUnderTheLock,
                         ::testing::Values(HeldCase{"ThreadWaitingOnItsEvent", false},
                                           HeldCase{"ThreadWaitingForTheLock", true}),
                         [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

TEST_F(IdleTimerTest, StopFromTheCallbackDoesNotWaitForItself) {
  g_StopFromCallback = &timer;
  Use();
  ReachWait(1);
  At(kInterval);
  ExpectFiredAt(kInterval);
  EXPECT_FALSE(timer.IsEnabled());
}

TEST_F(IdleTimerTest, EnableMakesAStoppedTimerWorkAgain) {
  timer.Stop();
  timer.Enable();
  EXPECT_TRUE(timer.IsEnabled());
  At(1000);
  Use();
  ReachWait(1);
  At(1000 + kInterval);
  ExpectFiredAt(1000 + kInterval);
}

// A stop and a new start may fall inside a use (a file-node call on another thread): the count
// must come out right, or the handles would never close, or close under a running use.
TEST_F(IdleTimerTest, AUseThatBeganBeforeAStopDoesNotHoldTheTimerUp) {
  {
    CIdleTimerUse spanning(&timer);
    timer.Stop();
  }
  timer.Enable();
  EXPECT_EQ(timer.Uses(), 0);
  Use();
  ReachWait(1);
  At(kInterval);
  ExpectFiredAt(kInterval);
}

TEST_F(IdleTimerTest, AUseThatBeganWhileStoppedStillCounts) {
  timer.Stop();
  {
    CIdleTimerUse spanning(&timer);
    timer.Enable();
  }
  EXPECT_EQ(timer.Uses(), 0);
  ReachWait(1);
  CIdleTimerUse running(&timer);
  At(kInterval);
  ReachWait(2);
  ExpectNotFired("while a use was running");
}

// ---- The provider's own timer. ----

class ProviderTimer : public SccInstallation {
 protected:
  void TearDown() override { g_IdleTimer.Stop(); }
};

TEST_F(ProviderTimer, ClosesTheRepositoryHandlesAfterSixIdleMinutes) {
  win::use_test_clock(5000000);
  ASSERT_NE(ulmoravob::open_repository(vob), 0u);
  { CIdleTimerUse use(&g_IdleTimer); }
  ASSERT_TRUE(Eventually([] { return g_IdleTimer.Waits() == 1; }));
  Settle();
  win::advance_clock(kInterval - 1);
  Settle();
  EXPECT_EQ(ulmoravob::handle_counts().open, 1u) << "closed before the idle time had passed";
  win::advance_clock(1);
  EXPECT_TRUE(Eventually([] { return ulmoravob::handle_counts().open == 0; }))
      << "the repository handle stayed open after six idle minutes";
}

TEST_F(ProviderTimer, ANewEngineSessionEnablesTheTimerAgain) {
  win::use_test_clock(5000000);
  g_IdleTimer.Stop();
  ASSERT_FALSE(g_IdleTimer.IsEnabled());
  StartEngineSession();
  EXPECT_TRUE(g_IdleTimer.IsEnabled());
  EXPECT_TRUE(g_IdleTimer.IsRunning()) << "the session's start counts a use";
  EndEngineSession();
}

}  // namespace
}  // namespace scc_test
