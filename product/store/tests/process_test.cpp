// vandsetup, and several processes working on one store.
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "store_fixture.h"
#include "testsupport/winfiles.h"

namespace vdstore_test {
namespace {

TEST(Vandsetup, BuildsAnInstallationWithARepositoryAndBothKindsOfView) {
  ASSERT_EQ(run_program("vandsetup", {"install"}), 0);
  ASSERT_EQ(run_program("vandsetup", {"mkvob", "\\src"}), 0);
  ASSERT_EQ(run_program("vandsetup", {"mkview", "-dynamic", "dev"}), 0);
  ASSERT_EQ(run_program("vandsetup", {"add", "src\\dir\\a.c", "-content", "text with blanks"}), 0);
  ASSERT_EQ(run_program("vandsetup", {"add", "src\\many", "-files", "25"}), 0);
  ASSERT_EQ(run_program("vandsetup", {"mkview", "-snapshot", "dev_sv", "C:\\snap\\dev_sv"}), 0);
  EXPECT_EQ(run_program("vandsetup", {"mkvob", "src"}), 1) << "a taken tag fails";
  EXPECT_EQ(run_program("vandsetup", {"frobnicate"}), 2);

  EXPECT_EQ(read_win("M:\\dev\\src\\dir\\a.c"), "text with blanks");
  EXPECT_EQ(read_win("C:\\snap\\dev_sv\\src\\dir\\a.c"), "text with blanks");
  EXPECT_EQ(read_win("M:\\dev\\src\\many\\file00025.c").rfind("/* file00025.c */", 0), 0u);
  vdstore::Result<vdstore::Store> store = vdstore::Store::open_installed();
  ASSERT_OK(store);
  vdstore::Result<vdstore::PathInfo> i = store->describe("C:\\snap\\dev_sv\\src\\many\\file00001.c");
  ASSERT_OK(i);
  EXPECT_TRUE(i->element);
  EXPECT_EQ(i->version.text(), "\\main\\1");

  ASSERT_EQ(run_program("vandsetup", {"checkout", "M:\\dev\\src\\dir\\a.c", "-c", "edit"}), 0);
  ASSERT_TRUE(win::write_file("M:\\dev\\src\\dir\\a.c", "edited"));
  ASSERT_EQ(run_program("vandsetup", {"checkin", "M:\\dev\\src\\dir\\a.c"}), 0);
  EXPECT_EQ(store->describe("M:\\dev\\src\\dir\\a.c")->version.text(), "\\main\\2");
}

// A worker's `count` cycles on `path` made versions 2 to count+1, each holding "<tag> <cycle>".
void ExpectEveryCycle(vdstore::Store& store, const std::string& path, const std::string& tag, int count) {
  vdstore::Result<vdstore::History> h = store.history(path);
  ASSERT_OK(h);
  ASSERT_EQ(h->versions.size(), static_cast<size_t>(count + 2)) << path;
  for (int n = 2; n < count + 2; ++n) {
    vdstore::Result<std::string> c = store.read_version(path, {"main", n});
    ASSERT_OK(c);
    EXPECT_EQ(*c, tag + " " + std::to_string(n - 1) + "\n") << path << " version " << n;
  }
}

TEST_F(StoreTest, TwoProcessesCheckingInAtOnceLoseNoVersion) {
  const int count = 15;
  pid_t a = start_program("vdstore_worker", {"cycle", "M:\\dev\\src\\dir\\a.c", std::to_string(count), "a"});
  pid_t b = start_program("vdstore_worker", {"cycle", "M:\\dev\\src\\dir\\b.c", std::to_string(count), "b"});
  ASSERT_EQ(wait_program(a), 0);
  ASSERT_EQ(wait_program(b), 0);
  for (const char* name : {"a", "b"}) {
    std::string path = std::string("M:\\dev\\src\\dir\\") + name + ".c";
    ASSERT_NO_FATAL_FAILURE(ExpectEveryCycle(*store, path, name, count));
    EXPECT_EQ(read_win(path), std::string(name) + " " + std::to_string(count) + "\n");
    EXPECT_FALSE(describe(path).checked_out);
  }
}

TEST_F(StoreTest, FourWritersInThreeViewsAndAnUpdaterLoseNothing) {
  ASSERT_OK(store->make_view("dev2"));
  ASSERT_OK(store->add_files("src", {{"dir\\c.c", "gamma\n"}, {"dir\\d.c", "delta\n"}}));
  ASSERT_OK(store->update(kSnapRoot));
  vdstore::MakeViewOptions snap;
  snap.kind = vdstore::ViewKind::Snapshot;
  snap.root = "C:\\snap\\other";
  ASSERT_OK(store->make_view("other_sv", snap));
  const int count = 50;
  const std::vector<std::pair<std::string, std::string>> writers = {
      {"M:\\dev\\src\\dir\\a.c", "a"},
      {"M:\\dev2\\src\\dir\\b.c", "b"},
      {"C:\\snap\\dev_sv\\src\\dir\\c.c", "c"},
      {"M:\\dev\\src\\dir\\d.c", "d"},
  };
  std::vector<pid_t> pids;
  for (const auto& [path, tag] : writers)
    pids.push_back(start_program("vdstore_worker", {"cycle", path, std::to_string(count), tag}));
  pid_t updater = start_program("vdstore_worker", {"update", "C:\\snap\\other", "40"});
  for (pid_t p : pids) EXPECT_EQ(wait_program(p), 0);
  EXPECT_EQ(wait_program(updater), 0);

  ASSERT_OK(store->update("C:\\snap\\other"));
  for (const auto& [path, tag] : writers) {
    ASSERT_NO_FATAL_FAILURE(ExpectEveryCycle(*store, path, tag, count));
    const std::string last = tag + " " + std::to_string(count) + "\n";
    const std::string leaf = path.substr(path.rfind('\\'));
    for (const char* folder : {"M:\\dev\\src\\dir", "M:\\dev2\\src\\dir", "C:\\snap\\other\\src\\dir"})
      EXPECT_EQ(read_win(folder + leaf), last) << folder << leaf;
  }
}

// A change trusts what it read while the change counter has not moved; the counter's file
// replaced by hand is not the one the other processes count in, so everything is looked at.
TEST_F(StoreTest, AChangeAfterTheCounterFileWasReplacedKeepsAnotherProcessesCommit) {
  ASSERT_OK(store->add_files("src", {{"dir\\x0.c", "x0\n"}}));
  const std::string counter = win::to_host_path(store->home()) + "/var/store/changes";
  {
    std::ifstream in(counter, std::ios::binary);
    std::ofstream(counter + ".new", std::ios::binary) << in.rdbuf();
  }
  ASSERT_EQ(::rename((counter + ".new").c_str(), counter.c_str()), 0);
  ASSERT_EQ(run_program("vandsetup", {"add", "src\\dir\\x1.c", "-content", "x1"}), 0);
  ASSERT_OK(store->add_files("src", {{"dir\\x2.c", "x2\n"}}));
  for (const char* name : {"x0", "x1", "x2"}) {
    const std::string path = std::string("M:\\dev\\src\\dir\\") + name + ".c";
    vdstore::Result<std::string> c = store->read_version(path, {"main", 1});
    ASSERT_OK(c);
    EXPECT_EQ(c->substr(0, 2), name);
    EXPECT_EQ(run_program("vandsetup", {"describe", path}), 0) << path;
  }
}

TEST_F(StoreTest, AWriterThatCannotCountItsChangeMakesNone) {
  const std::string counter = win::to_host_path(store->home()) + "/var/store/changes";
  ASSERT_EQ(::rename(counter.c_str(), (counter + ".kept").c_str()), 0);
  ASSERT_EQ(::mkdir(counter.c_str(), 0755), 0);
  EXPECT_EQ(run_program("vandsetup", {"add", "src\\dir\\x.c", "-content", "x"}), 1);
  EXPECT_EQ(run_program("vandsetup", {"describe", "M:\\dev\\src\\dir\\a.c"}), 0) << "questions are answered";
  EXPECT_FALSE(testsupport::windows_path_exists("M:\\dev\\src\\dir\\x.c"));
  ASSERT_EQ(::rmdir(counter.c_str()), 0);
  ASSERT_EQ(::rename((counter + ".kept").c_str(), counter.c_str()), 0);
  EXPECT_FALSE(store->describe("M:\\dev\\src\\dir\\x.c")->element);
}

// Threads of one process and another process change the store at once, with journals small
// enough to be folded into new snapshots meanwhile; a reader never sees a version without its
// content, and nothing is lost.
TEST_F(StoreTest, ThreadsAndAProcessCheckingInWhileAThreadAsksLoseNothing) {
  const uint64_t limit = vdstore::testing::set_journal_limit(4096);
  setenv("VDSTORE_JOURNAL_LIMIT", "4096", 1);
  const int count = 12, writers = 3;
  std::vector<vdstore::NewFile> files;
  for (int i = 0; i < writers; ++i) files.push_back({"dir\\t" + std::to_string(i) + ".c", "t" + std::to_string(i) + " 0\n"});
  ASSERT_OK(store->add_files("src", files));
  auto path_of = [](int i) { return "M:\\dev\\src\\dir\\t" + std::to_string(i) + ".c"; };
  pid_t other = start_program("vdstore_worker", {"cycle", kDevFile, std::to_string(count), "a"});
  std::atomic<int> running{writers}, failures{0}, torn{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < writers; ++i) {
    threads.emplace_back([&, i] {
      for (int n = 1; n <= count; ++n)
        if (!change(path_of(i), "t" + std::to_string(i) + " " + std::to_string(n) + "\n")) ++failures;
      --running;
    });
  }
  threads.emplace_back([&] {
    while (running > 0) {
      for (int i = 0; i < writers; ++i) {
        vdstore::Result<vdstore::History> h = store->history(path_of(i));
        if (!h) {
          ++failures;
          continue;
        }
        const int last = h->versions.back().id.number;
        vdstore::Result<std::string> c = store->read_version(path_of(i), {"main", last});
        if (!c || *c != "t" + std::to_string(i) + " " + std::to_string(last - 1) + "\n") ++torn;
      }
    }
  });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wait_program(other), 0);
  unsetenv("VDSTORE_JOURNAL_LIMIT");
  vdstore::testing::set_journal_limit(limit);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0) << "a version was seen without its content";
  for (int i = 0; i < writers; ++i) {
    vdstore::Result<vdstore::History> h = store->history(path_of(i));
    ASSERT_OK(h);
    ASSERT_EQ(h->versions.size(), static_cast<size_t>(count + 2));
    for (int n = 1; n <= count + 1; ++n)
      EXPECT_EQ(*store->read_version(path_of(i), {"main", n}), "t" + std::to_string(i) + " " + std::to_string(n - 1) + "\n");
  }
  ASSERT_EQ(store->history(kDevFile)->versions.size(), static_cast<size_t>(count + 2));
  EXPECT_EQ(read_win(kDevFile), "a " + std::to_string(count) + "\n");
  EXPECT_EQ(run_program("vandsetup", {"describe", path_of(0)}), 0);
}

// This process keeps the journal it read open and reads only what was appended to it since:
// after another process folded that journal into a new snapshot (which leaves the kept one
// without a name), or died between writing the snapshot and replacing the journal, it still sees
// every commit at its next question, with its content.
TEST_F(StoreTest, AReaderKeepingTheJournalOpenSeesCommitsAroundAnotherProcesssCompactions) {
  struct Step {
    bool compact;
    const char* stop_at;
  };
  const Step steps[] = {{false, ""}, {true, ""}, {false, ""}, {true, "compaction.committed"},
                        {false, ""}, {true, ""}, {true, ""}, {false, ""}};
  ASSERT_EQ(describe(kDevFile).version.text(), "\\main\\1");
  int version = 1;
  for (const Step& step : steps) {
    if (step.compact) setenv("VDSTORE_JOURNAL_LIMIT", "0", 1);
    setenv("VDSTORE_STOP_AT", step.stop_at, 1);
    const std::string content = "version " + std::to_string(++version) + "\n";
    const int rc = run_program("vdstore_worker", {"checkin", kDevFile, content});
    unsetenv("VDSTORE_STOP_AT");
    unsetenv("VDSTORE_JOURNAL_LIMIT");
    ASSERT_EQ(rc, *step.stop_at ? 128 + SIGKILL : 0) << content;
    EXPECT_EQ(describe(kDevFile).version.text(), "\\main\\" + std::to_string(version)) << "after " << content;
    vdstore::Result<std::string> c = store->read_version(kDevFile, {"main", version});
    ASSERT_OK(c);
    EXPECT_EQ(*c, content);
  }
}

// A change area of the former layout (the counter alone, 8 bytes) is lengthened without losing
// its count; catalog rewrites by another process are seen at this process's next question, as
// is a commit that leaves the catalog alone.
TEST(ChangeArea, AFileOfTheFormerSizeIsLengthenedAndCatalogRewritesAreSeenByEveryProcess) {
  vdstore::Result<vdstore::Installation> inst = vdstore::Installation::create();
  ASSERT_OK(inst);
  const std::string changes = win::to_host_path(inst->home()) + "/var/store/changes";
  const uint64_t former = 1000;
  std::string word(sizeof former, '\0');
  std::memcpy(word.data(), &former, sizeof former);
  testsupport::write_host_file(changes, word);
  vdstore::Result<vdstore::Store> store = vdstore::Store::open(inst->home());
  ASSERT_OK(store);
  ASSERT_OK(store->make_vob("src"));
  ASSERT_OK(store->make_view("dev"));
  EXPECT_GT(store->generation(), former) << "the count goes on from where it was";
  EXPECT_EQ(std::filesystem::file_size(changes), 64u);

  struct Case {
    std::vector<std::string> args;
    std::function<bool(vdstore::Store&)> seen;
  };
  const Case cases[] = {
      {{"mkview", "-dynamic", "other"}, [](vdstore::Store& s) { return s.find_view("other").ok(); }},
      {{"mkvob", "\\second"}, [](vdstore::Store& s) { return s.find_vob("second").ok(); }},
      {{"add", "second\\a.c", "-content", "x"},
       [](vdstore::Store& s) {
         vdstore::Result<vdstore::PathInfo> i = s.describe("M:\\other\\second\\a.c");
         return i.ok() && i->element;
       }},
      {{"mkview", "-snapshot", "snap", "C:\\snap"}, [](vdstore::Store& s) { return s.find_view("snap").ok(); }},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.seen(*store)) << c.args[0] << " " << c.args[1] << " before";
    ASSERT_EQ(run_program("vandsetup", c.args), 0) << c.args[0];
    EXPECT_TRUE(c.seen(*store)) << c.args[0] << " " << c.args[1] << " after";
  }
}

struct CrashCase {
  const char* stop_at;
  bool committed;
  bool compact = false;          // the check-in folds the journal into a new snapshot
  const char* first = nullptr;  // an earlier check-in killed here leaves a torn end to cut
  bool no_free_end = false;     // checked out here, the journal cut at its last frame: the check-in lengthens it
};

void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.stop_at; }

class CrashTest : public StoreTest, public ::testing::WithParamInterface<CrashCase> {
 protected:
  // The check-in of `content` in a worker killed at the case's point (after, when asked, one
  // killed at `first`).
  void killed_checkin(const std::string& content) {
    const CrashCase& c = GetParam();
    if (c.no_free_end) {
      ASSERT_OK(store->checkout(kDevFile, {}));
      const std::string bytes = testsupport::read_host_file(journal());
      testsupport::write_host_file(journal(), bytes.substr(0, frames_end(bytes)));
      vdstore::testing::files_changed(*store);
    }
    if (c.compact) setenv("VDSTORE_JOURNAL_LIMIT", "0", 1);
    if (c.first) {
      setenv("VDSTORE_STOP_AT", c.first, 1);
      ASSERT_EQ(run_program("vdstore_worker", {"checkin", kDevFile, content}), 128 + SIGKILL);
    }
    setenv("VDSTORE_STOP_AT", c.stop_at, 1);
    int rc = run_program("vdstore_worker", {c.first || c.no_free_end ? "finish" : "checkin", kDevFile, content});
    unsetenv("VDSTORE_STOP_AT");
    unsetenv("VDSTORE_JOURNAL_LIMIT");
    ASSERT_EQ(rc, 128 + SIGKILL) << "the worker should have stopped at " << c.stop_at;
  }
};

TEST_P(CrashTest, ACheckinKilledHalfwayIsWholeOrAbsent) {
  ASSERT_NO_FATAL_FAILURE(killed_checkin("new content\n"));

  vdstore::Result<vdstore::History> h = store->history(kDevFile);
  ASSERT_OK(h);
  if (GetParam().committed) {
    ASSERT_EQ(h->versions.size(), 3u);
    EXPECT_EQ(*store->read_version(kDevFile, {"main", 2}), "new content\n");
    EXPECT_TRUE(h->checkouts.empty());
  } else {
    ASSERT_EQ(h->versions.size(), 2u) << "no version may appear without its commit";
    ASSERT_EQ(h->checkouts.size(), 1u) << "the check-out stays as it was";
    EXPECT_EQ(read_win(kDevFile), "new content\n") << "the user's file is kept";
  }
  // The store goes on working: the next change lands whole.
  if (!GetParam().committed) ASSERT_OK(store->checkin(kDevFile, {}));
  ASSERT_OK(change(kDevFile, "after\n"));
  EXPECT_EQ(read_win(kDevFile), "after\n");
  EXPECT_EQ(describe(kDevFile).version.text(), "\\main\\3");
  EXPECT_EQ(*store->read_version(kDevFile, {"main", 2}), "new content\n");
}

// The views that the killed process did not rewrite: the next change through one of them builds
// on the latest version, never on the stale copy.
TEST_P(CrashTest, OtherViewsCatchUpBeforeTheyBuildOnTheirCopy) {
  ASSERT_OK(store->make_view("dev2"));
  const std::string other = "M:\\dev2\\src\\dir\\a.c";
  ASSERT_NO_FATAL_FAILURE(killed_checkin("new content\n"));

  const std::string base = GetParam().committed ? "new content\n" : "alpha\n";
  vdstore::CheckoutOptions co;
  co.unreserved_if_reserved = true;  // dev keeps its reserved check-out when the check-in died
  ASSERT_OK(store->checkout(other, co));
  EXPECT_EQ(read_win(other), base) << "the check-out starts from the latest version";
  ASSERT_TRUE(win::write_file(other.c_str(), read_win(other) + "edit\n"));
  ASSERT_OK(store->checkin(other, {}));

  vdstore::Result<vdstore::History> h = store->history(other);
  ASSERT_OK(h);
  std::vector<std::string> expected = {"", "alpha\n"};
  if (GetParam().committed) expected.push_back("new content\n");
  expected.push_back(base + "edit\n");
  ASSERT_EQ(h->versions.size(), expected.size());
  for (size_t n = 0; n < expected.size(); ++n)
    EXPECT_EQ(*store->read_version(other, {"main", static_cast<int>(n)}), expected[n]) << "version " << n;
  ASSERT_OK(store->update(kSnapRoot));
  EXPECT_EQ(read_win(kSnapFile), expected.back());
  EXPECT_EQ(read_win(other), expected.back());
  if (GetParam().committed) {
    EXPECT_EQ(read_win(kDevFile), expected.back());
  }
}

INSTANTIATE_TEST_SUITE_P(FaultPoints, CrashTest,
                         ::testing::Values(CrashCase{"checkin.contents_written", false},
                                           CrashCase{"journal.half_written", false},
                                           CrashCase{"journal.appended", true},
                                           CrashCase{"checkin.committed", true},
                                           CrashCase{"refresh.view_written", true},
                                           CrashCase{"journal.half_written", false, false, "journal.half_written"},
                                           CrashCase{"journal.growing", false, false, nullptr, true},
                                           CrashCase{"journal.half_written", false, false, nullptr, true},
                                           CrashCase{"compaction.snapshot_written", true, true},
                                           CrashCase{"compaction.committed", true, true}),
                         [](const ::testing::TestParamInfo<CrashCase>& info) {
                           std::string name = info.param.stop_at;
                           if (info.param.first) name += "_after_one_torn";
                           if (info.param.no_free_end) name += "_lengthening";
                           for (auto& c : name)
                             if (c == '.') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace vdstore_test
