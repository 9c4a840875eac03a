// An answer about a path names what it was read from; it is kept across a change, made by
// another process or by this one, exactly when the change touched none of that.
#include <signal.h>

#include <cstdlib>
#include <functional>

#include "store_fixture.h"

namespace vdstore_test {
namespace {

struct Answer {
  bool element, exists, checked_out, whited_out, loaded;
  std::string version;
  uint64_t id;
  bool operator==(const Answer&) const = default;
};

Answer answer_of(const vdstore::PathInfo& i) {
  return {i.element, i.exists, i.checked_out, i.whited_out, i.loaded, i.version.text(), i.element_id};
}

TEST_F(StoreTest, AnAnswerIsKeptExactlyWhileNothingItWasReadFromChanged) {
  ASSERT_OK(store->make_view("other"));
  ASSERT_OK(store->add_files("src", {{"dir\\c.c", "gamma\n"}, {"low\\d.c", "delta\n"}}));
  const std::string snap_b = std::string(kSnapRoot) + "\\src\\dir\\b.c";
  auto vandsetup = [](std::vector<std::string> args) { return [args] { return run_program("vandsetup", args) == 0; }; };
  auto worker = [](std::vector<std::string> args) { return [args] { return run_program("vdstore_worker", args) == 0; }; };
  struct Row {
    const char* what;
    std::string path;  // asked before and after
    std::function<bool()> change;
    bool kept;
  };
  const Row rows[] = {
      {"nothing changed", kDevFile, [] { return true; }, true},
      {"another process adds a version of another element", kDevFile,
       vandsetup({"add", "src\\dir\\b.c", "-content", "beta 2"}), true},
      {"another process adds a version of an element in another folder", kDevFile,
       vandsetup({"add", "src\\low\\d.c", "-content", "delta 2"}), true},
      {"this process checks in another element", kDevFile,
       [&] { return change("M:\\dev\\src\\dir\\c.c", "gamma 2\n").ok(); }, true},
      {"another process checks it out in another view", kDevFile,
       vandsetup({"checkout", "M:\\other\\src\\dir\\a.c", "-c", "there"}), false},
      {"another process checks it in there", kDevFile,
       [] {
         return win::write_file("M:\\other\\src\\dir\\a.c", "alpha 2\n") &&
                run_program("vandsetup", {"checkin", "M:\\other\\src\\dir\\a.c"}) == 0;
       },
       false},
      {"this process checks it out in another view", kDevFile,
       [&] { return store->checkout("M:\\other\\src\\dir\\a.c").ok(); }, false},
      {"and cancels that check-out", kDevFile,
       [&] { return store->uncheckout("M:\\other\\src\\dir\\a.c").ok(); }, false},
      {"another process sets an attribute of it", kDevFile,
       [] {
         return run_program("vandsetup", {"mkattype", "M:\\dev\\src", "Note"}) == 0 &&
                run_program("vandsetup", {"mkattr", kDevFile, "Note", "x"}) == 0;
       },
       false},
      {"another process adds an entry to its folder", kDevFile, vandsetup({"add", "src\\dir\\e.c", "-content", "e"}),
       false},
      {"another process adds an entry to the folder above", kDevFile,
       vandsetup({"add", "src\\top.c", "-content", "t"}), false},
      {"another process removes an entry from its folder", kDevFile, worker({"remove", "M:\\other\\src\\dir\\e.c"}),
       false},
      {"a name not yet an element, then added", "M:\\dev\\src\\dir\\later.c",
       vandsetup({"add", "src\\dir\\later.c", "-content", "l"}), false},
      {"below a name not yet a folder, then added", "M:\\dev\\src\\new\\x.c",
       vandsetup({"add", "src\\new\\x.c", "-content", "x"}), false},
      {"another process whites out another name", kDevFile, worker({"whiteout", "M:\\dev\\src\\dir\\c.c"}), false},
      {"another process whites it out", kDevFile, worker({"whiteout", kDevFile}), false},
      {"another process brings it back", kDevFile, worker({"unwhiteout", kDevFile}), false},
      {"another process compacts the repository", kDevFile,
       [] {
         setenv("VDSTORE_JOURNAL_LIMIT", "0", 1);
         const int rc = run_program("vdstore_worker", {"checkin", "M:\\dev\\src\\dir\\b.c", "beta 3\n"});
         unsetenv("VDSTORE_JOURNAL_LIMIT");
         return rc == 0;
       },
       false},
      {"after that, another process adds a version of another element", kDevFile,
       vandsetup({"add", "src\\dir\\b.c", "-content", "beta 5"}), true},
      {"and one of it", kDevFile, vandsetup({"add", "src\\dir\\a.c", "-content", "alpha 3"}), false},
      // The file in this view stays as it was: only the store tells.
      {"another process checks it in elsewhere and dies before this view's folder is rewritten", kDevFile,
       [] {
         setenv("VDSTORE_STOP_AT", "checkin.committed", 1);
         const int rc = run_program("vdstore_worker", {"checkin", "M:\\other\\src\\dir\\a.c", "alpha 4\n"});
         unsetenv("VDSTORE_STOP_AT");
         return rc == 128 + SIGKILL;
       },
       false},
      {"snapshot view: another process adds a version of another element", kSnapFile,
       vandsetup({"add", "src\\dir\\b.c", "-content", "beta 4"}), true},
      {"snapshot view: another process updates the view", kSnapFile, worker({"update", snap_b, "1"}), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    vdstore::DescribeBasis basis;
    vdstore::Result<vdstore::PathInfo> before = store->describe(row.path, {}, nullptr, &basis);
    ASSERT_OK(before);
    ASSERT_NE(basis.serial, 0u);
    ASSERT_TRUE(row.change());
    EXPECT_EQ(store->unchanged_since(basis), row.kept)
        << (row.kept ? "an answer that still holds was dropped" : "an answer that may differ was kept");
    // What is kept is what a fresh look answers, and so is what this process answers now.
    const Answer now = answer_of(describe(row.path));
    if (row.kept) {
      EXPECT_TRUE(answer_of(*before) == now);
    }
    vdstore::testing::files_changed(*store);
    EXPECT_TRUE(now == answer_of(describe(row.path))) << "a kept answer differs from a fresh one";
  }
}

// Every field of an answer, so that two answers can be told apart.
std::string full_text(const vdstore::PathInfo& i) {
  std::string t = i.path + "|" + i.view.tag + "|" + i.view.uuid + "|" + i.view.root + "|" + i.view.branch + "|" +
                  i.vob.tag + "|" + i.vob.uuid + "|" + i.vob.local_replica + "|" + i.view_relative + "|" +
                  i.vob_relative + "|" + i.element_uuid + "|" + i.version.text() + "|" +
                  std::to_string(i.element_id) + "|";
  for (const auto* list : {&i.view.vobs, &i.view.whiteouts, &i.vob.replicas})
    for (const std::string& s : *list) t += s + ",";
  for (bool b : {i.in_view, i.view_root, i.in_vob, i.vob_root, i.vob.replicated, i.exists, i.element, i.view_private,
                 i.checked_out, i.reserved, i.nonmastered, i.hijacked, i.loaded, i.whited_out,
                 i.view.kind == vdstore::ViewKind::Snapshot, i.kind == vdstore::ElementKind::Directory})
    t += b ? '1' : '0';
  return t;
}

// Each answer is made where the last one is kept: nothing of a fuller answer may stay in the next.
TEST_F(StoreTest, AnAnswerHoldsNothingOfTheOneAskedBefore) {
  ASSERT_OK(store->white_out("M:\\dev\\src\\dir\\b.c"));
  ASSERT_OK(store->checkout(kDevFile));
  ASSERT_TRUE(win::write_file("M:\\dev\\src\\dir\\private.c", "p"));
  vdstore::CheckoutOptions unreserved;
  unreserved.reserved = false;
  ASSERT_OK(store->checkout(kSnapFile, unreserved));
  // Each path follows one whose answer has more set.
  const std::string paths[] = {kDevFile, "M:\\dev\\src\\dir\\private.c", "M:\\dev\\src\\dir\\b.c",
                               "M:\\dev\\src", "M:\\dev", kSnapFile, "C:\\snap\\dev_sv\\src\\dir\\b.c",
                               "M:\\dev\\src\\dir", "C:\\elsewhere\\x.c", kDevFile};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    vdstore::Result<vdstore::PathInfo> now = store->describe(path);
    ASSERT_OK(now);
    vdstore::testing::forget_answer(*store);
    vdstore::Result<vdstore::PathInfo> first = store->describe(path);
    ASSERT_OK(first);
    EXPECT_EQ(full_text(*now), full_text(*first)) << "an answer kept something of the one before";
  }
}

// A process that keeps asking reads only what was appended since it last looked, short or
// longer than one read.
TEST_F(StoreTest, AnAnswerKeptAcrossCommitsSeesEachCommitWhateverItsLength) {
  auto add = [](const char* path, size_t length, int times = 1) {
    return [=] {
      for (int i = 0; i < times; ++i)
        if (run_program("vandsetup", {"add", path, "-content", std::string(length, 'a' + i)}) != 0) return false;
      return true;
    };
  };
  struct Row {
    const char* what;
    std::function<bool()> change;
    bool kept;
  };
  const Row rows[] = {
      {"a version of another element", add("src\\dir\\b.c", 10), true},
      {"a long version of another element", add("src\\dir\\b.c", 6000), true},
      {"long versions of another element", add("src\\dir\\b.c", 5000, 3), true},
      {"a long version of it", add("src\\dir\\a.c", 9000), false},
      // Frames that end past the first few hundred bytes read, alone or after one that fits.
      {"a version of another element past the first read", add("src\\dir\\b.c", 600), true},
      {"a version of it past the first read", add("src\\dir\\a.c", 600), false},
      {"one of another element, then one of it reaching past the first read",
       [&] { return add("src\\dir\\b.c", 300)() && add("src\\dir\\a.c", 300)(); }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    vdstore::DescribeBasis basis;
    ASSERT_OK(store->describe(kDevFile, {}, nullptr, &basis));
    ASSERT_TRUE(row.change());
    EXPECT_EQ(store->unchanged_since(basis), row.kept)
        << (row.kept ? "an answer that still holds was dropped" : "an answer that may differ was kept");
  }
}

// A basis from no answer, or one whose repository can no longer be read, keeps nothing.
TEST_F(StoreTest, AnAnswerThatCouldNotBeReadIsNeverKept) {
  EXPECT_FALSE(store->unchanged_since(vdstore::DescribeBasis{}));
  vdstore::DescribeBasis basis;
  ASSERT_OK(store->describe(kDevFile, {}, nullptr, &basis));
  const std::string journal = this->journal();
  const size_t read = frames_end(testsupport::read_host_file(journal));
  // Commits of another element, the first of them damaged in place (its checksum no longer
  // matches, and a good frame follows it): no answer is kept, and the damage is reported.
  ASSERT_EQ(run_program("vandsetup", {"add", "src\\dir\\b.c", "-content", "b2"}), 0);
  ASSERT_EQ(run_program("vandsetup", {"add", "src\\dir\\b.c", "-content", "b3"}), 0);
  std::string bytes = testsupport::read_host_file(journal);
  bytes[read + 20] ^= 0x20;
  testsupport::write_host_file(journal, bytes);
  EXPECT_FALSE(store->unchanged_since(basis));
  EXPECT_EQ(store->describe(kDevFile).kind(), vdstore::ErrorKind::Corrupt);
}

}  // namespace
}  // namespace vdstore_test
