// Damaged store files, names at and past the limits, snapshot roots in forbidden places and
// stored contents changed on disk: each one refused with a message, nothing crashes, nothing
// outside a view is touched.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "../src/journal.h"
#include "store_fixture.h"
#include "testsupport/winfiles.h"

namespace vdstore_test {
namespace {

using vdstore::ErrorKind;

std::string read_host(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces a file as the store does (a new file renamed over), so that every cache sees it.
void write_host(const std::string& host, const std::string& content) {
  std::string tmp = host + ".test";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << content;
  }
  ASSERT_EQ(::rename(tmp.c_str(), host.c_str()), 0) << host;
}

class IntegrityTest : public StoreTest {
 protected:
  // Every commit folds the journal into the snapshot, so that the records to damage are there.
  void SetUp() override {
    limit_ = vdstore::testing::set_journal_limit(0);
    StoreTest::SetUp();
  }
  void TearDown() override { vdstore::testing::set_journal_limit(limit_); }
  uint64_t limit_ = 0;

  std::string store_dir() { return win::to_host_path(store->home()) + "/var/store"; }
  std::string meta() { return store_dir() + "/vobs/" + store->find_vob("src")->uuid + "/meta"; }
  std::string loaded_of(const std::string& view) {
    return store_dir() + "/views/" + store->find_view(view)->uuid + ".loaded";
  }
  // The store's file with `edit` applied.
  void damage(const std::string& host, const std::function<std::string(std::string)>& edit) {
    write_host(host, edit(read_host(host)));
    vdstore::testing::files_changed(*store);
  }
};

// A line that matches `pattern` replaced (each match) by `with`.
std::function<std::string(std::string)> replace_lines(const std::string& pattern, const std::string& with) {
  return [=](std::string text) { return std::regex_replace(text, std::regex(pattern), with); };
}

struct DamageCase {
  const char* name;
  std::function<std::string(std::string)> edit;
  const char* says;  // part of the message
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedRepository : public IntegrityTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedRepository, IsRefusedWithFileAndLineByEveryCall) {
  damage(meta(), GetParam().edit);
  auto expect_corrupt = [&](const vdstore::Status& s, const char* call) {
    EXPECT_EQ(s.kind(), ErrorKind::Corrupt) << call << ": " << s.message();
    EXPECT_NE(s.message().find("meta"), std::string::npos) << call << " names the file: " << s.message();
    EXPECT_NE(s.message().find(GetParam().says), std::string::npos) << call << ": " << s.message();
  };
  expect_corrupt(store->describe(kDevFile).status(), "describe");
  expect_corrupt(store->checkout(kDevFile, {}), "checkout");
  expect_corrupt(store->add_files("src", {{"dir\\c.c", "gamma\n"}}), "add");
  expect_corrupt(store->history(kDevFile).status(), "history");
  expect_corrupt(store->update(kSnapRoot).status(), "update");
  // Another process reads the same file: it fails too, and does not crash.
  EXPECT_EQ(run_program("vandsetup", {"describe", kDevFile}), 1);
  EXPECT_EQ(read_win(kDevFile), "alpha\n") << "the view's files stay as they were";
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedRepository,
    ::testing::Values(
        DamageCase{"CutInsideALine", [](std::string t) { return t.substr(0, t.size() / 2); }, "cut short"},
        DamageCase{"CutAtALineEnd", [](std::string t) { return t.substr(0, t.rfind("end\n")); }, "end record is missing"},
        DamageCase{"Empty", [](std::string) { return std::string(); }, "empty"},
        DamageCase{"DanglingElement", replace_lines("(entry 1 main 1 dir) \\d+", "$1 999"), "line"},
        DamageCase{"BranchWithoutVersions", replace_lines("version 4 main [^\n]*\n", ""), "no versions"},
        DamageCase{"NameWithDotDot", replace_lines("(entry \\d+ main \\d+) a\\.c ", "$1 .. "), "line"},
        DamageCase{"NameWithSeparator", replace_lines("(entry \\d+ main \\d+) a\\.c ", "$1 ..\\\\..\\\\x "), "line"},
        DamageCase{"NameWithControlCharacter", replace_lines("(entry \\d+ main \\d+) a\\.c ", "$1 a%01 "), "line"},
        DamageCase{"ContentOutsideTheStore", replace_lines("(version 3 main 1) \\S+ ", "$1 ../../x "), "line"},
        DamageCase{"BadChecksumField", replace_lines("(version 3 main 1 \\S+ \\d+) [0-9a-f]+ ", "$1 zz "), "line"},
        DamageCase{"NewerRevision", replace_lines("vandrel-vob 4", "vandrel-vob 9"), "newer program"},
        DamageCase{"CheckoutFromAMissingVersion",
                   [](std::string t) {
                     return std::regex_replace(t, std::regex("end\n$"),
                                               "checkout 3 00000000-0000-4000-8000-000000000000 main 7 1 0 u 0 %-\nend\n");
                   },
                   "line"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(IntegrityTest, DamagedCatalogIsRefusedWithItsLine) {
  const std::string catalog = store_dir() + "/catalog";
  damage(catalog, replace_lines("(view dev_sv \\S+ snapshot) \\S+", "$1 C:\\\\..\\\\..\\\\x"));
  vdstore::Status s = store->describe(kSnapFile).status();
  EXPECT_EQ(s.kind(), ErrorKind::Corrupt) << s.message();
  EXPECT_NE(s.message().find("catalog line"), std::string::npos) << s.message();
}

TEST_F(IntegrityTest, TheWkfModelSurvivesOtherCatalogChangesAndADanglingReferenceIsRefused) {
  ASSERT_TRUE(store->make_project("rvproj", true, {"Defect"}).ok());
  ASSERT_TRUE(store->make_stream("rv_stream", "rvproj").ok());
  ASSERT_TRUE(store->attach_view("dev", "rv_stream").ok());
  vdstore::Result<vdstore::RecordInfo> record = store->make_record("rvproj", "Defect", "Crash on save");
  ASSERT_TRUE(record.ok()) << record.message();
  vdstore::MakeActivityOptions o;
  o.record = record->id;
  vdstore::Result<vdstore::ActivityInfo> a = store->make_activity("rv_stream", "Fix it", o);
  ASSERT_TRUE(a.ok()) << a.message();
  vdstore::Result<vdstore::ViewInfo> dev = store->find_view("dev");
  ASSERT_TRUE(dev.ok());
  ASSERT_OK(store->set_view_activity(dev->uuid, a->uuid));
  EXPECT_EQ(store->make_activity("rv_stream", "").status().kind(), ErrorKind::Invalid) << "an empty title";

  // Another view and a repository rewrite the catalog: the model stays whole.
  ASSERT_TRUE(store->make_view("later").ok());
  ASSERT_TRUE(store->make_vob("more").ok());
  vdstore::Result<vdstore::WkfInfo> k = store->wkf();
  ASSERT_TRUE(k.ok()) << k.message();
  EXPECT_EQ(k->view_activity(dev->uuid), a->uuid);
  ASSERT_NE(k->activity(a->name), nullptr);
  EXPECT_EQ(k->activity(a->uuid)->record, record->id);
  EXPECT_TRUE(k->project("rvproj")->ravelle);

  damage(store_dir() + "/catalog", replace_lines("(activity \\S+ \\S+) \\S+", "$1 00000000-0000-4000-8000-000000000000"));
  vdstore::Status s = store->wkf().status();
  EXPECT_EQ(s.kind(), ErrorKind::Corrupt) << s.message();
  EXPECT_NE(s.message().find("catalog line"), std::string::npos) << s.message();
  EXPECT_NE(s.message().find("unknown stream"), std::string::npos) << s.message();
}

TEST_F(IntegrityTest, ChangedContentIsNeverServed) {
  ASSERT_OK(change(kDevFile, "alpha 2\n"));
  // The stored content of \main\2, changed behind the store's back.
  std::string blobs = win::to_host_path(store->home()) + "/var/store/vobs/" + store->find_vob("src")->uuid + "/blobs";
  std::string blob;
  for (int n = 1; n < 10; ++n) {
    std::string p = blobs + "/" + std::to_string(n);
    if (read_host(p) == "alpha 2\n") blob = p;
  }
  ASSERT_FALSE(blob.empty());
  ::chmod(blob.c_str(), 0644);
  write_host(blob, "alpha X\n");

  vdstore::Result<std::string> r = store->read_version(kDevFile, {"main", 2});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.kind(), ErrorKind::Corrupt);
  EXPECT_NE(r.message().find("\\main\\2"), std::string::npos) << "names the version: " << r.message();
  EXPECT_OK(store->read_version(kDevFile, {"main", 1}));
  // A view that would load it reports it and loads everything else.
  ASSERT_OK(store->add_files("src", {{"dir\\c.c", "gamma\n"}}));
  vdstore::Result<vdstore::UpdateReport> u = store->update(kSnapRoot);
  EXPECT_FALSE(u.ok());
  EXPECT_NE(u.message().find("checksum"), std::string::npos) << u.message();
  EXPECT_EQ(read_win(kSnapFile), "alpha\n") << "the older copy stays, the damaged one is not written";
  EXPECT_EQ(read_win("C:\\snap\\dev_sv\\src\\dir\\c.c"), "gamma\n");
}

TEST_F(IntegrityTest, APackCutShortServesWhatItStillHoldsWhole) {
  // Two commits kept in the journal, then one compaction packs both contents: "gamma" after
  // "alpha 2".
  vdstore::testing::set_journal_limit(1 << 20);
  ASSERT_OK(store->add_files("src", {{"dir\\c.c", "gamma\n"}}));
  ASSERT_OK(change(kDevFile, "alpha 2\n"));
  vdstore::testing::set_journal_limit(0);
  ASSERT_OK(store->checkout(kDevFile, {}));
  const std::string text = read_host(meta());
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex("version \\d+ main 1 (\\d+)@([1-9]\\d*) 6 "))) << text;
  const std::string pack = store_dir() + "/vobs/" + store->find_vob("src")->uuid + "/blobs/" + m[1].str();
  ASSERT_EQ(::truncate(pack.c_str(), std::stoll(m[2].str()) + 3), 0);

  vdstore::Result<std::string> r = store->read_version("M:\\dev\\src\\dir\\c.c", {"main", 1});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.kind(), ErrorKind::Corrupt);
  EXPECT_NE(r.message().find("\\main\\1"), std::string::npos) << "names the version: " << r.message();
  EXPECT_EQ(*store->read_version(kDevFile, {"main", 2}), "alpha 2\n");
  EXPECT_EQ(*store->read_version(kDevFile, {"main", 1}), "alpha\n");
}

TEST_F(IntegrityTest, CraftedLoadedListNeverReachesOutsideTheView) {
  ASSERT_TRUE(win::write_file("C:\\outside.txt", "keep me\n"));
  // An entry that would make the update remove ..\..\outside.txt.
  damage(loaded_of("dev_sv"), [](std::string t) {
    return std::regex_replace(t, std::regex("(entry) src\\\\dir\\\\b\\.c "), "$1 src\\..\\..\\..\\outside.txt ");
  });
  vdstore::Result<vdstore::UpdateReport> u = store->update(kSnapRoot);
  EXPECT_OK(u);
  EXPECT_EQ(read_win("C:\\outside.txt"), "keep me\n");
  EXPECT_EQ(read_win("C:\\snap\\dev_sv\\src\\dir\\b.c"), "beta\n");
  EXPECT_TRUE(describe("C:\\snap\\dev_sv\\src\\dir\\b.c").loaded) << "the list was rebuilt";
}

TEST_F(IntegrityTest, DamagedLoadedListIsRebuiltFromTheFolder) {
  // A hijacked copy, then the list loses its last line.
  ASSERT_EQ(SetFileAttributesA(kSnapFile, FILE_ATTRIBUTE_NORMAL), TRUE);
  ASSERT_TRUE(win::write_file(kSnapFile, "hijacked\n"));
  damage(loaded_of("dev_sv"), [](std::string t) { return t.substr(0, t.rfind("end\n")); });

  ASSERT_OK(change(kDevFile, "alpha 2\n"));
  ASSERT_OK(change("C:\\snap\\dev_sv\\src\\dir\\b.c", "beta 2\n"));
  EXPECT_EQ(read_win(kSnapFile), "hijacked\n") << "a copy equal to no version is kept";
  EXPECT_TRUE(describe(kSnapFile).hijacked);
  ASSERT_OK(store->update(kSnapRoot));
  EXPECT_EQ(read_win(kSnapFile), "hijacked\n");
  EXPECT_EQ(read_win("C:\\snap\\dev_sv\\src\\dir\\b.c"), "beta 2\n");
  // The dynamic view's list too.
  damage(loaded_of("dev"), [](std::string) { return std::string("vandrel-loaded 2\nentry"); });
  ASSERT_OK(change(kDevFile, "alpha 3\n"));
  EXPECT_EQ(read_win(kDevFile), "alpha 3\n");
  EXPECT_EQ(read_win("M:\\dev\\src\\dir\\b.c"), "beta 2\n");
}

TEST_F(IntegrityTest, DynamicCopyChangedByHandIsMovedAsideBeforeANewVersion) {
  const std::string b = "M:\\dev\\src\\dir\\b.c";
  ASSERT_EQ(SetFileAttributesA(b.c_str(), FILE_ATTRIBUTE_NORMAL), TRUE);
  ASSERT_TRUE(win::write_file(b.c_str(), "mine\n"));
  ASSERT_OK(change("C:\\snap\\dev_sv\\src\\dir\\b.c", "beta 2\n"));
  EXPECT_EQ(read_win(b), "beta 2\n");
  EXPECT_EQ(read_win(b + ".keep"), "mine\n");
  // A copy that is an older version is simply replaced.
  ASSERT_OK(change("C:\\snap\\dev_sv\\src\\dir\\b.c", "beta 3\n"));
  EXPECT_EQ(read_win(b), "beta 3\n");
  EXPECT_FALSE(testsupport::windows_path_exists(b + ".keep.1"));
}

// A version whose frame was lost with the journal's end (a torn write) is not the one that
// takes its number next: the views that had loaded it are brought to the new one, and a dynamic
// view's copy of the lost content, now the only one, is kept.
TEST_F(IntegrityTest, AVersionLostWithTheJournalsEndIsNotServedAsTheNextOfItsNumber) {
  auto update = [&] {
    vdstore::Result<vdstore::UpdateReport> u = store->update(kSnapRoot);
    EXPECT_TRUE(u.ok()) << u.message();
    return u.ok();
  };
  vdstore::testing::set_journal_limit(1 << 20);  // the commits stay frames of the journal
  ASSERT_TRUE(update());
  ASSERT_OK(store->add_files("src", {{"dir\\a.c", "alpha 2\n"}}));
  ASSERT_EQ(read_win(kDevFile), "alpha 2\n");
  const std::string snap = std::string(kSnapRoot) + "\\src\\dir\\a.c";
  ASSERT_TRUE(update());
  ASSERT_EQ(read_win(snap), "alpha 2\n");
  const std::string host = journal();
  const std::string before = read_host(host);
  ASSERT_GT(frames_end(before), 100u);
  write_host(host, before.substr(0, frames_end(before) - 9));
  vdstore::testing::files_changed(*store);
  ASSERT_EQ(describe(kDevFile).version.text(), "\\main\\1");

  ASSERT_OK(store->add_files("src", {{"dir\\a.c", "alpha 3\n"}}));
  ASSERT_EQ(describe(kDevFile).version.text(), "\\main\\2");
  EXPECT_EQ(read_win(kDevFile), "alpha 3\n") << "the dynamic view shows what \\main\\2 now holds";
  EXPECT_EQ(read_win(std::string(kDevFile) + ".keep"), "alpha 2\n") << "the lost version's only copy is kept";
  ASSERT_TRUE(update());
  EXPECT_EQ(read_win(snap), "alpha 3\n") << "the snapshot view loads what \\main\\2 now holds";
}

TEST_F(IntegrityTest, AMissingCheckedOutFileIsNotPutBack) {
  ASSERT_OK(store->checkout(kDevFile, {}));
  // Moved away on purpose (to be moved back later).
  ASSERT_TRUE(MoveFileA(kDevFile, "M:\\dev\\src\\dir\\a.c.tmp"));
  ASSERT_OK(store->update("M:\\dev"));
  ASSERT_OK(change("M:\\dev\\src\\dir\\b.c", "beta 2\n"));
  EXPECT_FALSE(testsupport::windows_path_exists(kDevFile));
  ASSERT_TRUE(MoveFileA("M:\\dev\\src\\dir\\a.c.tmp", kDevFile));
  ASSERT_TRUE(win::write_file(kDevFile, "alpha 2\n"));
  ASSERT_OK(store->checkin(kDevFile, {}));
  EXPECT_EQ(read_win(kSnapFile), "alpha\n");
  ASSERT_OK(store->update(kSnapRoot));
  EXPECT_EQ(read_win(kSnapFile), "alpha 2\n");
}

class FormerRevision : public IntegrityTest, public ::testing::WithParamInterface<int> {};

TEST_P(FormerRevision, IsReadAndConvertedAtTheNextChange) {
  ASSERT_OK(change(kDevFile, "alpha 2\n"));
  damage(meta(), [](std::string t) {
    // Revision 3: no packs (a pack reference reads the same); 2: no epoch, hence no journal;
    // 1: no generation and no checksums either.
    t = std::regex_replace(t, std::regex("vandrel-vob 4"), "vandrel-vob " + std::to_string(GetParam()));
    if (GetParam() > 2) return t;
    t = std::regex_replace(t, std::regex("epoch \\d+\n"), "");
    if (GetParam() > 1) return t;
    t = std::regex_replace(t, std::regex("generation \\d+\n"), "");
    return std::regex_replace(t, std::regex("(version \\d+ \\S+ \\d+ \\S+ \\d+) [0-9a-f]{16}"), "$1");
  });
  EXPECT_EQ(*store->read_version(kDevFile, {"main", 1}), "alpha\n");
  EXPECT_EQ(*store->read_version(kDevFile, {"main", 2}), "alpha 2\n");
  ASSERT_OK(change(kDevFile, "alpha 3\n"));
  EXPECT_EQ(read_host(meta()).rfind("vandrel-vob 4\n", 0), 0u) << "written in the current revision";
  EXPECT_EQ(*store->read_version(kDevFile, {"main", 1}), "alpha\n");
  EXPECT_EQ(*store->read_version(kDevFile, {"main", 2}), "alpha 2\n");
  EXPECT_EQ(read_win("M:\\dev\\src\\dir\\a.c"), "alpha 3\n");
  // Another process reads the converted store.
  EXPECT_EQ(run_program("vandsetup", {"describe", kDevFile}), 0);
}

INSTANTIATE_TEST_SUITE_P(Revisions, FormerRevision, ::testing::Values(1, 2, 3));

TEST_F(IntegrityTest, ListOfLoadedCopiesOfTheFormerRevisionIsReadAndConverted) {
  ASSERT_EQ(SetFileAttributesA(kSnapFile, FILE_ATTRIBUTE_NORMAL), TRUE);
  ASSERT_TRUE(win::write_file(kSnapFile, "hijacked\n"));
  damage(loaded_of("dev_sv"), [](std::string t) {
    t = std::regex_replace(t, std::regex("vandrel-loaded 3"), "vandrel-loaded 2");
    return std::regex_replace(t, std::regex("epoch \\d+\n"), "");
  });
  EXPECT_TRUE(describe(kSnapFile).hijacked) << "read as it was written";
  ASSERT_OK(change("C:\\snap\\dev_sv\\src\\dir\\b.c", "beta 2\n"));
  EXPECT_EQ(read_host(loaded_of("dev_sv")).rfind("vandrel-loaded 3\n", 0), 0u) << "written in the current revision";
  EXPECT_TRUE(describe(kSnapFile).hijacked);
  EXPECT_TRUE(describe("C:\\snap\\dev_sv\\src\\dir\\b.c").loaded);
  EXPECT_EQ(run_program("vandsetup", {"describe", kSnapFile}), 0);
}

// ---- The journal ----

struct JournalCase {
  const char* name;
  std::function<std::string(std::string)> edit;
  const char* says;  // part of the message; nullptr: the damaged end is ignored and cut
  bool loses_last = true;  // the damage is in the last commit's frame
};

void PrintTo(const JournalCase& c, std::ostream* os) { *os << c.name; }

class DamagedJournal : public StoreTest, public ::testing::WithParamInterface<JournalCase> {};

TEST_P(DamagedJournal, EndIsIgnoredAndCutOrTheFileRefused) {
  ASSERT_OK(change(kDevFile, "alpha 2\n"));  // its check-in is the journal's last frame
  const std::string host = journal();
  // The edits are of the frames; the free end after them is left out unless a case adds one.
  const std::string before = read_host(host);
  write_host(host, GetParam().edit(before.substr(0, frames_end(before))));
  vdstore::testing::files_changed(*store);
  if (GetParam().says) {
    const std::string damaged = read_host(host);
    vdstore::Status s = store->history(kDevFile).status();
    EXPECT_EQ(s.kind(), ErrorKind::Corrupt) << s.message();
    EXPECT_NE(s.message().find("journal"), std::string::npos) << "names the file: " << s.message();
    EXPECT_NE(s.message().find(GetParam().says), std::string::npos) << s.message();
    EXPECT_EQ(run_program("vandsetup", {"describe", kDevFile}), 1);
    EXPECT_EQ(store->checkout("M:\\dev\\src\\dir\\b.c", {}).kind(), ErrorKind::Corrupt);
    EXPECT_NE(run_program("vandsetup", {"add", "src\\c.c", "-content", "x"}), 0);
    EXPECT_EQ(read_host(host), damaged) << "a change through a damaged journal leaves it as it was";
    return;
  }
  // A check-in whose frame is damaged never happened; everything before it stands.
  vdstore::Result<vdstore::History> h = store->history(kDevFile);
  ASSERT_OK(h);
  EXPECT_EQ(h->versions.size(), GetParam().loses_last ? 2u : 3u);
  EXPECT_EQ(h->checkouts.size(), GetParam().loses_last ? 1u : 0u);
  EXPECT_EQ(run_program("vandsetup", {"describe", kDevFile}), 0);
  // The next change writes over the damaged end and lands whole, for every process.
  ASSERT_OK(change("M:\\dev\\src\\dir\\b.c", "beta 2\n"));
  const std::string after = read_host(host);
  const size_t end = frames_end(after);
  ASSERT_GT(end, 0u);
  EXPECT_EQ(vdstore::journal::zeros_from(after, end), end) << "no damaged bytes are left after the frames";
  ASSERT_EQ(run_program("vandsetup", {"checkout", "M:\\dev\\src\\dir\\b.c"}), 0);
  EXPECT_EQ(*store->read_version("M:\\dev\\src\\dir\\b.c", {"main", 2}), "beta 2\n");
  EXPECT_TRUE(describe("M:\\dev\\src\\dir\\b.c").checked_out);
}

// A commit writes into the zeros kept after the frames, so that its flush records no new length;
// a journal without them (cut by hand, or written by a former program) gets them back at the next.
TEST_F(StoreTest, CommitsWriteIntoTheFreeEndAndAJournalWithoutOneGetsItBack) {
  const std::string host = journal();
  for (bool cut : {false, true}) {
    std::string before = read_host(host);
    if (cut) {
      before.resize(frames_end(before));
      write_host(host, before);
      vdstore::testing::files_changed(*store);
    }
    ASSERT_OK(change(kDevFile, cut ? "alpha 3\n" : "alpha 2\n"));
    const std::string after = read_host(host);
    const size_t end = frames_end(after);
    EXPECT_GT(end, frames_end(before)) << "cut " << cut;
    EXPECT_EQ(after.compare(0, frames_end(before), before, 0, frames_end(before)), 0) << "earlier frames unchanged";
    EXPECT_EQ(vdstore::journal::zeros_from(after, end), end) << "only zeros after the frames";
    if (cut)
      EXPECT_GE(after.size(), frames_end(before) + vdstore::journal::kTail) << "a new free end";
    else
      EXPECT_EQ(after.size(), before.size()) << "the commits fit the free end: the length stays";
  }
  EXPECT_EQ(run_program("vandsetup", {"describe", kDevFile}), 0);
  EXPECT_EQ(*store->read_version(kDevFile, {"main", 3}), "alpha 3\n");
}

TEST_F(DamagedJournal, AMissingJournalIsRefusedNeverReadAsNoCommits) {
  ASSERT_OK(change(kDevFile, "alpha 2\n"));
  ASSERT_EQ(::unlink(journal().c_str()), 0);
  vdstore::testing::files_changed(*store);
  vdstore::Status s = store->history(kDevFile).status();
  EXPECT_EQ(s.kind(), ErrorKind::Corrupt) << s.message();
  EXPECT_NE(s.message().find("journal is missing"), std::string::npos) << s.message();
  EXPECT_EQ(run_program("vandsetup", {"describe", kDevFile}), 1);
}

// On a machine that must survive, a commit is flushed only after its views were brought up to
// date; each is still whole and seen by every process when the operation returns.
TEST_F(StoreTest, CommitsFlushedAfterTheirViewsStandAsEveryOther) {
  struct Durable {
    Durable() { ::unsetenv(win::host::kVolatileMachineVariable); }
    ~Durable() { ::setenv(win::host::kVolatileMachineVariable, "1", 1); }
  } durable;
  for (const char* content : {"alpha 2\n", "alpha 3\n"}) ASSERT_OK(change(kDevFile, content));
  vdstore::Result<vdstore::Store> other = vdstore::Store::open_installed();
  ASSERT_OK(other);
  EXPECT_EQ(other->describe(kDevFile)->version.text(), "\\main\\3");
  EXPECT_EQ(*other->read_version(kDevFile, {"main", 2}), "alpha 2\n");
  EXPECT_EQ(read_win(kDevFile), "alpha 3\n");
  EXPECT_EQ(run_program("vandsetup", {"describe", kDevFile}), 0);
}

// A frame whose flush fails is no commit: the journal ends before it again, and what may be left
// of it is never read as one.
TEST(JournalFlush, AFrameWhoseFlushFailsIsNoCommit) {
  // A device takes the write and refuses the flush.
  const vdstore::journal::Files f{"/dev/null", "/dev/null"};
  struct stat dev;
  ASSERT_EQ(::stat(f.journal.c_str(), &dev), 0);
  vdstore::journal::State st;
  st.epoch = 1;
  st.dev = dev.st_dev;
  st.ino = dev.st_ino;
  st.end = st.dirty = 40;
  vdstore::journal::Handle h;
  ASSERT_OK(vdstore::journal::append(f, st, h, "generation 2\n", true, true));
  EXPECT_GT(st.end, 40u) << "written, to be flushed";
  const vdstore::Status s = vdstore::journal::settle(f, st, h);
  EXPECT_EQ(s.kind(), ErrorKind::Io) << s.message();
  EXPECT_EQ(st.end, 40u) << "the frame is not a commit";
  EXPECT_TRUE(st.torn) << "what may be left of it is overwritten by the next writer";
  EXPECT_OK(vdstore::journal::settle(f, st, h));  // nothing is left to flush
}

std::string with_frame(std::string t, const std::string& payload) { return t + vdstore::journal::frame(payload); }

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedJournal,
    ::testing::Values(
        JournalCase{"CutInsideTheLastFrame", [](std::string t) { return t.substr(0, t.size() - 9); }, nullptr},
        JournalCase{"CutInsideAFrameHead", [](std::string t) { return t + std::string("\x30\x00", 2); }, nullptr, false},
        JournalCase{"BadChecksum", [](std::string t) { t[t.size() - 2] ^= 0x20; return t; }, nullptr},
        JournalCase{"BadChecksumOfAnEarlierFrame", [](std::string t) { t[t.find('\n') + 20] ^= 0x20; return t; },
                    "later commits"},
        JournalCase{"BadLengthOfAnEarlierFrame", [](std::string t) { t[t.find('\n') + 3] = '\x7f'; return t; },
                    "later commits"},
        JournalCase{"ZerosAtTheEnd", [](std::string t) { return t + std::string(64, '\0'); }, nullptr, false},
        JournalCase{"OnesAtTheEnd", [](std::string t) { return t + std::string(4096, '\xff'); }, nullptr, false},
        JournalCase{"HalfAFrameBeforeTheZeros",
                    [](std::string t) {
                      return t + vdstore::journal::frame("generation 9\n").substr(0, 16) + std::string(4096, '\0');
                    },
                    nullptr, false},
        JournalCase{"ZerosInPlaceOfAnEarlierFrameHead",
                    [](std::string t) {
                      std::fill_n(t.begin() + static_cast<long>(t.find('\n')) + 1, vdstore::journal::kFrameHead, '\0');
                      return t + std::string(4096, '\0');
                    },
                    "later commits"},
        JournalCase{"UnknownElementInAWholeFrame",
                    [](std::string t) { return with_frame(t, "version 999 main 1 %- 0 cbf29ce484222325 0 u 0 %-\n"); },
                    "unknown element"},
        JournalCase{"LineCutInAWholeFrame", [](std::string t) { return with_frame(t, "generation 9"); }, "cut short"},
        JournalCase{"EntryAddedToAnOldVersion",
                    [](std::string t) { return with_frame(t, "entry 1 main 1 x 3\n"); }, "earlier commit"},
        JournalCase{"Empty", [](std::string) { return std::string(); }, "first line"},
        JournalCase{"NewerRevision",
                    [](std::string t) { return std::regex_replace(t, std::regex("^vandrel-journal 1"), "vandrel-journal 2"); },
                    "newer program"},
        JournalCase{"LaterEpochThanTheSnapshot",
                    [](std::string t) { return std::regex_replace(t, std::regex("^(vandrel-journal 1) \\d+"), "$1 99"); },
                    "later snapshot"}),
    [](const ::testing::TestParamInfo<JournalCase>& info) { return std::string(info.param.name); });

// ---- Names ----

struct NameCase {
  const char* label;
  std::string name;
  bool accepted;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class Names : public IntegrityTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(Names, AreCheckedBeforeAnythingIsMade) {
  const NameCase& c = GetParam();
  vdstore::Status add = store->add_files("src", {{"dir\\" + c.name, "text\n"}});
  EXPECT_EQ(add.ok(), c.accepted) << add.message();
  // Through a view: the parent checked out, a view-private file made an element.
  const std::string dir = "M:\\dev\\src\\dir";
  ASSERT_OK(store->checkout(dir, {}));
  // Accepted: another name of about the same length (its first character replaced).
  size_t first = 1;
  while (first < c.name.size() && (static_cast<unsigned char>(c.name[first]) & 0xC0) == 0x80) ++first;
  vdstore::Status make = store->make_element(dir + "\\" + (c.accepted ? "z" + c.name.substr(first) : c.name),
                                             vdstore::ElementKind::File);
  EXPECT_EQ(make.ok(), c.accepted) << make.message();
  if (!c.accepted) {
    EXPECT_EQ(add.kind(), ErrorKind::Invalid);
    EXPECT_FALSE(add.message().empty());
  } else {
    EXPECT_EQ(read_win(dir + "\\" + c.name), "text\n");
    EXPECT_EQ(read_win("C:\\snap\\dev_sv\\src\\dir\\" + c.name), "<unreadable>");
    ASSERT_OK(store->update(kSnapRoot));
    EXPECT_EQ(read_win("C:\\snap\\dev_sv\\src\\dir\\" + c.name), "text\n");
    ASSERT_OK(change(dir + "\\" + c.name, "text 2\n"));
    EXPECT_EQ(read_win(dir + "\\" + c.name), "text 2\n");
  }
  // Nothing else is held back.
  ASSERT_OK(store->checkin(dir, {}));
  ASSERT_OK(change(kDevFile, "alpha 2\n"));
  ASSERT_OK(store->add_files("src", {{"dir\\later.c", "later\n"}}));
  EXPECT_EQ(read_win("M:\\dev\\src\\dir\\later.c"), "later\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Names,
    ::testing::Values(NameCase{"Plain", "c.c", true}, NameCase{"Bytes255", repeat("a", 251) + ".txt", true},
                      NameCase{"Characters241", repeat("b", 237) + ".txt", true},
                      NameCase{"TwoByteCharacters127", repeat("\xC3\xA9", 127), true},
                      NameCase{"Bytes256", repeat("a", 252) + ".txt", false},
                      NameCase{"TwoByteCharacters128", repeat("\xC3\xA9", 128), false},
                      NameCase{"Surrogates63", repeat("\xF0\x9F\x98\x80", 63), true},
                      NameCase{"DotDot", "..", false}, NameCase{"Colon", "a:b", false},
                      NameCase{"Control", "a\x01" "b", false}, NameCase{"Star", "a*b", false}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

// ---- Snapshot roots ----

TEST_F(IntegrityTest, SnapshotRootsAreRefusedOverTheStoreAndOtherViews) {
  const std::string machine = win::to_windows_path(win::machine_root());
  const std::string catalog_before = read_host(store_dir() + "/catalog");
  const std::string refused[] = {
      "C:\\Ulmora\\Vandrel",                        // the product home
      "C:\\Ulmora",                                 // over it
      "C:\\Ulmora\\Vandrel\\var\\store",            // inside it
      "Z:" + win::machine_root().substr(0) ,        // the machine root through the host alias
      machine,                                       // the same
      "Z:" + win::registry_folder() + "\\x",        // its registry folder
      "Z:" + win::drive_folder('M') + "\\x",        // the dynamic views' drive
      "Z:" + win::drive_folder('C') + "\\Ulmora\\Vandrel\\var",  // the product home by its host name
      "C:\\snap\\dev_sv\\inner",                   // nested in a snapshot view
      "C:\\snap",                                   // over one
      "Z:" + win::drive_folder('C') + "\\snap\\dev_sv",  // the same view by its host name
  };
  int n = 0;
  for (const std::string& root : refused) {
    vdstore::MakeViewOptions o;
    o.kind = vdstore::ViewKind::Snapshot;
    o.root = root;
    vdstore::Result<vdstore::ViewInfo> v = store->make_view("bad" + std::to_string(n++), o);
    EXPECT_FALSE(v.ok()) << root;
    EXPECT_EQ(v.kind(), ErrorKind::Invalid) << root << ": " << v.message();
  }
  EXPECT_EQ(read_host(store_dir() + "/catalog"), catalog_before);

  // A root named through the host alias is kept as its drive's path.
  vdstore::MakeViewOptions o;
  o.kind = vdstore::ViewKind::Snapshot;
  o.root = "Z:" + win::drive_folder('C') + "\\other";
  vdstore::Result<vdstore::ViewInfo> v = store->make_view("other_sv", o);
  ASSERT_OK(v);
  EXPECT_EQ(v->root, "C:\\other");
  EXPECT_TRUE(describe(o.root + "\\src\\dir\\a.c").element);
}

}  // namespace
}  // namespace vdstore_test
