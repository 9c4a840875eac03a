// Shared by the store's tests: an installation with a repository "src", a dynamic view "dev" and
// a snapshot view "dev_sv" in C:\snap\dev_sv.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <optional>
#include <string>
#include <vector>

#include "../src/journal.h"
#include "testsupport/machine_root.h"
#include "testsupport/programs.h"
#include "vdstore/installation.h"
#include "vdstore/store.h"
#include "win/machine.h"
#include "win/winfile.h"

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

using testsupport::wait_program;
inline pid_t start_program(const std::string& name, const std::vector<std::string>& args) {
  return testsupport::start_build_program(name, args);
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

  // The host path of the journal of repository "src".
  std::string journal() {
    return win::to_host_path(store->home()) + "/var/store/vobs/" + store->find_vob("src")->uuid + "/journal";
  }

  std::optional<vdstore::Store> store;
};

// Where the whole frames of a journal's `bytes` end (0: no journal): its free end follows.
inline size_t frames_end(const std::string& bytes) {
  uint64_t epoch = 0;
  size_t start = 0;
  if (!vdstore::journal::read_header("journal", bytes, epoch, start)) return 0;
  vdstore::Status error;
  return vdstore::journal::scan(bytes, start, [](std::string_view, size_t) { return vdstore::Status(); }, error);
}

}  // namespace vdstore_test
