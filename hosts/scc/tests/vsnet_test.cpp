// Visual Studio .NET ("VsScc") opening a solution from version control through libvdscc.so: the
// files hidden and brought back at each step, the registry's list of hidden files after each
// step, the checks of the project folder, the populate list's filters, and an IDE killed while
// files are hidden, whose files the next process brings back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "nt/ntregy.h"
#include "sccclient/SccClient.h"
#include "scc_fixture.h"
#include "testsupport/machine_root.h"
#include "testsupport/programs.h"
#include "testsupport/scripted_user.h"
#include "testsupport/winfiles.h"
#include "win/machine.h"
#include "win/winfile.h"
#include "ui/winui.h"

namespace {

using scchost::SccClient;
using testsupport::read_windows_file;
using testsupport::windows_path_exists;

const std::string kShop = "M:\\dev\\src\\shop";
const std::string kSln = kShop + "\\Shop.sln";
const std::string kWeb = kShop + "\\Web\\Web.csproj";
const std::string kLib = kShop + "\\Lib\\Lib.csproj";
const std::string kNotes = kShop + "\\notes.txt";
const std::string kSolutionScc = kShop + "\\Shop.vssscc";

// The solution's source-control section as the IDE writes it (backslashes doubled).
const char* kSolutionText =
    "Global\r\n"
    "\tGlobalSection(SourceCodeControl) = preSolution\r\n"
    "\t\tSccNumberOfProjects = 3\r\n"
    "\t\tSccLocalPath0 = .\r\n"
    "\t\tSccProjectUniqueName1 = Web\\\\Web.csproj\r\n"
    "\t\tSccLocalPath1 = .\r\n"
    "\t\tSccProjectUniqueName2 = Lib\\\\Lib.csproj\r\n"
    "\t\tSccLocalPath2 = .\r\n"
    "\tEndGlobalSection\r\n"
    "EndGlobal\r\n";

std::string ListKey() { return std::string(ntregy_get_common_key()) + "\\SCC\\CHECKEDOUT_FILES"; }

// The registry's list of hidden files, "path:status", sorted.
std::vector<std::string> Listed() {
  std::vector<std::string> out;
  for (int i = 0;; ++i) {
    char name[261] = {};
    DWORD status = 0;
    HKEY key = nullptr;
    if (ntregy_get_value(HKEY_CURRENT_USER, ListKey().c_str(), ("filename" + std::to_string(i)).c_str(), name, 260,
                         &key) != 0)
      break;
    ntregy_close_key(key);
    if (ntregy_get_value(HKEY_CURRENT_USER, ListKey().c_str(), ("co_status" + std::to_string(i)).c_str(), &status,
                         sizeof status, &key) != 0)
      break;
    ntregy_close_key(key);
    out.push_back(std::string(name) + ":" + std::to_string(status));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// An entry as a server of an earlier process wrote it.
void ListAsHidden(int index, const std::string& path, DWORD status) {
  char name[260] = {};
  path.copy(name, sizeof name - 1);
  HKEY key = nullptr;
  ASSERT_EQ(ntregy_create_value(HKEY_CURRENT_USER, ListKey().c_str(), ("filename" + std::to_string(index)).c_str(),
                                name, sizeof name, REG_SZ, &key), 0u);
  ntregy_close_key(key);
  ASSERT_EQ(ntregy_create_value(HKEY_CURRENT_USER, ListKey().c_str(), ("co_status" + std::to_string(index)).c_str(),
                                &status, sizeof status, REG_DWORD, &key), 0u);
  ntregy_close_key(key);
}

std::string SccKey() { return std::string(ntregy_get_common_key()) + "\\SCC"; }

void SetSccValue(const char* name, const void* data, DWORD size, DWORD type) {
  HKEY key = nullptr;
  ASSERT_EQ(ntregy_create_value(HKEY_CURRENT_USER, SccKey().c_str(), name, data, size, type, &key), 0u) << name;
  ntregy_close_key(key);
}

bool SccValueExists(const char* name) {
  char buffer[1024];
  HKEY key = nullptr;
  const DWORD rc = ntregy_get_value(HKEY_CURRENT_USER, SccKey().c_str(), name, buffer, sizeof buffer, &key);
  if (rc == 0) ntregy_close_key(key);
  return rc == 0;
}

void SetParam(const char* name, DWORD value) {
  ASSERT_EQ(ntregy_set_app_param("SCC", name, NTREGY_PARAM_NUMBER, &value, 0), 0u) << name;
}

class VsNetThroughHost : public scc_test::SccInstallation {
 protected:
  void SetUp() override {
    scc_test::SccInstallation::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(store->make_view("other").ok());
    vdstore::Status added = store->add_files("src", {{"shop\\Shop.sln", kSolutionText},
                                                     {"shop\\Shop.vssscc", "scc\n"},
                                                     {"shop\\notes.txt", "notes\n"},
                                                     {"shop\\tools.vcproj", "tools\n"},
                                                     {"shop\\Web\\Web.csproj", "web project\n"},
                                                     {"shop\\Lib\\Lib.csproj", "lib project\n"},
                                                     {"myproj\\main.cs", "main\n"}},
                                             "solution");
    ASSERT_TRUE(added.ok()) << added.message();
    // The case lines of the server's Get reach the IDE.
    SetParam("DebugTrace2", 1);
    SetParam("DebugTrace", 1);
  }
  void TearDown() override {
    clients.clear();
    user.expect_done();
  }

  SccClient& Start() {
    clients.push_back(std::make_unique<SccClient>(testsupport::build_lib_dir() + "/libvdscc.so"));
    EXPECT_EQ(clients.back()->Initialize("VsScc"), SCC_OK);
    return *clients.back();
  }
  // Open from source control: the folder browser answered with the shop's folder.
  void ChooseShop(SccClient& ide) {
    user->expect_folder(kShop);
    std::string name, path = "C:\\";
    ASSERT_EQ(ide.GetProjPath(name, path, true), SCC_OK);
    EXPECT_EQ(name, "shop");
  }
  static bool Saw(SccClient& ide, const std::string& part) {
    for (const scchost::TextLine& l : ide.lines())
      if (l.text.find(part) != std::string::npos) return true;
    return false;
  }
  static std::vector<std::string> Files(const std::vector<scchost::PopulateReport>& reported) {
    std::vector<std::string> out;
    for (const auto& r : reported) out.push_back(std::string(r.add_keep ? "+" : "-") + r.file);
    std::sort(out.begin(), out.end());
    return out;
  }

  testsupport::ScriptedUserScope user;
  std::vector<std::unique_ptr<SccClient>> clients;
};

TEST_F(VsNetThroughHost, OpeningASolutionHidesItsFilesAndEveryGetBringsThemBack) {
  // What a process that died left hidden: the user's edits, moved aside.
  const std::string stale = "M:\\dev\\src\\dir\\b.c";
  ASSERT_TRUE(store->checkout(stale).ok());
  ASSERT_TRUE(win::write_file(stale.c_str(), "edits of a dead session\n"));
  ASSERT_TRUE(MoveFileA(stale.c_str(), (stale + ".tmp").c_str()));
  ListAsHidden(0, stale, 1);
  // The web project is checked out with edits: it is moved aside, the others whited out.
  ASSERT_TRUE(store->checkout(kWeb).ok());
  ASSERT_TRUE(win::write_file(kWeb.c_str(), "web edits\n"));
  SetSccValue("OFS Dir", "M:\\dev\\src", 11, REG_SZ);

  SccClient& ide = Start();
  EXPECT_EQ(read_windows_file(stale), "edits of a dead session\n") << "brought back at Initialize";
  EXPECT_TRUE(Listed().empty());

  // The browser starts at "OFS Dir", which is used once.
  ui::Expectation browse;
  browse.kind = ui::PromptKind::FolderBrowser;
  browse.answer.ok = true;
  browse.answer.path = kShop;
  browse.inspect = [](const ui::Prompt& p) { EXPECT_EQ(p.initial, "M:\\dev\\src"); };
  user->expect(browse);
  std::string name, path = "C:\\";
  ASSERT_EQ(ide.GetProjPath(name, path, true), SCC_OK);
  EXPECT_EQ(path, kShop);
  EXPECT_FALSE(SccValueExists("OFS Dir"));
  ASSERT_EQ(ide.OpenProject(kShop), SCC_OK);

  // The folder's list hides the solution and leaves out the project files.
  std::vector<scchost::PopulateReport> reported;
  std::vector<LONG> status;
  ASSERT_EQ(ide.PopulateList(SCC_COMMAND_GET, {kShop}, reported, status, 1), SCC_OK);
  EXPECT_EQ(Files(reported), (std::vector<std::string>{"+" + kSln, "+" + kSolutionScc, "+" + kNotes}));
  EXPECT_FALSE(windows_path_exists(kSln));
  EXPECT_EQ(Listed(), std::vector<std::string>{kSln + ":0"});

  // The IDE gets the solution alone: it comes back, and its projects go.
  ASSERT_EQ(ide.Get({kSln}), SCC_OK);
  EXPECT_TRUE(Saw(ide, "Case is (m_GetProjPathEntered && (nFiles == 1))"));
  EXPECT_EQ(read_windows_file(kSln), kSolutionText);
  EXPECT_FALSE(windows_path_exists(kWeb));
  EXPECT_EQ(read_windows_file(kWeb + ".tmp"), "web edits\n");
  EXPECT_FALSE(windows_path_exists(kLib));
  EXPECT_EQ(Listed(), (std::vector<std::string>{kLib + ":0", kWeb + ":1"}));

  // Later Gets bring listed files back one by one; an unlisted file is left alone.
  ide.clear_lines();
  ASSERT_EQ(ide.Get({kNotes}), SCC_OK);
  EXPECT_TRUE(Saw(ide, "Case is (!m_CheckedOutList.IsEmpty())"));
  EXPECT_EQ(Listed(), (std::vector<std::string>{kLib + ":0", kWeb + ":1"}));
  ASSERT_EQ(ide.Get({kLib, kWeb}), SCC_OK);
  EXPECT_EQ(read_windows_file(kLib), "lib project\n");
  EXPECT_EQ(read_windows_file(kWeb), "web edits\n");
  EXPECT_FALSE(windows_path_exists(kWeb + ".tmp"));
  EXPECT_TRUE(Listed().empty());

  // With nothing listed, the open-from-source-control flag decides whether the general Get runs.
  struct FlagCase {
    const char* file;
    const char* ofsc;  // the registry flag, or null for none
    const char* caseLine;
    bool generalGet;
  };
  const FlagCase flagCases[] = {
      {"\\notes.txt", nullptr, "Case is (OFSC - REG FLAG)", false},
      {"\\Shop.vssscc", nullptr, "Case is (OFSC - SCC)", true},
      {"\\notes.txt", nullptr, "Case is (all else)", true},
      {"\\notes.txt", "1", "OFSC Reg Flag read successfully.", false},
      {"\\notes.txt", "0", "OFSC Reg Flag read successfully.", true},
  };
  for (const FlagCase& c : flagCases) {
    if (c.ofsc) {
      const DWORD flag = c.ofsc[0] == '1' ? 1 : 0;
      SetSccValue("OFSC", &flag, sizeof flag, REG_DWORD);
    }
    ide.clear_lines();
    EXPECT_EQ(ide.Get({kShop + c.file}), SCC_OK) << c.file;
    EXPECT_TRUE(Saw(ide, c.caseLine)) << c.file << ": " << c.caseLine;
    EXPECT_EQ(Saw(ide, "Updating File") || Saw(ide, "Entering Get"), c.generalGet) << c.file << " " << c.caseLine;
  }

  // Opened again with the solution checked out: the IDE gets several files first. A moved file is
  // copied back and stays listed; the next Get brings everything back (the copy equals its hidden
  // file, which goes) and hides the solution's projects again.
  ASSERT_TRUE(store->checkout(kSln).ok());
  ChooseShop(ide);
  ASSERT_EQ(ide.PopulateList(SCC_COMMAND_GET, {kShop}, reported, status, 1), SCC_OK);
  EXPECT_EQ(Listed(), std::vector<std::string>{kSln + ":1"});
  ide.clear_lines();
  ASSERT_EQ(ide.Get({kSln, kNotes}), SCC_OK);
  EXPECT_TRUE(Saw(ide, "Case is (m_GetProjPathEntered)"));
  EXPECT_EQ(read_windows_file(kSln), kSolutionText);
  EXPECT_TRUE(windows_path_exists(kSln + ".tmp"));
  EXPECT_EQ(Listed(), std::vector<std::string>{kSln + ":1"});
  ASSERT_EQ(ide.Get({kSln}), SCC_OK);
  EXPECT_TRUE(Saw(ide, "Case is (m_FirstGet)"));
  EXPECT_EQ(read_windows_file(kSln), kSolutionText);
  EXPECT_FALSE(windows_path_exists(kSln + ".tmp"));
  EXPECT_FALSE(windows_path_exists(kWeb));
  EXPECT_FALSE(windows_path_exists(kLib));
  EXPECT_EQ(Listed(), (std::vector<std::string>{kLib + ":0", kWeb + ":1"}));

  // A second server brings nothing back; the last Uninitialize brings everything back.
  SccClient& second = Start();
  EXPECT_EQ(Listed(), (std::vector<std::string>{kLib + ":0", kWeb + ":1"}));
  EXPECT_EQ(second.Uninitialize(), SCC_OK);
  EXPECT_EQ(Listed(), (std::vector<std::string>{kLib + ":0", kWeb + ":1"}));
  EXPECT_EQ(ide.Uninitialize(), SCC_OK);
  EXPECT_EQ(read_windows_file(kWeb), "web edits\n");
  EXPECT_EQ(read_windows_file(kLib), "lib project\n");
  EXPECT_TRUE(Listed().empty());
}
TEST_F(VsNetThroughHost, TheListLeavesOutProjectFilesButNotFilesOfAFolderNamedProj) {
  SccClient& ide = Start();
  ChooseShop(ide);
  ASSERT_EQ(ide.OpenProject(kShop), SCC_OK);
  const std::string inProjFolder = "M:\\dev\\src\\myproj\\main.cs";
  const std::string sccFile = kShop + "\\Web\\Web.vsscc";
  ASSERT_TRUE(win::write_file(sccFile.c_str(), "private\n"));
  std::vector<scchost::PopulateReport> reported;
  std::vector<LONG> status;
  // Check-in suits none of them: each is reported with 1, left out, or hidden.
  ASSERT_EQ(ide.PopulateList(SCC_COMMAND_CHECKIN, {inProjFolder, kShop + "\\tools.vcproj", sccFile, kSln, kNotes},
                             reported, status, 0),
            SCC_OK);
  EXPECT_EQ(Files(reported), (std::vector<std::string>{"+" + inProjFolder, "+" + kSln, "+" + kNotes}));
  EXPECT_EQ(Listed(), std::vector<std::string>{kSln + ":0"});
  EXPECT_EQ(status[0], SCC_STATUS_CONTROLLED);
}

TEST_F(VsNetThroughHost, ASolutionsListHidesNothingOutsideItsView) {
  // The sidecar list names projects in its folder, above it, and in another view.
  const std::string sidecar = kShop + "\\Shop.vdscc";
  ASSERT_TRUE(win::write_file(sidecar.c_str(),
                              "* projects\nWeb\\Web.csproj\n.\\Lib\\Lib.csproj\n..\\..\\..\\..\\other\\src\\dir\\a.c\n\nEMPTY\n"));
  SccClient& ide = Start();
  ChooseShop(ide);
  ASSERT_EQ(ide.OpenProject(kShop), SCC_OK);
  ASSERT_EQ(ide.Get({kSln}), SCC_OK);
  EXPECT_EQ(Listed(), (std::vector<std::string>{kLib + ":0", kWeb + ":0"}));
  EXPECT_EQ(read_windows_file("M:\\other\\src\\dir\\a.c"), "alpha\n");
  EXPECT_TRUE(Saw(ide, "Not in the solution's view"));
  EXPECT_EQ(ide.Uninitialize(), SCC_OK);
  EXPECT_TRUE(Listed().empty());

  // A list naming a project that does not exist ends the Get with a failure, the solution back.
  ASSERT_TRUE(win::write_file(sidecar.c_str(), "Web\\Missing.csproj\n"));
  SccClient& again = Start();
  ChooseShop(again);
  ASSERT_EQ(again.OpenProject(kShop), SCC_OK);
  EXPECT_EQ(again.Get({kSln}), SCC_E_NONSPECIFICERROR);
  EXPECT_EQ(read_windows_file(kSln), kSolutionText);
  EXPECT_TRUE(Listed().empty());
}

TEST_F(VsNetThroughHost, AFolderWithSolutionsOpenedBeforeIsRefusedOrAskedAbout) {
  struct Case {
    const char* name;
    std::vector<const char*> files;
    const char* message;  // the part of the message shown, or null
    int button;
    long result;
  };
  const Case cases[] = {
      {"nothing opened", {"a.sln", "b.txt"}, nullptr, 0, SCC_OK},
      {"one opened solution", {"a.sln", "a.suo"}, "has already been opened from source control", IDOK,
       SCC_I_OPERATIONCANCELED},
      {"more solutions than options, yes", {"a.sln", "b.sln", "a.suo"}, "Do you want to proceed?", IDYES, SCC_OK},
      {"more solutions than options, no", {"a.sln", "b.sln", "a.suo"}, "Do you want to proceed?", IDNO,
       SCC_I_OPERATIONCANCELED},
      {"capitals do not count", {"A.SLN", "a.suo"}, "Do you want to proceed?", IDYES, SCC_OK},
  };
  SccClient& ide = Start();
  int serial = 0;
  for (const Case& c : cases) {
    const std::string folder = "M:\\dev\\src\\case" + std::to_string(++serial);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    for (const char* f : c.files) ASSERT_TRUE(win::write_file((folder + "\\" + f).c_str(), "x"));
    user->expect_folder(folder);
    if (c.message) {
      ui::Expectation e;
      e.text = c.message;
      e.answer.button = c.button;
      e.inspect = [](const ui::Prompt& p) { EXPECT_EQ(p.caption, "Tolvar Vandrel"); };
      user->expect(e);
    }
    std::string name, path = "C:\\";
    EXPECT_EQ(ide.GetProjPath(name, path, true), c.result) << c.name;
    user.expect_done();
  }
  // A second choice finds no "OFS Dir", and one too long for its place is not used (and goes): the
  // browser starts at the top.
  for (bool tooLong : {false, true}) {
    const std::string start = "M:\\dev\\" + std::string(300, 'd');
    if (tooLong) SetSccValue("OFS Dir", start.c_str(), static_cast<DWORD>(start.size() + 1), REG_SZ);
    ui::Expectation browse;
    browse.kind = ui::PromptKind::FolderBrowser;
    browse.inspect = [](const ui::Prompt& p) { EXPECT_EQ(p.initial, ""); };
    user->expect(browse);
    std::string name, path = "C:\\";
    EXPECT_EQ(ide.GetProjPath(name, path, true), SCC_I_OPERATIONCANCELED);
    EXPECT_EQ(path, "C:\\") << "a cancelled browser leaves the IDE's path";
    EXPECT_FALSE(SccValueExists("OFS Dir"));
  }
}

// A whited-out solution stays hidden while another process changes it and rewrites the view, and
// comes back at its new version.
TEST_F(VsNetThroughHost, AWhiteOutOutlivesAnotherProcessRewritingTheView) {
  SccClient& ide = Start();
  ChooseShop(ide);
  ASSERT_EQ(ide.OpenProject(kShop), SCC_OK);
  std::vector<scchost::PopulateReport> reported;
  std::vector<LONG> status;
  ASSERT_EQ(ide.PopulateList(SCC_COMMAND_GET, {kShop}, reported, status, 1), SCC_OK);
  ASSERT_EQ(Listed(), std::vector<std::string>{kSln + ":0"});

  const std::string otherSln = "M:\\other\\src\\shop\\Shop.sln";
  testsupport::ProgramResult r = testsupport::run_build_program("vandtool", {"checkout", "-nc", otherSln});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  ASSERT_TRUE(win::write_file(otherSln.c_str(), "a new version\n"));
  r = testsupport::run_build_program("vandtool", {"checkin", "-nc", otherSln});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  r = testsupport::run_build_program("vandtool", {"update", kShop});
  EXPECT_FALSE(windows_path_exists(kSln)) << "the rewrite brought the hidden solution back";
  r = testsupport::run_build_program("vandtool", {"ls", kShop});
  EXPECT_EQ(r.out.find("Shop.sln@@"), std::string::npos) << r.out;

  ASSERT_EQ(ide.Get({kSln}), SCC_OK);
  EXPECT_EQ(read_windows_file(kSln), "a new version\n");
  ASSERT_EQ(ide.Uninitialize(), SCC_OK);
  EXPECT_TRUE(Listed().empty());
}

// An IDE killed while files are hidden: the next process brings every one of them back.
TEST_F(VsNetThroughHost, FilesHiddenByAKilledProcessComeBackWithTheNextOne) {
  ASSERT_TRUE(store->checkout(kWeb).ok());
  ASSERT_TRUE(win::write_file(kWeb.c_str(), "web edits\n"));
  const std::string folder = testsupport::machine_root().scratch("killed");
  const std::string fifo = folder + "/in";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Held open for reading and writing, so that the program's open does not wait and its input
  // never ends.
  const int feed = open(fifo.c_str(), O_RDWR);
  ASSERT_GE(feed, 0);
  const pid_t ide = testsupport::start_build_program_fed(
      "sccide", {"--caller", "VsScc", "--answer", kShop}, fifo, folder + "/out");
  ASSERT_GT(ide, 0);
  const std::string commands = "init\nprojpath C:\\\nopen " + kShop + "\nflags 1\npopulatelist get " + kShop +
                               "\nget " + kSln + "\n";
  ASSERT_EQ(write(feed, commands.data(), commands.size()), static_cast<ssize_t>(commands.size()));
  const std::vector<std::string> hidden = {kLib + ":0", kWeb + ":1"};
  EXPECT_TRUE(scc_test::Eventually([&] { return Listed() == hidden; })) << read_windows_file(win::to_windows_path(folder + "/out"));
  kill(ide, SIGKILL);
  EXPECT_EQ(testsupport::wait_program(ide), 128 + SIGKILL);
  close(feed);
  EXPECT_FALSE(windows_path_exists(kLib));
  EXPECT_FALSE(windows_path_exists(kWeb));

  const testsupport::ProgramResult next = testsupport::run_build_program("sccide", {"--caller", "VsScc", "init", "uninit"});
  EXPECT_EQ(next.code, 0) << next.out << next.err;
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(read_windows_file(kSln), kSolutionText);
  EXPECT_EQ(read_windows_file(kLib), "lib project\n");
  EXPECT_EQ(read_windows_file(kWeb), "web edits\n");
  EXPECT_FALSE(windows_path_exists(kWeb + ".tmp"));
}

}  // namespace
