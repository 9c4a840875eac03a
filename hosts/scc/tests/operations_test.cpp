// Status, populate list, remove, rename, get and the tools as an IDE drives them through
// libvdscc.so, against the emulated product's repository.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "nt/ntregy.h"
#include "sccclient/SccClient.h"
#include "scc_fixture.h"
#include "testsupport/winfiles.h"
#include "testsupport/machine_root.h"
#include "testsupport/scripted_user.h"
#include "ui/winui.h"
#include "vdcmndlg/fileoplist.h"
#include "win/machine.h"

namespace {

using scchost::SccClient;

const std::string kDir = "M:\\dev\\src\\dir";
const std::string kA = kDir + "\\a.c";
const std::string kB = kDir + "\\b.c";
const std::string kSub = kDir + "\\sub";
const std::string kC = kSub + "\\c.c";
const std::string kPrivate = kDir + "\\private.c";
const char* kSnapDir = "C:\\work\\snap\\src\\dir";

std::string Host(const std::string& path) { return win::to_host_path(path); }

void WriteFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(Host(path)).parent_path());
  if (std::filesystem::exists(Host(path)))
    std::filesystem::permissions(Host(path), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  std::ofstream(Host(path), std::ios::binary | std::ios::trunc) << content;
}

void SetSccString(const char* name, const char* value) {
  ASSERT_EQ(ntregy_set_app_param("SCC", name, NTREGY_PARAM_TEXT, value, 0), 0u) << name;
}

void SetSccNumber(const char* name, DWORD value) {
  ASSERT_EQ(ntregy_set_app_param("SCC", name, NTREGY_PARAM_NUMBER, &value, sizeof value), 0u) << name;
}

// The command lines the provider started, in order.
std::vector<std::string> Started() {
  std::vector<std::string> lines;
  for (const std::string& call : win::recorded_calls())
    if (call.rfind("CreateProcess ", 0) == 0) lines.push_back(call.substr(14));
  return lines;
}

// An installation with the repository "src" (dir\a.c, dir\b.c, dir\sub\c.c), the dynamic views
// "dev" and "other", and the snapshot view "snap" in C:\work\snap. The product's tools are found
// through the search path.
class Operations : public scc_test::SccInstallation {
 protected:
  void SetUp() override {
    scc_test::SccInstallation::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(store->add_files("src", {{"dir\\sub\\c.c", "gamma\n"}}, "more").ok());
    ASSERT_TRUE(store->make_view("other").ok());
    vdstore::MakeViewOptions snap;
    snap.kind = vdstore::ViewKind::Snapshot;
    snap.root = "C:\\work\\snap";
    ASSERT_TRUE(store->make_view("snap", snap).ok());
    ASSERT_TRUE(store->update("C:\\work\\snap").ok());
    const char* path = getenv("PATH");
    old_path_ = path ? path : "";
    setenv("PATH", (testsupport::build_bin_dir() + ":" + old_path_).c_str(), 1);
    win::clear_recorded_calls();
  }
  void TearDown() override {
    client.reset();
    setenv("PATH", old_path_.c_str(), 1);
    user.expect_done();
  }

  SccClient& Open(const std::string& project = kDir, const std::string& caller = "Microsoft Visual Studio") {
    client = std::make_unique<SccClient>(testsupport::build_lib_dir() + "/libvdscc.so");
    EXPECT_EQ(client->Initialize(caller), SCC_OK);
    EXPECT_EQ(client->OpenProject(project), SCC_OK);
    return *client;
  }
  vdstore::PathInfo Describe(const std::string& path) {
    vdstore::Result<vdstore::PathInfo> info = store->describe(path);
    EXPECT_TRUE(info.ok()) << path << ": " << info.message();
    return info.ok() ? *info : vdstore::PathInfo{};
  }
  size_t VersionCount(const std::string& path) {
    vdstore::Result<vdstore::History> h = store->history(path);
    return h.ok() ? h->versions.size() : 0;
  }
  void Checkout(const std::string& path, bool reserved = true) {
    vdstore::CheckoutOptions o;
    o.reserved = reserved;
    vdstore::Status s = store->checkout(path, o);
    ASSERT_TRUE(s.ok()) << path << ": " << s.message();
  }
  // The product's own error box, answered OK.
  void ExpectErrorBox() {
    ui::Expectation e;
    e.kind = ui::PromptKind::MessageBox;
    e.text = CFileOperationList::kErrorCaption;
    e.answer.button = IDOK;
    user->expect(e);
  }
  bool IdeGot(const std::string& part, DWORD type) const {
    for (const scchost::TextLine& l : client->lines())
      if (l.type == type && l.text.find(part) != std::string::npos) return true;
    return false;
  }

  testsupport::ScriptedUserScope user;
  std::unique_ptr<SccClient> client;
  std::string old_path_;
};

// ---- Status ----

TEST_F(Operations, StatusWordsFollowTheRepositoryState) {
  Checkout(kA, true);
  Checkout(kB, false);
  WriteFile(kPrivate, "mine\n");
  SccClient& c = Open();
  std::vector<LONG> status;
  ASSERT_EQ(c.QueryInfo({kA, kB, kC, kPrivate, kSub}, status), SCC_OK);
  EXPECT_EQ(status, (std::vector<LONG>{0x100B, 0x1003, 0x1, 0x0, 0x1}))
      << "reserved, unreserved, plain element, view-private file, directory element";

  // A snapshot copy changed without a check-out is hijacked.
  client.reset();
  WriteFile(std::string(kSnapDir) + "\\a.c", "changed in the snapshot\n");
  SccClient& snap = Open(kSnapDir);
  ASSERT_EQ(snap.QueryInfo({std::string(kSnapDir) + "\\a.c", std::string(kSnapDir) + "\\b.c"}, status), SCC_OK);
  EXPECT_EQ(status, (std::vector<LONG>{0x801, 0x1}));
  ASSERT_EQ(snap.CloseProject(), SCC_OK);
  EXPECT_EQ(snap.QueryInfo({kA}, status), SCC_E_PROJNOTOPEN);
}

TEST_F(Operations, TheProjectFolderIsReadFreshByEveryQuery) {
  SccClient& c = Open(kSub);
  std::vector<LONG> status;
  ASSERT_EQ(c.QueryInfo({kSub}, status), SCC_OK);
  EXPECT_EQ(status[0], 0x1);
  Checkout(kSub);
  ASSERT_EQ(c.QueryInfo({kSub}, status), SCC_OK);
  EXPECT_EQ(status[0], 0x100B) << "a check-out made behind the provider's back is seen";
}

TEST_F(Operations, PopulateListKeepsTheFilesThatSuitEachCommand) {
  Checkout(kA);
  WriteFile(kPrivate, "mine\n");
  // a.c checked out, b.c plain element, private.c view-private.
  struct Case {
    long command;
    std::vector<std::string> dropped;
  } cases[] = {
      {SCC_COMMAND_GET, {kPrivate}},        {SCC_COMMAND_CHECKOUT, {kA, kPrivate}},
      {SCC_COMMAND_CHECKIN, {kB, kPrivate}}, {SCC_COMMAND_UNCHECKOUT, {kB, kPrivate}},
      {SCC_COMMAND_ADD, {kA, kB}},          {SCC_COMMAND_REMOVE, {kPrivate}},
      {SCC_COMMAND_DIFF, {kPrivate}},       {SCC_COMMAND_HISTORY, {kPrivate}},
      {SCC_COMMAND_RENAME, {kPrivate}},     {SCC_COMMAND_PROPERTIES, {kPrivate}},
      {SCC_COMMAND_OPTIONS, {kA, kB, kPrivate}}, {11, {kA, kB, kPrivate}},
      {15, {kA, kB, kPrivate}},
  };
  SccClient& c = Open();
  for (const Case& k : cases) {
    SCOPED_TRACE("command " + std::to_string(k.command));
    std::vector<scchost::PopulateReport> reported;
    std::vector<LONG> status;
    ASSERT_EQ(c.PopulateList(static_cast<SCCCOMMAND>(k.command), {kA, kB, kPrivate}, reported, status), SCC_OK);
    EXPECT_EQ(status, (std::vector<LONG>{0x100B, 0x1, 0x0}));
    std::vector<std::string> dropped;
    for (const scchost::PopulateReport& r : reported) {
      EXPECT_FALSE(r.add_keep) << "without the option nothing is offered: " << r.file;
      dropped.push_back(r.file);
    }
    EXPECT_EQ(dropped, k.dropped);
  }
}

TEST_F(Operations, PopulateListOffersNewFilesOfTheProjectTreeWhenTheOptionIsOn) {
  const std::string deep = kSub + "\\deeper\\new.c";
  WriteFile(deep, "new\n");
  WriteFile(kPrivate, "mine\n");
  // A link back up the tree must not make the walk go round.
  std::filesystem::create_directory_symlink(Host(kDir), Host(kSub + "\\loop"));
  SccClient& c = Open();
  auto offered = [&] {
    std::vector<scchost::PopulateReport> reported;
    std::vector<LONG> status;
    EXPECT_EQ(c.PopulateList(SCC_COMMAND_ADD, {kPrivate}, reported, status), SCC_OK);
    std::vector<std::string> files;
    for (const scchost::PopulateReport& r : reported) {
      EXPECT_TRUE(r.add_keep) << r.file;
      EXPECT_EQ(r.status, 0) << r.file;
      files.push_back(r.file);
    }
    std::sort(files.begin(), files.end());
    return files;
  };
  EXPECT_TRUE(offered().empty()) << "no PopulateList parameter: off";
  SetSccString("PopulateList", "0");
  EXPECT_TRUE(offered().empty());
  SetSccString("PopulateList", "1");
  EXPECT_EQ(offered(), std::vector<std::string>{deep}) << "the listed file is not offered again";

  // Directory mode lists the folder's files that suit the command and drops nothing.
  std::vector<scchost::PopulateReport> reported;
  std::vector<LONG> status;
  ASSERT_EQ(c.PopulateList(SCC_COMMAND_CHECKOUT, {kDir}, reported, status, 1), SCC_OK);
  std::vector<std::string> files;
  for (const scchost::PopulateReport& r : reported) {
    EXPECT_TRUE(r.add_keep) << r.file;
    files.push_back(r.file);
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{kA, kB}));
  EXPECT_EQ(status[0], SCC_STATUS_INVALID) << "directory mode writes no status";
}

TEST_F(Operations, QueryInfoExHandsARecordPerFile) {
  const std::string longDir = "dir\\" + std::string(120, 'x') + "\\" + std::string(120, 'y');
  ASSERT_TRUE(store->add_files("src", {{longDir + "\\long.c", "long\n"}}).ok());
  const std::string longFile = "M:\\dev\\src\\" + longDir + "\\long.c";
  Checkout(kA);
  SccClient& c = Open();
  std::vector<LONG> status;
  std::vector<scchost::QueryRecord> records;
  ASSERT_EQ(c.QueryInfoEx({kA, kPrivate, longFile}, status, &records), SCC_OK);
  EXPECT_EQ(status, (std::vector<LONG>{0x100B, 0x0, 0x1}));
  ASSERT_EQ(records.size(), 3u);
  for (const scchost::QueryRecord& r : records) EXPECT_EQ(r.size, sizeof(QueryInfoExRecord));
  EXPECT_EQ(records[0].path, kA);
  EXPECT_EQ(records[0].listing, kA + "@@\\main\\CHECKEDOUT from \\main\\1  Rule: CHECKEDOUT");
  EXPECT_EQ(records[1].path, kPrivate);
  const std::string fullListing = longFile + "@@\\main\\1  Rule: \\main\\LATEST";
  ASSERT_GT(fullListing.size(), 260u);
  EXPECT_EQ(records[2].listing, fullListing.substr(fullListing.size() - 260)) << "the last 260 characters";
}

TEST_F(Operations, QueryInfoExForPowerBuilderStopsAtALibraryOutsideVersionControl) {
  SccClient& c = Open(kDir, "POWERBUILDER");
  std::vector<LONG> status;
  std::vector<scchost::QueryRecord> records;
  ASSERT_EQ(c.QueryInfoEx({kPrivate, kA}, status, &records), SCC_OK);
  EXPECT_TRUE(records.empty()) << "no callback";
  EXPECT_EQ(status, (std::vector<LONG>{0x0, SCC_STATUS_INVALID}));
  // PowerBuilder's probe file gets its record like any other.
  ASSERT_EQ(c.QueryInfoEx({kA, kDir + "\\testscc.txt"}, status, &records), SCC_OK);
  EXPECT_EQ(records.size(), 2u);
  EXPECT_EQ(status, (std::vector<LONG>{0x1, 0x0}));
  ASSERT_EQ(c.CloseProject(), SCC_OK);
  EXPECT_EQ(c.QueryInfoEx({kA}, status, &records), SCC_E_PROJNOTOPEN);
  EXPECT_EQ(status[0], 0x1) << "the first status is written before the project test";
}

TEST_F(Operations, GetEventsAnswersWithoutTouchingItsArguments) {
  SccClient& c = Open();
  LONG status = 7, remaining = 9;
  EXPECT_EQ(c.GetEvents(kA, &status, &remaining), SCC_OK);
  EXPECT_EQ(status, 7);
  EXPECT_EQ(remaining, 9);
}

// ---- Remove ----

TEST_F(Operations, RemoveTakesTheNamesOutAndChecksTheDirectoriesInOnce) {
  SccClient& c = Open();
  const size_t dirVersions = VersionCount(kDir);
  const size_t subVersions = VersionCount(kSub);
  ASSERT_EQ(c.Remove({kA, kB, kC, kDir + "\\~sak0001.tmp"}, "gone"), SCC_OK);
  EXPECT_FALSE(testsupport::windows_path_exists(kA));
  EXPECT_FALSE(testsupport::windows_path_exists(kB));
  EXPECT_FALSE(testsupport::windows_path_exists(kC));
  EXPECT_FALSE(Describe(kDir).checked_out);
  EXPECT_FALSE(Describe(kSub).checked_out);
  EXPECT_EQ(VersionCount(kDir), dirVersions + 1) << "one new version for both names";
  EXPECT_EQ(VersionCount(kSub), subVersions + 1);
}

TEST_F(Operations, RemoveUsesADirectoryAlreadyCheckedOutAndChecksItIn) {
  Checkout(kDir, false);
  SccClient& c = Open();
  ASSERT_EQ(c.Remove({kA}, ""), SCC_OK);
  EXPECT_FALSE(testsupport::windows_path_exists(kA));
  EXPECT_FALSE(Describe(kDir).checked_out) << "checked in at the end";
}

TEST_F(Operations, RemoveStopsWithCheckinConflictAndUndoesOnlyItsOwnCheckouts) {
  Checkout("M:\\other\\src\\dir\\sub");
  Checkout("M:\\dev\\src");  // the user's own check-out, made before
  SccClient& c = Open();
  ExpectErrorBox();
  EXPECT_EQ(c.Remove({kA, "M:\\dev\\src\\dir", kC}, ""), SCC_E_CHECKINCONFLICT);
  EXPECT_TRUE(testsupport::windows_path_exists(kA)) << "nothing removed";
  EXPECT_TRUE(testsupport::windows_path_exists(kC));
  EXPECT_FALSE(Describe(kDir).checked_out) << "the call's own check-out is undone";
  EXPECT_FALSE(Describe(kSub).checked_out);
  EXPECT_TRUE(Describe("M:\\dev\\src").checked_out) << "the user's check-out stays";
}

TEST_F(Operations, RemoveOfANameThatFailsGoesOnWithTheOthers) {
  SccClient& c = Open();
  EXPECT_EQ(c.Remove({kDir + "\\missing.c", kA}, ""), SCC_E_NONSPECIFICERROR);
  EXPECT_FALSE(testsupport::windows_path_exists(kA));
  EXPECT_FALSE(Describe(kDir).checked_out) << "the change is checked in";
  EXPECT_TRUE(IdeGot("missing.c", SCC_MSG_ERROR)) << "the product's message reaches the IDE";
}

// ---- Rename ----

TEST_F(Operations, RenameWithinADirectoryChecksItOutAndInOnce) {
  SccClient& c = Open();
  const size_t dirVersions = VersionCount(kDir);
  const std::string target = kDir + "\\renamed.c";
  ASSERT_EQ(c.Rename(kA, target), SCC_OK);
  EXPECT_EQ(testsupport::read_windows_file(target), "alpha\n");
  EXPECT_FALSE(testsupport::windows_path_exists(kA));
  EXPECT_EQ(VersionCount(kDir), dirVersions + 1);
  EXPECT_FALSE(Describe(kDir).checked_out);
  std::vector<LONG> status;
  ASSERT_EQ(c.QueryInfo({target, kA}, status), SCC_OK);
  EXPECT_EQ(status, (std::vector<LONG>{0x1, 0x0}));

  // Into another directory, given relative to the current one.
  ASSERT_TRUE(SetCurrentDirectoryA(kSub.c_str()));
  ASSERT_EQ(c.Rename(target, "moved.c"), SCC_OK);
  EXPECT_EQ(testsupport::read_windows_file(kSub + "\\moved.c"), "alpha\n");
  EXPECT_FALSE(Describe(kDir).checked_out);
  EXPECT_FALSE(Describe(kSub).checked_out);
  SetCurrentDirectoryA("C:\\");
}

TEST_F(Operations, RenameRefusesBeforeTouchingAnything) {
  WriteFile(kDir + "\\private\\x.c", "x\n");
  SccClient& c = Open();
  EXPECT_EQ(c.Rename(kA, kB), SCC_E_FILEALREADYEXISTS);
  EXPECT_EQ(c.Rename(kA, kDir + "\\private\\y.c"), SCC_E_FILENOTCONTROLLED) << "target directory not an element";
  EXPECT_EQ(c.Rename(kDir + "\\private\\x.c", kDir + "\\y.c"), SCC_E_FILENOTCONTROLLED) << "source not an element";
  EXPECT_FALSE(Describe(kDir).checked_out);
  EXPECT_EQ(testsupport::read_windows_file(kA), "alpha\n");

  // A target directory reserved elsewhere: -9, the source directory goes back, and a
  // view-private file at the target path stays as it was.
  Checkout("M:\\other\\src\\dir\\sub");
  WriteFile(kSub + "\\taken.c", "my private work\n");
  ExpectErrorBox();
  EXPECT_EQ(c.Rename(kA, kSub + "\\taken.c"), SCC_E_CHECKINCONFLICT);
  EXPECT_FALSE(Describe(kDir).checked_out);
  EXPECT_EQ(testsupport::read_windows_file(kSub + "\\taken.c"), "my private work\n");
  EXPECT_TRUE(testsupport::windows_path_exists(kA));
}

TEST_F(Operations, RenameOntoAViewPrivateFileReplacesItOnlyOnSuccess) {
  WriteFile(kDir + "\\taken.c", "private\n");
  SccClient& c = Open();
  ASSERT_EQ(c.Rename(kA, kDir + "\\taken.c"), SCC_OK);
  EXPECT_EQ(testsupport::read_windows_file(kDir + "\\taken.c"), "alpha\n");
  for (const auto& e : std::filesystem::directory_iterator(Host(kDir)))
    EXPECT_EQ(e.path().filename().string().find("aside"), std::string::npos) << "left behind: " << e.path();
}

TEST_F(Operations, AFailedMoveGivesBackTheViewPrivateFileAndUndoesItsCheckouts) {
  // A directory cannot move below itself: the product refuses after every check has passed.
  WriteFile(kSub + "\\inside", "private\n");
  Checkout(kSub, false);  // the user's own check-out, made before
  SccClient& c = Open();
  EXPECT_EQ(c.Rename(kSub, kSub + "\\inside"), SCC_E_NONSPECIFICERROR);
  EXPECT_TRUE(IdeGot("lies inside", SCC_MSG_ERROR)) << "the product refused the move itself";
  EXPECT_EQ(testsupport::read_windows_file(kSub + "\\inside"), "private\n") << "put back";
  for (const auto& e : std::filesystem::directory_iterator(Host(kSub)))
    EXPECT_EQ(e.path().filename().string().find("aside"), std::string::npos) << "left behind: " << e.path();
  EXPECT_FALSE(Describe(kDir).checked_out) << "the call's own check-out is undone";
  EXPECT_TRUE(Describe(kSub).checked_out) << "the user's check-out stays";
}

// An IDE calls one server from one thread; several servers of one process (several IDE windows)
// may be called at once, and the process-wide lock keeps their answers apart.
TEST_F(Operations, StatusQueriesOfSeveralServersFromSeveralThreadsAgree) {
  Checkout(kA);
  std::vector<std::unique_ptr<SccClient>> clients;
  for (int t = 0; t < 4; ++t) {
    clients.push_back(std::make_unique<SccClient>(testsupport::build_lib_dir() + "/libvdscc.so"));
    ASSERT_EQ(clients.back()->Initialize("Microsoft Visual Studio"), SCC_OK);
    ASSERT_EQ(clients.back()->OpenProject(kDir), SCC_OK);
  }
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      SccClient& c = *clients[static_cast<size_t>(t)];
      for (int i = 0; i < 20; ++i) {
        std::vector<LONG> status;
        if (c.QueryInfo({kA, kB, kPrivate}, status) != SCC_OK || status != std::vector<LONG>{0x100B, 0x1, 0x0})
          ++wrong;
        std::vector<scchost::PopulateReport> reported;
        if (c.PopulateList(SCC_COMMAND_CHECKIN, {kA, kB}, reported, status) != SCC_OK || reported.size() != 1)
          ++wrong;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  clients.clear();
}

// ---- Get ----

TEST_F(Operations, GetUpdatesSnapshotFilesAndGoesOnAfterAFailure) {
  SetSccNumber("DebugTrace", 1);
  SetSccNumber("DebugTrace2", 1);
  ASSERT_TRUE(store->add_files("src", {{"dir\\a.c", "alpha 2\n"}}, "newer").ok());
  const std::string snapA = std::string(kSnapDir) + "\\a.c";
  EXPECT_EQ(testsupport::read_windows_file(snapA), "alpha\n");
  SccClient& c = Open(kSnapDir);
  const std::string outside = "C:\\elsewhere\\x.c";
  EXPECT_EQ(c.Get({outside, snapA}), SCC_E_NONSPECIFICERROR);
  EXPECT_EQ(testsupport::read_windows_file(snapA), "alpha 2\n") << "the second file is updated";
  EXPECT_TRUE(IdeGot("Update Failed for File: " + outside, SCC_MSG_ERROR));
  EXPECT_TRUE(IdeGot("    Updating File: " + snapA, SCC_MSG_INFO));

  client.reset();
  SccClient& dyn = Open();
  EXPECT_EQ(dyn.Get({kA}), SCC_OK);
  EXPECT_FALSE(IdeGot("Updating File", SCC_MSG_INFO)) << "nothing to do in a dynamic view";
}

// ---- Tools ----

TEST_F(Operations, QuickDiffComparesACheckedOutFileWithItsPredecessor) {
  SccClient& c = Open();
  EXPECT_EQ(c.Diff(kA, SCC_DIFF_QD_CONTENTS), SCC_OK) << "not checked out";
  EXPECT_TRUE(Started().empty()) << "nothing is started for a file that is not checked out";
  Checkout(kA);
  EXPECT_EQ(c.Diff(kA, SCC_DIFF_QD_CHECKSUM), SCC_OK) << "unchanged";
  WriteFile(kA, "changed\n");
  EXPECT_EQ(c.Diff(kA, SCC_DIFF_QD_TIME), SCC_I_FILEDIFFERS);
  EXPECT_EQ(Started(), std::vector<std::string>(
                           2, "show=0 vandtool diff -options -status_only -predecessor \"" + kA + "\""));
}

TEST_F(Operations, AQuickDiffThatDidNotRunIsAFailureNotIdentical) {
  Checkout(kA);
  SccClient& c = Open();
  // A comparison tool that fails (exit code 3) comes first in the search path.
  const std::string fake = testsupport::machine_root().scratch("fakebin");
  testsupport::write_host_file(fake + "/vandtool", "#!/bin/sh\nexit 3\n");
  std::filesystem::permissions(fake + "/vandtool", std::filesystem::perms::owner_all);
  setenv("PATH", (fake + ":" + getenv("PATH")).c_str(), 1);
  EXPECT_EQ(c.Diff(kA, SCC_DIFF_QD_CONTENTS), SCC_E_NONSPECIFICERROR);
  EXPECT_TRUE(IdeGot("exit code 3", SCC_MSG_ERROR));

  // No tool at all: every tool operation says so and fails.
  win::clear_recorded_calls();
  setenv("PATH", fake.c_str(), 1);
  std::filesystem::remove(fake + "/vandtool");
  c.clear_lines();
  EXPECT_EQ(c.Diff(kA, SCC_DIFF_QD_CONTENTS), SCC_E_NONSPECIFICERROR);
  EXPECT_EQ(c.Diff(kA), SCC_E_NONSPECIFICERROR);
  EXPECT_EQ(c.History({kA}), SCC_E_NONSPECIFICERROR);
  EXPECT_EQ(c.Properties(kA), SCC_E_NONSPECIFICERROR);
  EXPECT_EQ(c.RunScc({}), SCC_E_NONSPECIFICERROR);
  int told = 0;
  for (const scchost::TextLine& l : c.lines())
    if (l.type == SCC_MSG_ERROR && l.text.rfind("Could not start the tool: ", 0) == 0) ++told;
  EXPECT_EQ(told, 5);
  EXPECT_TRUE(Started().empty());
}

TEST_F(Operations, ToolsStartWithTheirQuotedPaths) {
  const std::string blank = kDir + "\\with blank.c";
  ASSERT_TRUE(store->add_files("src", {{"dir\\with blank.c", "b\n"}}).ok());
  SccClient& c = Open();
  EXPECT_EQ(c.Diff(blank), SCC_OK);
  EXPECT_EQ(c.History({kA, blank}), SCC_OK);
  EXPECT_EQ(c.Properties(blank), SCC_OK);
  EXPECT_EQ(c.Properties("Z:\\tmp"), SCC_OK) << "outside any view nothing starts";
  // A name that cannot be quoted safely is refused, never passed on.
  EXPECT_EQ(c.History({kDir + "\\a\"b.c"}), SCC_E_NONSPECIFICERROR);
  EXPECT_TRUE(IdeGot("This path cannot be passed to a tool: ", SCC_MSG_ERROR));
  EXPECT_EQ(c.RunScc({kA}), SCC_OK);
  EXPECT_EQ(Started(), (std::vector<std::string>{
                           "show=0 vandtool diff -graphical -predecessor \"" + blank + "\"",
                           "show=10 vandhistory \"" + kA + "\" \"" + blank + "\"",
                           "show=10 vanddescribe \"" + blank + "\"",
                           "show=10 vandexplorer \"" + kDir + "\"",
                       }));
  ASSERT_EQ(c.CloseProject(), SCC_OK);
  win::clear_recorded_calls();
  EXPECT_EQ(c.RunScc({}), SCC_OK);
  EXPECT_EQ(Started(), std::vector<std::string>{"show=10 vandexplorer"}) << "no project open anywhere";
  EXPECT_EQ(c.History({kA}), SCC_E_PROJNOTOPEN);
}

TEST_F(Operations, HijackedFilesGetTheMessageAndNoTool) {
  const std::string snapA = std::string(kSnapDir) + "\\a.c";
  const std::string snapB = std::string(kSnapDir) + "\\b.c";
  WriteFile(snapA, "hijacked\n");
  SccClient& c = Open(kSnapDir);
  const char* message = "This operation is not supported for a hijacked file.";
  EXPECT_EQ(c.Diff(snapA), SCC_OK);
  EXPECT_EQ(c.Properties(snapA), SCC_OK);
  EXPECT_EQ(c.History({snapA}), SCC_OK);
  EXPECT_TRUE(Started().empty());
  EXPECT_EQ(c.History({snapA, snapB, std::string(kSnapDir) + "\\sub\\c.c"}), SCC_OK);
  EXPECT_EQ(Started(), std::vector<std::string>{"show=10 vandhistory \"" + snapB + "\" \"" + kSnapDir +
                                                "\\sub\\c.c\""});
  int told = 0;
  for (const scchost::TextLine& l : c.lines())
    if (l.text == message) {
      EXPECT_EQ(l.type, static_cast<DWORD>(SCC_MSG_ERROR));
      ++told;
    }
  EXPECT_EQ(told, 4);
}

// ---- Command options ----

ui::Expectation Sheet(int caption_id, std::vector<ui::Step> steps,
                      std::function<void(const ui::Prompt&)> inspect = {}) {
  ui::Expectation e;
  e.kind = ui::PromptKind::PropertySheet;
  e.id = caption_id;
  e.steps = std::move(steps);
  e.inspect = std::move(inspect);
  return e;
}

const ui::Control* Box(const ui::Prompt& p, int id) {
  for (const ui::Page& page : p.pages)
    if (const ui::Control* c = page.find(id)) return c;
  return nullptr;
}

TEST_F(Operations, CheckoutOptionsRoundTripIntoTheCheckout) {
  SccClient& c = Open();
  LPVOID word = nullptr;
  EXPECT_EQ(c.GetCommandOptions(SCC_COMMAND_CHECKOUT, nullptr), SCC_I_ADV_SUPPORT) << "asks only";
  user->expect(Sheet(2059, {ui::Step::set_check(1002, 0), ui::Step::set_check(1018, 1), ui::Step::press(IDOK)},
                     [](const ui::Prompt& p) {
                       EXPECT_EQ(p.caption, "Options");
                       EXPECT_NE(p.style & 0x80u, 0u) << "no Apply button";
                       ASSERT_EQ(p.pages.size(), 1u) << "no activity page outside a WKF view";
                       EXPECT_EQ(p.pages[0].caption, "Vandrel - Checkout");
                       EXPECT_EQ(Box(p, 1002)->check, 1) << "the user's default is reserved";
                       EXPECT_TRUE(Box(p, 1013)->enabled);
                     }));
  ASSERT_EQ(c.GetCommandOptions(SCC_COMMAND_CHECKOUT, &word), SCC_OK);
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(*static_cast<LONG*>(word), 0x400 | 0x2000 | 0x1000);
  // The word handed out comes back with the check-out: unreserved.
  ASSERT_EQ(c.Checkout({kA}, "co", 0, static_cast<LONG*>(word)), SCC_OK);
  EXPECT_TRUE(Describe(kA).checked_out);
  EXPECT_FALSE(Describe(kA).reserved);

  // The same address again pre-selects the last choice; Cancel keeps it.
  user->expect(Sheet(2059, {ui::Step::press(IDCANCEL)}, [](const ui::Prompt& p) {
    EXPECT_EQ(Box(p, 1002)->check, 0);
    EXPECT_EQ(Box(p, 1018)->check, 1);
  }));
  LPVOID again = word;
  EXPECT_EQ(c.GetCommandOptions(SCC_COMMAND_CHECKOUT, &again), SCC_I_OPERATIONCANCELED);
  EXPECT_EQ(*static_cast<LONG*>(word), 0x400 | 0x2000 | 0x1000);
}

TEST_F(Operations, EachCommandDialogYieldsItsWord) {
  SccClient& c = Open();
  struct Case {
    SCCCOMMAND command;
    ui::PromptKind kind;
    int id;
    std::vector<ui::Step> steps;
    LONG word;
  } cases[] = {
      {SCC_COMMAND_CHECKIN, ui::PromptKind::Dialog, 10000,
       {ui::Step::set_check(10002, 1), ui::Step::set_check(10001, 1), ui::Step::press(IDOK)}, 0x400 | 0x2000 | 0x208},
      {SCC_COMMAND_UNCHECKOUT, ui::PromptKind::Dialog, 10002, {ui::Step::set_check(1004, 1), ui::Step::press(IDOK)},
       0x2C00},
      {SCC_COMMAND_UNCHECKOUT, ui::PromptKind::Dialog, 10002, {ui::Step::set_check(1004, 0), ui::Step::press(IDOK)},
       0x2400},
      {SCC_COMMAND_ADD, ui::PromptKind::PropertySheet, 2059,
       {ui::Step::set_check(1002, 1), ui::Step::set_check(1018, 1), ui::Step::press(IDOK)}, 0x3000},
      {SCC_COMMAND_ADD, ui::PromptKind::PropertySheet, 2059, {ui::Step::set_check(1018, 0), ui::Step::press(IDOK)},
       0x2000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("command " + std::to_string(k.command) + " word " + std::to_string(k.word));
    ui::Expectation e;
    e.kind = k.kind;
    e.id = k.id;
    e.steps = k.steps;
    user->expect(e);
    LPVOID word = nullptr;
    ASSERT_EQ(c.GetCommandOptions(k.command, &word), SCC_OK);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(*static_cast<LONG*>(word), k.word);
  }
  for (SCCCOMMAND none : {SCC_COMMAND_GET, SCC_COMMAND_REMOVE, SCC_COMMAND_DIFF, SCC_COMMAND_HISTORY,
                          SCC_COMMAND_RENAME, SCC_COMMAND_PROPERTIES}) {
    LPVOID word = nullptr;
    EXPECT_EQ(c.GetCommandOptions(none, &word), SCC_OK) << none;
    EXPECT_EQ(word, nullptr);
  }
  EXPECT_EQ(c.GetCommandOptions(SCC_COMMAND_ADD, nullptr), SCC_OK) << "no WKF view: add has no options";
  EXPECT_EQ(c.GetCommandOptions(SCC_COMMAND_CHECKIN, nullptr), SCC_I_ADV_SUPPORT);
}

TEST_F(Operations, GeneralOptionsWriteTheUsersDefaults) {
  SccClient& c = Open();
  // Toggling Get: the restart warning once, then both values written.
  user->expect(Sheet(1, {ui::Step::set_check(1001, 0), ui::Step::set_check(1000, 1), ui::Step::press(IDOK)},
                     [](const ui::Prompt& p) {
                       EXPECT_EQ(p.caption, "Tolvar Vandrel Options");
                       ASSERT_EQ(p.pages.size(), 2u);
                       EXPECT_EQ(p.pages[1].template_id, 10003) << "the Operations page";
                       EXPECT_FALSE(Box(p, 1028)->visible) << "the note only in mode 1";
                       EXPECT_EQ(Box(p, 1001)->check, 1) << "Get enabled by default";
                     }));
  user->expect_message("You must restart the application", IDOK);
  LPVOID none = nullptr;
  ASSERT_EQ(c.GetCommandOptions(SCC_COMMAND_OPTIONS, &none), SCC_OK);
  char text[10] = {};
  ASSERT_EQ(ntregy_get_app_param("SCC", "GetEnabled", sizeof text, text, nullptr), 0u);
  EXPECT_STREQ(text, "0");
  ASSERT_EQ(ntregy_get_app_param("SCC", "PopulateList", sizeof text, text, nullptr), 0u);
  EXPECT_STREQ(text, "1");

  // Reserved off on the Operations page clears and disables "unreserved if already reserved".
  user->expect(Sheet(1,
                     {ui::Step::page(1), ui::Step::set_check(1012, 1), ui::Step::set_check(1006, 0),
                      ui::Step::press(IDOK)}));
  ASSERT_EQ(c.GetCommandOptions(SCC_COMMAND_OPTIONS, &none), SCC_OK);
  client.reset();
  SccClient& again = Open();
  user->expect(Sheet(1, {ui::Step::page(1), ui::Step::press(IDCANCEL)}, [](const ui::Prompt& p) {
    EXPECT_EQ(Box(p, 1006)->check, 0);
    EXPECT_EQ(Box(p, 1012)->check, 0) << "cleared with reserved";
  }));
  EXPECT_EQ(again.GetCommandOptions(SCC_COMMAND_OPTIONS, &none), SCC_I_OPERATIONCANCELED);
}

TEST_F(Operations, OptionsPagesFollowTheCaller) {
  struct Case {
    const char* caller;
    int operations_page;
    bool note;
    const char* written;  // the parameter the identical box writes
  } cases[] = {
      {"VsScc", 106, true, "ciVSNETAllowIdentical"},
      {"VssProvider", 10003, true, "ciVSNETAllowIdentical"},
      {"Tolvar Vandrel - Eclipse Plugin", 10003, false, "ciAllowIdentical"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.caller);
    SccClient& c = Open(kDir, k.caller);
    const int identical = 1019;
    user->expect(Sheet(1, {ui::Step::page(1), ui::Step::set_check(identical, 1), ui::Step::press(IDOK)},
                       [&](const ui::Prompt& p) {
                         ASSERT_EQ(p.pages.size(), 2u);
                         EXPECT_EQ(p.pages[1].template_id, k.operations_page);
                         EXPECT_EQ(Box(p, 1028)->visible, k.note);
                       }));
    LPVOID none = nullptr;
    ASSERT_EQ(c.GetCommandOptions(SCC_COMMAND_OPTIONS, &none), SCC_OK);
    DWORD value = 0;
    ASSERT_EQ(ntregy_get_app_param("SCC", k.written, sizeof value, &value, nullptr), 0u);
    EXPECT_EQ(value, 1u);
    client.reset();
  }
  // In mode 16 the preserve-time choice goes to the Eclipse parameter, not to the user's default.
  DWORD userDefault = 7;
  ASSERT_EQ(ntregy_get_app_param("vdcmndlg", "CheckoutPreserveTime", sizeof userDefault, &userDefault, nullptr), 0u)
      << "written by the VssProvider page above";
  SccClient& eclipse = Open(kDir, "Tolvar Vandrel - Eclipse Plugin");
  user->expect(Sheet(1, {ui::Step::page(1), ui::Step::set_check(1023, userDefault ? 0 : 1), ui::Step::press(IDOK)}));
  LPVOID none = nullptr;
  ASSERT_EQ(eclipse.GetCommandOptions(SCC_COMMAND_OPTIONS, &none), SCC_OK);
  DWORD value = 1;
  ASSERT_EQ(ntregy_get_app_param("SCC", "coEclipsePtime", sizeof value, &value, nullptr), 0u);
  EXPECT_EQ(value, userDefault ? 0u : 1u);
  ASSERT_EQ(ntregy_get_app_param("vdcmndlg", "CheckoutPreserveTime", sizeof value, &value, nullptr), 0u);
  EXPECT_EQ(value, userDefault) << "the common dialogs' default is left alone";
}

TEST_F(Operations, SetOptionAnswersOnlyTheSharedSubprojectOption) {
  SetSccNumber("DebugTrace", 1);
  SccClient& c = Open();
  struct Case {
    long option;
    long result;
    const char* line;  // "" for no line
  } cases[] = {
      {1, SCC_E_OPNOTSUPPORTED, "SetOption(SCC_OPT_EVENTQUEUE (0x1), 0x1)"},
      {2, SCC_E_OPNOTSUPPORTED, "SetOption(SCC_OPT_USERDATA (0x2), 0x1)"},
      {3, SCC_E_OPNOTSUPPORTED, "SetOption(SCC_OPT_HASCANCELMODE (0x3), 0x1)"},
      {4, SCC_E_OPNOTSUPPORTED, "SetOption(SCC_OPT_NAMECHANGEPFN (0x4), 0x1)"},
      {5, SCC_E_OPNOTSUPPORTED, "SetOption(SCC_OPT_SCCCHECKOUTONLY (0x5), 0x1)"},
      {6, SCC_I_SHARESUBPROJOK, "SetOption(SCC_OPT_SHARESUBPROJ (0x6), 0x1)"},
      {7, SCC_E_OPNOTSUPPORTED, ""},
      {0, SCC_E_OPNOTSUPPORTED, ""},
  };
  for (const Case& k : cases) {
    c.clear_lines();
    EXPECT_EQ(c.SetOption(k.option, 1), k.result) << k.option;
    if (*k.line) {
      ASSERT_EQ(c.lines().size(), 1u) << k.option;
      EXPECT_EQ(c.lines()[0].text.rfind(std::string(k.line) + " (Timestamp:  ", 0), 0u) << c.lines()[0].text;
    } else {
      EXPECT_TRUE(c.lines().empty()) << k.option;
    }
  }
}

}  // namespace
