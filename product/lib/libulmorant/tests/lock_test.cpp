#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "nt/nt.h"

namespace {

// A flag that one thread raises and another waits for.
class Flag {
 public:
  void raise() {
    std::lock_guard lk(m_);
    up_ = true;
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock lk(m_);
    cv_.wait(lk, [&] { return up_; });
  }
  bool is_up() {
    std::lock_guard lk(m_);
    return up_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool up_ = false;
};

TEST(ProcessLock, OwnerReentersAndOtherThreadWaitsForLastLeave) {
  nt_enter_critical_section();
  nt_enter_critical_section();
  EXPECT_EQ(nt_critical_section_depth(), 2) << "the holder may enter again";

  Flag trying, acquired, release;
  int other_depth = -1;
  std::thread other([&] {
    EXPECT_EQ(nt_critical_section_depth(), 0);
    trying.raise();
    nt_enter_critical_section();
    other_depth = nt_critical_section_depth();
    acquired.raise();
    release.wait();
    nt_leave_critical_section();
  });
  trying.wait();
  nt_leave_critical_section();
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();
  EXPECT_FALSE(acquired.is_up()) << "entered while the owner still held the lock once";
  EXPECT_EQ(nt_critical_section_depth(), 1);
  nt_leave_critical_section();
  EXPECT_EQ(nt_critical_section_depth(), 0);
  acquired.wait();
  EXPECT_EQ(other_depth, 1);
  release.raise();
  other.join();
}

TEST(ProcessLock, LeaveWithoutEnterIsIgnored) {
  nt_leave_critical_section();
  EXPECT_EQ(nt_critical_section_depth(), 0);
  nt_enter_critical_section();
  std::atomic<bool> got{false};
  std::thread other([&] {
    nt_leave_critical_section();  // not the holder: must not release the main thread's hold
    got = true;
  });
  other.join();
  EXPECT_TRUE(got);
  EXPECT_EQ(nt_critical_section_depth(), 1);
  nt_leave_critical_section();
}

}  // namespace
