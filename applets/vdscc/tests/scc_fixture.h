// Shared by the provider's machinery tests: an installation with a repository "src" (dir\a.c,
// dir\b.c) seen through the dynamic view "dev", and a guard against calls that never return.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "vdstore/installation.h"
#include "vdstore/store.h"

namespace scc_test {

inline const char* kViewVob = "M:\\dev\\src";
inline const char* kViewDir = "M:\\dev\\src\\dir";
inline const char* kViewFileA = "M:\\dev\\src\\dir\\a.c";

class SccInstallation : public ::testing::Test {
 protected:
  void SetUp() override {
    vdstore::Result<vdstore::Installation> inst = vdstore::Installation::create();
    ASSERT_TRUE(inst.ok()) << inst.message();
    vdstore::Result<vdstore::Store> s = vdstore::Store::open(inst->home());
    ASSERT_TRUE(s.ok()) << s.message();
    store.emplace(*s);
    vdstore::Result<vdstore::VobInfo> v = store->make_vob("src");
    ASSERT_TRUE(v.ok()) << v.message();
    vob = *v;
    vdstore::Result<vdstore::ViewInfo> view = store->make_view("dev");
    ASSERT_TRUE(view.ok()) << view.message();
    vdstore::Status added = store->add_files("src", {{"dir\\a.c", "alpha\n"}, {"dir\\b.c", "beta\n"}}, "first");
    ASSERT_TRUE(added.ok()) << added.message();
  }

  std::optional<vdstore::Store> store;
  vdstore::VobInfo vob;
};

// Polls the condition for up to ten seconds of real time.
inline bool Eventually(const std::function<bool()>& condition) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs the call on another thread and waits up to thirty seconds of real time for it. A call
// that does not return ends the test process at once: its thread is stuck and holds locks.
inline void MustReturn(const char* what, const std::function<void()>& call) {
  std::packaged_task<void()> task(call);
  std::future<void> done = task.get_future();
  std::thread thread(std::move(task));
  if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    std::fprintf(stderr, "FAILED: %s did not return within 30 s (deadlock)\n", what);
    std::fflush(stderr);
    std::_Exit(1);
  }
  thread.join();
  done.get();
}

}  // namespace scc_test
