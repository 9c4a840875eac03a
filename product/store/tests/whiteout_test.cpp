// Names whited out of a view: gone from its folder and from every question about it, for every
// process, whatever rewrites the folder, until the white-out is undone.
#include <unistd.h>

#include <thread>

#include "store_fixture.h"
#include "win/winfile.h"

namespace vdstore_test {
namespace {

using vdstore::ErrorKind;

bool on_disk(const std::string& path) { return ::access(win::to_host_path(path).c_str(), F_OK) == 0; }

class WhiteOutTest : public StoreTest {
 public:
  using StoreTest::store;
  std::string loaded_list(const std::string& view) {
    return win::to_host_path(store->home()) + "/var/store/views/" + store->find_view(view)->uuid + ".loaded";
  }

 protected:
  // The name is hidden: not in the folder, not found by an operation, described as whited out.
  void expect_hidden(const std::string& path, const std::string& when) {
    EXPECT_FALSE(on_disk(path)) << path << " came back " << when;
    vdstore::PathInfo info = describe(path);
    EXPECT_TRUE(info.whited_out) << path << " " << when;
    EXPECT_FALSE(info.exists) << path << " " << when;
    vdstore::Result<vdstore::History> h = store->history(path);
    EXPECT_EQ(h.kind(), ErrorKind::NotFound) << path << " is still found " << when;
    EXPECT_EQ(store->checkout(path).kind(), ErrorKind::NotFound) << path << " " << when;
  }
};

struct Rewrite {
  const char* name;
  const char* hidden;  // the path whited out
  const char* other;   // the same element in the other view, where the new version is made
  // What rewrites or repairs the hidden path's view after the new version.
  void (*after)(WhiteOutTest&, const std::string& view);
};

void PrintTo(const Rewrite& r, std::ostream* os) { *os << r.name; }

class WhiteOutRewrites : public WhiteOutTest, public ::testing::WithParamInterface<Rewrite> {};

TEST_P(WhiteOutRewrites, KeepTheNameHiddenAndUndoingBringsBackTheLatestVersion) {
  const Rewrite& c = GetParam();
  const std::string view = std::string(c.hidden).rfind("M:", 0) == 0 ? "dev" : "dev_sv";
  ASSERT_OK(store->white_out(c.hidden));
  expect_hidden(c.hidden, "after the white-out");
  EXPECT_OK(store->white_out(c.hidden));  // twice: nothing more
  ASSERT_OK(change(c.other, "gamma\n"));
  c.after(*this, view);
  expect_hidden(c.hidden, std::string("after ") + c.name);
  EXPECT_TRUE(on_disk(std::string(c.hidden).replace(std::string(c.hidden).size() - 3, 3, "b.c")))
      << "the siblings stay";
  EXPECT_EQ(store->find_view(view)->whiteouts, (std::vector<std::string>{"src\\dir\\a.c"}));

  ASSERT_OK(store->unwhite_out(c.hidden));
  EXPECT_EQ(read_win(c.hidden), "gamma\n");
  vdstore::PathInfo info = describe(c.hidden);
  EXPECT_FALSE(info.whited_out);
  EXPECT_TRUE(info.element);
  EXPECT_EQ(info.version.number, 2);
  EXPECT_EQ(store->unwhite_out(c.hidden).kind(), ErrorKind::NotFound) << "undone twice";
  EXPECT_TRUE(store->find_view(view)->whiteouts.empty());
}

void nothing(WhiteOutTest&, const std::string&) {}
void update_view(WhiteOutTest& t, const std::string& view) {
  ASSERT_OK(t.store->update(t.store->find_view(view)->root));
}
void lose_loaded_list(WhiteOutTest& t, const std::string& view) {
  ASSERT_EQ(::unlink(t.loaded_list(view).c_str()), 0);
  ASSERT_OK(t.store->update(t.store->find_view(view)->root));
}

INSTANTIATE_TEST_SUITE_P(
    Views, WhiteOutRewrites,
    ::testing::Values(Rewrite{"DynamicRewrite", kDevFile, kSnapFile, nothing},
                      Rewrite{"DynamicRepair", kDevFile, kSnapFile, update_view},
                      Rewrite{"DynamicRebuild", kDevFile, kSnapFile, lose_loaded_list},
                      Rewrite{"SnapshotUpdate", kSnapFile, kDevFile, update_view},
                      Rewrite{"SnapshotRebuild", kSnapFile, kDevFile, lose_loaded_list}),
    [](const ::testing::TestParamInfo<Rewrite>& i) { return std::string(i.param.name); });

TEST_F(WhiteOutTest, WhatCannotBeWhitedOutOrUndoneIsRefusedAndChangesNothing) {
  ASSERT_TRUE(win::write_file("M:\\dev\\src\\dir\\private.txt", "mine"));
  ASSERT_OK(store->checkout("M:\\dev\\src\\dir\\b.c"));
  struct Case {
    const char* path;
    bool undo;
    ErrorKind kind;
  } cases[] = {
      {"M:\\dev", false, ErrorKind::NotElement},
      {"M:\\dev\\src", false, ErrorKind::NotElement},
      {"M:\\dev\\src\\dir\\private.txt", false, ErrorKind::NotElement},
      {"M:\\dev\\src\\dir\\missing.c", false, ErrorKind::NotElement},
      {"M:\\dev\\src\\dir\\b.c", false, ErrorKind::Invalid},  // checked out: its edits stay
      {"M:\\dev\\src\\dir", false, ErrorKind::Invalid},       // holds that check-out
      {"M:\\dev\\src\\..\\..\\outside", false, ErrorKind::NotInView},
      {"C:\\elsewhere\\a.c", false, ErrorKind::NotInView},
      {"M:\\dev\\src\\dir\\a.c", true, ErrorKind::NotFound},  // never whited out
      {"M:\\dev\\src\\dir\\missing.c", true, ErrorKind::NotFound},
  };
  for (const Case& c : cases) {
    vdstore::Status s = c.undo ? store->unwhite_out(c.path) : store->white_out(c.path);
    EXPECT_EQ(s.kind(), c.kind) << c.path << (c.undo ? " (undo)" : "") << ": " << s.message();
  }
  EXPECT_TRUE(store->find_view("dev")->whiteouts.empty());
  EXPECT_EQ(read_win("M:\\dev\\src\\dir\\private.txt"), "mine");
  EXPECT_TRUE(on_disk(kDevFile));
}

TEST_F(WhiteOutTest, AWhitedOutFolderHidesEverythingBelowIt) {
  ASSERT_OK(store->white_out("m:\\DEV\\SRC\\DIR"));
  EXPECT_EQ(store->find_view("dev")->whiteouts, (std::vector<std::string>{"src\\dir"})) << "kept as the store spells it";
  expect_hidden(kDevFile, "below a whited-out folder");
  EXPECT_FALSE(on_disk("M:\\dev\\src\\dir"));
  EXPECT_EQ(store->white_out(kDevFile).kind(), ErrorKind::NotFound);
  EXPECT_EQ(store->unwhite_out(kDevFile).kind(), ErrorKind::NotFound) << "only the folder itself is whited out";
  ASSERT_OK(store->unwhite_out("M:\\dev\\src\\dir"));
  EXPECT_EQ(read_win(kDevFile), "alpha\n");
  EXPECT_EQ(read_win("M:\\dev\\src\\dir\\b.c"), "beta\n");
}

TEST_F(WhiteOutTest, ACopyChangedByHandStaysAsAViewPrivateFile) {
  ASSERT_EQ(SetFileAttributesA(kSnapFile, FILE_ATTRIBUTE_NORMAL), TRUE);
  ASSERT_TRUE(win::write_file(kSnapFile, "hijacked"));
  ASSERT_OK(store->white_out(kSnapFile));
  EXPECT_EQ(read_win(kSnapFile), "hijacked");
  EXPECT_TRUE(describe(kSnapFile).whited_out);
}

TEST_F(WhiteOutTest, OneProcessHidesAnotherChecksInAThirdBringsBackTheLatestVersion) {
  ASSERT_EQ(run_program("vdstore_worker", {"whiteout", kDevFile}), 0);
  EXPECT_FALSE(on_disk(kDevFile));
  ASSERT_EQ(run_program("vdstore_worker", {"checkin", kSnapFile, "from another process\n"}), 0);
  EXPECT_FALSE(on_disk(kDevFile)) << "another process's check-in brought the hidden name back";
  EXPECT_TRUE(describe(kDevFile).whited_out) << "this process sees the other's white-out";
  EXPECT_NE(run_program("vdstore_worker", {"checkin", kDevFile, "x"}), 0) << "a hidden name cannot be checked out";
  ASSERT_EQ(run_program("vdstore_worker", {"unwhiteout", kDevFile}), 0);
  EXPECT_EQ(read_win(kDevFile), "from another process\n");
  EXPECT_FALSE(describe(kDevFile).whited_out);
}

TEST_F(WhiteOutTest, ThreadsHidingAndBringingBackTheirOwnFilesLeaveEveryFileBack) {
  std::vector<vdstore::NewFile> files;
  for (int i = 0; i < 4; ++i) files.push_back({"t\\f" + std::to_string(i) + ".c", "file " + std::to_string(i)});
  ASSERT_OK(store->add_files("src", files));
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      const std::string path = "M:\\dev\\src\\t\\f" + std::to_string(i) + ".c";
      for (int n = 0; n < 10; ++n) {
        if (!store->white_out(path) || on_disk(path)) ++failures[i];
        if (!store->unwhite_out(path) || !on_disk(path)) ++failures[i];
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
  EXPECT_TRUE(store->find_view("dev")->whiteouts.empty());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(read_win("M:\\dev\\src\\t\\f" + std::to_string(i) + ".c"), "file " + std::to_string(i));
}

}  // namespace
}  // namespace vdstore_test
