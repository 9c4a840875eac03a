// Shared by the store's tests: an installation with a repository "src", a dynamic view "dev" and
// a snapshot view "dev_sv" in C:\snap\dev_sv.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <optional>
#include <string>
#include <vector>

#include "testsupport/machine_root.h"
#include "vdstore/installation.h"
#include "vdstore/store.h"
#include "win/machine.h"
#include "win/winfile.h"

extern char** environ;

#define EXPECT_OK(expr)                                   \
  do {                                                    \
    const auto& r_ = (expr);                              \
    EXPECT_TRUE(r_.ok()) << #expr << ": " << r_.message(); \
  } while (0)
#define ASSERT_OK(expr)                                   \
  do {                                                    \
    const auto& r_ = (expr);                              \
    ASSERT_TRUE(r_.ok()) << #expr << ": " << r_.message(); \
  } while (0)

namespace vdstore_test {

inline const char* kDevFile = "M:\\dev\\src\\dir\\a.c";
inline const char* kSnapRoot = "C:\\snap\\dev_sv";
inline const char* kSnapFile = "C:\\snap\\dev_sv\\src\\dir\\a.c";

inline std::string read_win(const std::string& path) {
  std::string content;
  if (!win::read_file(path.c_str(), content)) return "<unreadable>";
  return content;
}

// Starts a program of the build with the test's environment (its machine root included).
inline pid_t start_program(const std::string& name, const std::vector<std::string>& args) {
  std::string path = testsupport::build_bin_dir() + "/" + name;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// The exit code, or 128 + the signal that ended it, or -1.
inline int wait_program(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

inline int run_program(const std::string& name, const std::vector<std::string>& args) {
  return wait_program(start_program(name, args));
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vdstore::Result<vdstore::Installation> inst = vdstore::Installation::create();
    ASSERT_OK(inst);
    vdstore::Result<vdstore::Store> s = vdstore::Store::open(inst->home());
    ASSERT_OK(s);
    store.emplace(*s);
    ASSERT_OK(store->make_vob("src"));
    ASSERT_OK(store->make_view("dev"));
    ASSERT_OK(store->add_files("src", {{"dir\\a.c", "alpha\n"}, {"dir\\b.c", "beta\n"}}, "first"));
    vdstore::MakeViewOptions snap;
    snap.kind = vdstore::ViewKind::Snapshot;
    snap.root = kSnapRoot;
    ASSERT_OK(store->make_view("dev_sv", snap));
  }

  vdstore::PathInfo describe(const std::string& path) {
    vdstore::Result<vdstore::PathInfo> r = store->describe(path);
    EXPECT_TRUE(r.ok()) << path << ": " << r.message();
    return r.ok() ? *r : vdstore::PathInfo{};
  }

  // Check out, write, check in.
  vdstore::Status change(const std::string& path, const std::string& content, vdstore::CheckinOptions in = {}) {
    vdstore::Status s = store->checkout(path, {});
    if (!s) return s;
    if (!win::write_file(path.c_str(), content)) return vdstore::Status::failure(vdstore::ErrorKind::Io, "write failed");
    return store->checkin(path, in);
  }

  std::optional<vdstore::Store> store;
};

}  // namespace vdstore_test
