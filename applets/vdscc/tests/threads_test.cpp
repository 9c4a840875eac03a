// The provider driven from several threads at once, as an IDE with threads of its own may call
// it: initialise and uninitialise, the idle-close timer's stop and new start, element operations
// outside an operation, and the listing text of shared nodes. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../../product/lib/libulmoracmd/tests/fixture.h"
#include "CmdRunner.h"
#include "FileNode.h"
#include "IdleTimer.h"
#include "ProcessLock.h"
#include "VDSccSrvr.h"
#include "scc_fixture.h"

namespace {

const char kFile[] = "M:\\dev\\src\\dir\\a.c";
const char kCheckedOut[] = "M:\\dev\\src\\dir\\b.c";

SCCRTN InitializeServer(CVDSccSrvr& server) {
  char name[40], label[40];
  LONG caps = 0, coLen = 0, len = 0;
  return server.Initialize(nullptr, "Test IDE", name, &caps, label, &coLen, &len);
}

bool RunnerExists() {
  CProcessLock lock;
  return g_CmdRunner != nullptr;
}

// Runs `work(i)` on `count` threads, all released at once.
void OnThreads(int count, const std::function<void(int)>& work) {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      work(i);
    });
  }
  go = true;
  for (auto& t : threads) t.join();
}

class ProviderThreads : public statelibs_test::PathsTest {
 protected:
  void TearDown() override { g_IdleTimer.Stop(); }
};

// One thread's first Initialize and another's last Uninitialize meet: the server that comes out
// initialised always has the engine session (its command runner) to work with.
TEST_F(ProviderThreads, InitializeAndUninitializeOnTwoThreadsLeaveEveryServerWithASession) {
  std::atomic<int> without_runner{0}, failed{0};
  OnThreads(2, [&](int) {
    for (int i = 0; i < 60; ++i) {
      CVDSccSrvr server;
      if (InitializeServer(server) != SCC_OK) ++failed;
      if (!RunnerExists()) ++without_runner;
      if (server.Uninitialize() != SCC_OK) ++failed;
    }
  });
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(without_runner.load(), 0) << "a server was initialised while another thread ended the session";
  EXPECT_EQ(g_SrvrInitCount, 0);
  EXPECT_FALSE(RunnerExists()) << "the session outlived the last server";
  EXPECT_TRUE(scc_test::Eventually([] { return g_IdleTimer.LiveThreads() == 0; }))
      << g_IdleTimer.LiveThreads() << " timer threads outlived the last Uninitialize";
}

// Element operations called outside a provider operation (a server between its general
// operations) while another thread's last Uninitialize deletes the runner they use.
TEST_F(ProviderThreads, ElementOperationsOutsideAnOperationMeetTheEndOfTheSession) {
  std::atomic<bool> stop{false};
  std::atomic<int> failed{0};
  std::thread sessions([&] {
    while (!stop) {
      CVDSccSrvr server;
      if (InitializeServer(server) != SCC_OK || server.Uninitialize() != SCC_OK) ++failed;
    }
  });
  OnThreads(2, [&](int t) {
    CVDFnode node(t == 0 ? kFile : "C:\\elsewhere\\x.txt");
    for (int i = 0; i < 40; ++i) {
      node.Update();
      node.RemoveName(nullptr);
      CVDFnode target("C:\\elsewhere\\moved.txt");
      node.Move(target);
    }
  });
  stop = true;
  sessions.join();
  EXPECT_EQ(failed.load(), 0);
  CVDFnode node(kFile);
  EXPECT_TRUE(node.IsControlled()) << "a remove or move outside a view reached the element";
}

// Callers copy the listing text while the lock they called it under is still held; other
// handles of the same path invalidate and read it again meanwhile.
TEST_F(ProviderThreads, TheListingTextIsCopiedUnderTheLockWhileOtherHandlesInvalidateIt) {
  std::string expected;
  {
    CVDFnode node(kCheckedOut);
    expected = node.GetListingText(nullptr);
  }
  ASSERT_NE(expected.find("CHECKEDOUT"), std::string::npos) << expected;
  std::atomic<int> wrong{0};
  OnThreads(4, [&](int t) {
    CVDFnode node(kCheckedOut);
    for (int i = 0; i < 50; ++i) {
      if (t % 2 == 0) {
        node.Invalidate();
        continue;
      }
      std::string copy;
      {
        CProcessLock lock;
        int length = 0;
        const char* text = node.GetListingText(&length);
        copy.assign(text, static_cast<size_t>(length));
      }
      if (copy != expected) ++wrong;
    }
  });
  EXPECT_EQ(wrong.load(), 0) << "a copy made under the lock was not the listing line";
}

// ---- The idle-close timer ----

int g_Closes = 0;  // changed under the process lock only
void CountClose() { ++g_Closes; }

// Stops, new starts and uses from several threads, as the last Uninitialize, a new first
// Initialize and file-node calls outside an operation make them: after the last stop no timer
// thread is left, and none spins.
TEST(IdleTimerThreads, StopEnableAndUsesOnSeveralThreadsLeaveNoThreadBehind) {
  auto timer = std::make_unique<CIdleTimer>(&CountClose, 360000);
  OnThreads(4, [&](int t) {
    for (int i = 0; i < 150; ++i) {
      switch ((t + i) % 3) {
        case 0:
          timer->Stop();
          break;
        case 1:
          timer->Enable();
          [[fallthrough]];
        default: {
          CIdleTimerUse use(timer.get());
        }
      }
    }
  });
  timer->Stop();
  ASSERT_TRUE(scc_test::Eventually([&] { return timer->LiveThreads() == 0; }))
      << timer->LiveThreads() << " timer threads outlived the last Stop";
  const int waits = timer->Waits();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(timer->Waits(), waits) << "a timer thread went on waiting after the last Stop";
  EXPECT_FALSE(timer->IsRunning());
  EXPECT_EQ(timer->Uses(), 0);
  {
    CProcessLock lock;
    EXPECT_EQ(g_Closes, 0) << "the callback ran although no idle time passed";
  }
}

}  // namespace
