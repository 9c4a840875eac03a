// Shared by the engine's tests: an installation with a repository "src" (dir\a.c, dir\b.c), a
// dynamic view "dev" and a snapshot view "dev_sv" in C:\snap\dev_sv; and two ways to run a
// subcommand: cmdsyn_execv in this process, and vandtool in a child process.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cmdsyn/cmdsyn.h"
#include "ks/imsg.h"
#include "ks/stg.h"
#include "testsupport/imsg_capture.h"
#include "testsupport/machine_root.h"
#include "testsupport/programs.h"
#include "vdstore/installation.h"
#include "vdstore/store.h"
#include "win/machine.h"
#include "win/winfile.h"

namespace cmdsyn_test {

inline const char* kDir = "M:\\dev\\src\\dir";
inline const char* kFileA = "M:\\dev\\src\\dir\\a.c";
inline const char* kFileB = "M:\\dev\\src\\dir\\b.c";
inline const char* kSnapRoot = "C:\\snap\\dev_sv";

struct Outcome {
  int rc = -1;
  std::string out;
  std::string err;
};

inline std::ostream& operator<<(std::ostream& os, const Outcome& r) {
  return os << "rc " << r.rc << "\n--- out ---\n" << r.out << "--- err ---\n" << r.err;
}


inline Outcome run_engine(const std::vector<std::string>& args) {
  std::vector<std::string> words{""};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  stg_area* area = stg_create_area(2048);
  Outcome r;
  {
    testsupport::ImsgCapture c;
    r.rc = cmdsyn_execv(static_cast<int>(words.size()), argv.data(), area);
    r.out = c.normal;
    r.err = c.error;
  }
  stg_delete_area(&area);
  return r;
}

// A program of the build, with this test's environment (its machine root included); standard
// output and error are collected.
inline Outcome run_program(const std::string& name, const std::vector<std::string>& args,
                           const std::string& host_cwd = {}) {
  testsupport::ProgramResult r = testsupport::run_build_program(name, args, host_cwd);
  return Outcome{r.code, r.out, r.err};
}

inline Outcome run_tool(const std::vector<std::string>& args, const std::string& host_cwd = {}) {
  return run_program("vandtool", args, host_cwd);
}

inline std::string read_win(const std::string& path) {
  std::string content;
  if (!win::read_file(path.c_str(), content)) return "<unreadable>";
  return content;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vdstore::Result<vdstore::Installation> inst = vdstore::Installation::create();
    ASSERT_TRUE(inst.ok()) << inst.message();
    home = inst->home();
    vdstore::Result<vdstore::Store> s = vdstore::Store::open(home);
    ASSERT_TRUE(s.ok()) << s.message();
    store.emplace(*s);
    ASSERT_TRUE(store->make_vob("src").ok());
    ASSERT_TRUE(store->make_view("dev").ok());
    vdstore::Status added = store->add_files("src", {{"dir\\a.c", "alpha\n"}, {"dir\\b.c", "beta\n"}}, "first");
    ASSERT_TRUE(added.ok()) << added.message();
    vdstore::MakeViewOptions snap;
    snap.kind = vdstore::ViewKind::Snapshot;
    snap.root = kSnapRoot;
    vdstore::Result<vdstore::ViewInfo> v = store->make_view("dev_sv", snap);
    ASSERT_TRUE(v.ok()) << v.message();
  }

  vdstore::PathInfo describe(const std::string& path) {
    vdstore::Result<vdstore::PathInfo> r = store->describe(path);
    EXPECT_TRUE(r.ok()) << path << ": " << r.message();
    return r.ok() ? *r : vdstore::PathInfo{};
  }

  std::string home;
  std::optional<vdstore::Store> store;
};

}  // namespace cmdsyn_test
