// The PowerBuilder server's check-in, add and remove with library versioning, as ordered logs of
// the general operations and tool runs they make against the emulated product, with a failure
// injected at each step and the undo that follows it.
#include <gtest/gtest.h>

#include <com/com.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "IdleTimer.h"
#include "PBDialogs.h"
#include "PBVDSccSrvr.h"
#include "nt/ntregy.h"
#include "pbimport/pbl.h"
#include "scc_fixture.h"
#include "testsupport/machine_root.h"
#include "testsupport/scripted_user.h"
#include "testsupport/winfiles.h"
#include "vdautomation/automation.h"
#include "win/machine.h"
#include "win/winuser.h"
#include "windows.h"

namespace {

const char* kNew = "M:\\dev\\src\\dir\\w_new.srw";
const char* kMain = "M:\\dev\\src\\dir\\w_main.srw";
const char* kOther = "M:\\dev\\src\\dir\\w_other.srw";
const char* kLibrary = "M:\\dev\\src\\dir\\shared.pbl";
const char* kList = "M:\\dev\\src\\dir\\shared.pol";

// Logs each general operation and tool run as "<what> <file name>" and fails the one named.
class CLoggedPBSrvr : public CPBVDSccSrvr {
 public:
  std::vector<std::string> log;
  std::string failAt;
  // Fails the given run of an entry ("checkout shared.pbl") from now on.
  void FailAt(const std::string& entry, int occurrence = 1) {
    failAt = entry;
    failOccurrence = occurrence;
    seen = 0;
  }
  std::vector<std::string> reported;  // what the tool runs reported

  SCCRTN GeneralCheckout(HWND h, LPCSTR file, LPCSTR comment) override {
    return Step("checkout", file) ? CPBVDSccSrvr::GeneralCheckout(h, file, comment) : kInjected;
  }
  SCCRTN GeneralUncheckout(HWND h, LPCSTR file) override {
    return Step("uncheckout", file) ? CPBVDSccSrvr::GeneralUncheckout(h, file) : kInjected;
  }
  SCCRTN GeneralCheckin(HWND h, LPCSTR file, LPCSTR comment, LONG options, LPVOID in) override {
    return Step("checkin", file) ? CPBVDSccSrvr::GeneralCheckin(h, file, comment, options, in) : kInjected;
  }
  SCCRTN GeneralAdd(HWND h, LPCSTR file, LPCSTR comment, LONG options) override {
    return Step("add", file) ? CPBVDSccSrvr::GeneralAdd(h, file, comment, options) : kInjected;
  }
  SCCRTN GeneralRemove(HWND h, LPCSTR file, LPCSTR comment, LONG options, LPVOID in) override {
    return Step("remove", file) ? CPBVDSccSrvr::GeneralRemove(h, file, comment, options, in) : kInjected;
  }
  SCCRTN GeneralQueryInfo(LPCSTR file, LONG& status) override {
    return Step("query", file) ? CPBVDSccSrvr::GeneralQueryInfo(file, status) : kInjected;
  }
  // The tool's subcommand; an injected failure exits with 1 (objcount: gives no exit code).
  int RunPbImport(LPCSTR args) override {
    std::string what(args);
    what = "pbimport " + what.substr(0, what.find(' '));
    log.push_back(what);
    if (what == failAt) return what == "pbimport objcount" ? -1 : 1;
    return CPBVDSccSrvr::RunPbImport(args);
  }

  static constexpr SCCRTN kInjected = -99;

 private:
  bool Step(const char* what, LPCSTR file) {
    const std::string entry = std::string(what) + " " + LeafOf(file);
    log.push_back(entry);
    return entry != failAt || ++seen != failOccurrence;
  }
  int seen = 0;

 public:
  int failOccurrence = 1;  // which run of failAt fails
};

CLoggedPBSrvr* g_Logged = nullptr;
long RecordReport(LPCSTR text, DWORD) {
  if (g_Logged) g_Logged->reported.push_back(text);
  return 0;
}
long IgnoreText(LPCSTR, DWORD) { return 0; }

class PBServer : public scc_test::SccInstallation {
 protected:
  void SetUp() override {
    scc_test::SccInstallation::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    automation_ = LoadLibraryA(win::to_windows_path(testsupport::build_lib_dir() + "/libvdautomation.so").c_str());
    ASSERT_NE(automation_, nullptr);
    auto reg = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(automation_, "DllRegisterServer")));
    ASSERT_TRUE(reg && SUCCEEDED(reg()));
    setenv("PATH", testsupport::build_bin_dir().c_str(), 1);
    ASSERT_EQ(ntregy_set_app_param("SCC", "VersionPBLibraries", NTREGY_PARAM_TEXT, "1", 0), 0u);

    // PowerBuilder 8: its frame's class carries "80".
    HWND frame = win::create_window("PBFRAME80", nullptr, "PowerBuilder");
    HWND sheet = win::create_window("MDIClient", frame, "");
    ideWindow_ = win::create_window("Edit", sheet, "");
    char name[40], label[40];
    LONG caps = 0, coLen = 0, len = 0;
    ASSERT_EQ(srvr.Initialize(ideWindow_, "PowerBuilder", name, &caps, label, &coLen, &len), SCC_OK);
    ASSERT_STREQ(srvr.m_VersionToken, "80");
    ASSERT_EQ(srvr.m_VersionPBLibraries, 1);
    user->expect_dialog(IDD_PBL_PROMPT_APP, {ui::Step::set_text(IDC_PBL_APP_APPLICATION, "shop"),
                                             ui::Step::set_text(IDC_PBL_APP_LIBRARY, "M:\\dev\\src\\app.pbl"),
                                             ui::Step::press(IDOK)});
    char user_[32] = "me", proj[32] = "proj", aux[SCC_PRJPATH_LEN] = "";
    ASSERT_EQ(srvr.OpenProject(ideWindow_, user_, proj, "M:\\dev\\src", aux, "", IgnoreText, 0), SCC_OK);
    EXPECT_STREQ(aux, "shop;M:\\dev\\src\\app.pbl");
    g_Logged = &srvr;
    srvr.m_MessageCallback = RecordReport;
  }
  void TearDown() override {
    g_Logged = nullptr;
    srvr.Uninitialize();
    g_IdleTimer.Stop();
    CoUninitialize();
    user.expect_done();
  }

  void WriteObject(const char* path, const std::string& text) {
    ASSERT_TRUE(win::write_file(path, text)) << path;
  }
  void TypeLibrary(const std::string& name) {
    user->expect_dialog(IDD_PBL_PROMPT, {ui::Step::set_text(IDC_PBL_LIBRARY, name), ui::Step::press(IDOK)});
  }
  // w_main.srw and w_other.srw added through the server into the library shared.pbl.
  void AddTwoObjects() {
    WriteObject(kMain, "window w_main\n");
    WriteObject(kOther, "window w_other\n");
    for (const char* object : {kMain, kOther}) {
      TypeLibrary("shared");
      ASSERT_EQ(srvr.AddFilesToSourceControl(nullptr, 1, &object, "objects", nullptr, nullptr), SCC_OK) << object;
    }
    srvr.log.clear();
    user.expect_done();
  }
  vdstore::PathInfo Describe(const char* path) {
    vdstore::Result<vdstore::PathInfo> info = store->describe(path);
    return info.ok() ? *info : vdstore::PathInfo{};
  }
  std::vector<std::string> LibraryObjects() {
    pbl::Library library;
    std::string error;
    if (!pbl::load_library(win::to_host_path(kLibrary), library, error)) return {"<" + error + ">"};
    std::vector<std::string> names;
    for (const pbl::Object& o : library.objects) names.push_back(o.name);
    return names;
  }
  std::string ListText() {
    std::string text;
    return win::read_file(kList, text) ? text : "<none>";
  }

  testsupport::ScriptedUserScope user;
  CLoggedPBSrvr srvr;
  HMODULE automation_ = nullptr;
  HWND ideWindow_ = nullptr;
};

using Log = std::vector<std::string>;

// ---- Add ----

const Log kAddNewLibrary = {"add w_new.srw",      "query shared.pbl",    "query shared.pol", "pbimport pblcreate",
                            "add shared.pbl",     "add shared.pol",      "pbimport objimport", "checkin shared.pbl",
                            "checkin shared.pol"};

TEST_F(PBServer, AddCreatesTheLibraryAndListAndImportsTheObject) {
  WriteObject(kNew, "window w_new\n");
  TypeLibrary("shared");
  LPCSTR files[] = {kNew};
  ASSERT_EQ(srvr.AddFilesToSourceControl(nullptr, 1, files, "new", nullptr, nullptr), SCC_OK);
  EXPECT_EQ(srvr.log, kAddNewLibrary);
  EXPECT_TRUE(Describe(kNew).element);
  EXPECT_TRUE(Describe(kLibrary).element && !Describe(kLibrary).checked_out);
  EXPECT_TRUE(Describe(kList).element && !Describe(kList).checked_out);
  EXPECT_EQ(LibraryObjects(), (std::vector<std::string>{"w_new.srw"}));
  EXPECT_EQ(ListText(), "w_new.srw\n");
  EXPECT_TRUE(srvr.reported.empty()) << srvr.reported.front();
}

TEST_F(PBServer, AddIntoAVersionedLibraryChecksItAndItsListOut) {
  AddTwoObjects();
  WriteObject(kNew, "window w_new\n");
  TypeLibrary("shared");
  LPCSTR files[] = {kNew};
  ASSERT_EQ(srvr.AddFilesToSourceControl(nullptr, 1, files, "new", nullptr, nullptr), SCC_OK);
  EXPECT_EQ(srvr.log, (Log{"add w_new.srw", "query shared.pbl", "query shared.pol", "checkout shared.pbl",
                           "checkout shared.pol", "pbimport objimport", "checkin shared.pbl", "checkin shared.pol"}));
  EXPECT_EQ(LibraryObjects(), (std::vector<std::string>{"w_main.srw", "w_other.srw", "w_new.srw"}));
  EXPECT_EQ(ListText(), "w_main.srw\nw_other.srw\nw_new.srw\n");
}

TEST_F(PBServer, AFailedAddStepUndoesWhatTheCallDid) {
  const Log undoObject = {"remove w_new.srw"};
  const Log undoLibrary = {"remove w_new.srw", "uncheckout shared.pbl", "remove shared.pbl"};
  const Log undoAll = {"remove w_new.srw",      "uncheckout shared.pbl", "remove shared.pbl",
                       "uncheckout shared.pol", "remove shared.pol"};
  struct Case {
    size_t step;  // index into kAddNewLibrary
    SCCRTN result;
    Log undo;
  };
  const Case cases[] = {
      {0, CLoggedPBSrvr::kInjected, {}},           {1, CLoggedPBSrvr::kInjected, undoObject},
      {2, CLoggedPBSrvr::kInjected, undoObject},   {3, SCC_E_OPNOTPERFORMED, undoObject},
      {4, CLoggedPBSrvr::kInjected, undoObject},   {5, CLoggedPBSrvr::kInjected, undoLibrary},
      {6, SCC_E_OPNOTPERFORMED, undoAll},          {7, CLoggedPBSrvr::kInjected, undoAll},
      {8, CLoggedPBSrvr::kInjected, {"remove w_new.srw", "remove shared.pbl", "uncheckout shared.pol", "remove shared.pol"}},
  };
  WriteObject(kNew, "window w_new\n");
  for (const Case& c : cases) {
    SCOPED_TRACE("failing " + kAddNewLibrary[c.step]);
    srvr.log.clear();
    srvr.FailAt(kAddNewLibrary[c.step]);
    if (c.step > 0) TypeLibrary("shared");
    LPCSTR files[] = {kNew};
    EXPECT_EQ(srvr.AddFilesToSourceControl(nullptr, 1, files, "new", nullptr, nullptr), c.result);
    Log expected(kAddNewLibrary.begin(), kAddNewLibrary.begin() + long(c.step) + 1);
    expected.insert(expected.end(), c.undo.begin(), c.undo.end());
    EXPECT_EQ(srvr.log, expected);
    // Nothing of the failed call stays in the repository; the object's text is the user's.
    EXPECT_FALSE(Describe(kNew).element);
    EXPECT_FALSE(Describe(kLibrary).element);
    EXPECT_FALSE(Describe(kList).element);
    std::string text;
    EXPECT_TRUE(win::read_file(kNew, text) && text == "window w_new\n");
    user.expect_done();
    // A library file that the failed call created stays as a view-private file; the next
    // round finds it and does not create it again.
    DeleteFileA(kLibrary);
    DeleteFileA(kList);
  }
}

TEST_F(PBServer, AListThatCannotBeCreatedFailsTheAddAndUndoesIt) {
  WriteObject(kNew, "window w_new\n");
  // A link to a folder that does not exist stands in the list's place: nothing can be created there.
  ASSERT_EQ(symlink("/nonexistent/folder/shared.pol", win::to_host_path(kList).c_str()), 0);
  TypeLibrary("shared");
  user->expect_message("Could not open list file.\nM:\\dev\\src\\dir\\shared.pol", IDOK);
  LPCSTR files[] = {kNew};
  EXPECT_EQ(srvr.AddFilesToSourceControl(nullptr, 1, files, "new", nullptr, nullptr), SCC_E_OPNOTPERFORMED);
  EXPECT_EQ(srvr.log, (Log{"add w_new.srw", "query shared.pbl", "query shared.pol", "pbimport pblcreate",
                           "add shared.pbl", "remove w_new.srw", "uncheckout shared.pbl", "remove shared.pbl"}));
  EXPECT_FALSE(Describe(kNew).element) << "the object was left out of its list";
  EXPECT_FALSE(Describe(kLibrary).element);
  std::string text;
  EXPECT_TRUE(win::read_file(kNew, text) && text == "window w_new\n") << "the user's object is lost";
}

// ---- Check-in ----

const Log kCheckin = {"checkout shared.pbl", "pbimport objimport", "checkin w_main.srw", "checkin shared.pbl"};

TEST_F(PBServer, CheckinImportsTheObjectAndStepsUndoInOrder) {
  AddTwoObjects();
  struct Case {
    size_t step;  // index into kCheckin; kCheckin.size() for none
    SCCRTN result;
    Log undo;
    bool libraryOut;  // the library is still checked out afterwards
  };
  const Case cases[] = {
      {0, CLoggedPBSrvr::kInjected, {}, false},
      {1, SCC_E_OPNOTPERFORMED, {"uncheckout shared.pbl"}, false},
      {2, CLoggedPBSrvr::kInjected, {"uncheckout shared.pbl"}, false},
      {3, CLoggedPBSrvr::kInjected, {}, true},
      {4, SCC_OK, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step < kCheckin.size() ? "failing " + kCheckin[c.step] : std::string("no failure"));
    if (!Describe(kMain).checked_out) {
      ASSERT_TRUE(store->checkout(kMain).ok());
    }
    if (Describe(kLibrary).checked_out) {
      ASSERT_TRUE(store->uncheckout(kLibrary).ok());
    }
    WriteObject(kMain, "window w_main\nchanged " + std::to_string(c.step) + "\n");
    srvr.log.clear();
    srvr.FailAt(c.step < kCheckin.size() ? kCheckin[c.step] : "");
    LPCSTR files[] = {kMain};
    EXPECT_EQ(srvr.Checkin(nullptr, 1, files, "work", 0, nullptr), c.result);
    Log expected(kCheckin.begin(), kCheckin.begin() + long(std::min(c.step + 1, kCheckin.size())));
    expected.insert(expected.end(), c.undo.begin(), c.undo.end());
    EXPECT_EQ(srvr.log, expected);
    EXPECT_EQ(Describe(kLibrary).checked_out, c.libraryOut);
  }
  EXPECT_FALSE(Describe(kMain).checked_out);
}

TEST_F(PBServer, CheckinOfTwoObjectsStopsAtTheSecondWithTheFirstDone) {
  AddTwoObjects();
  ASSERT_TRUE(store->checkout(kMain).ok());
  ASSERT_TRUE(store->checkout(kOther).ok());
  WriteObject(kMain, "window w_main\nchanged\n");
  WriteObject(kOther, "window w_other\nchanged\n");
  // The second object's library cannot be checked out.
  srvr.FailAt("checkout shared.pbl", 2);
  LPCSTR files[] = {kOther, kMain};
  EXPECT_EQ(srvr.Checkin(nullptr, 2, files, "work", 0, nullptr), CLoggedPBSrvr::kInjected);
  EXPECT_EQ(srvr.log, (Log{"checkout shared.pbl", "pbimport objimport", "checkin w_other.srw", "checkin shared.pbl",
                           "checkout shared.pbl"}));
  EXPECT_FALSE(Describe(kOther).checked_out) << "the first object is done";
  EXPECT_TRUE(Describe(kMain).checked_out);
  EXPECT_FALSE(Describe(kLibrary).checked_out);
}

TEST_F(PBServer, AnObjectWhoseLibraryIsUnknownStopsCheckinWithoutChanges) {
  ASSERT_TRUE(store->add_files("src", {{"dir\\w_new.srw", "window w_new\n"}}).ok());
  user->expect_dialog(IDD_PBL_PROMPT, {ui::Step::press(IDCANCEL)});
  LPCSTR files[] = {kNew};
  EXPECT_EQ(srvr.Checkin(nullptr, 1, files, "work", 0, nullptr), SCC_E_OPNOTPERFORMED);
  EXPECT_TRUE(srvr.log.empty());
}

// ---- Remove ----

const Log kRemove = {"remove w_main.srw",   "checkout shared.pbl", "pbimport objdelete", "checkout shared.pol",
                     "checkin shared.pol",  "pbimport objcount",   "checkin shared.pbl"};

struct RemoveCase {
  size_t step;  // index into kRemove; kRemove.size() for none
  SCCRTN result;
  Log undo;
};

class PBServerRemove : public PBServer, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(PBServerRemove, RemoveDeletesTheObjectFromLibraryAndListOrUndoesInOrder) {
  const RemoveCase& c = GetParam();
  AddTwoObjects();
  srvr.FailAt(c.step < kRemove.size() ? kRemove[c.step] : "");
  if (c.step > 0)
    user->expect_message("Source for object w_main has been removed from Vandrel.\n\n\nWould you like to delete "
                         "the object from the versioned library:\nM:\\dev\\src\\dir\\shared.pbl",
                         IDYES);
  LPCSTR files[] = {kMain};
  EXPECT_EQ(srvr.Remove(nullptr, 1, files, "gone", 0, nullptr), c.result);
  Log expected(kRemove.begin(), kRemove.begin() + long(std::min(c.step + 1, kRemove.size())));
  expected.insert(expected.end(), c.undo.begin(), c.undo.end());
  EXPECT_EQ(srvr.log, expected);
  EXPECT_EQ(Describe(kMain).element, c.step == 0) << "the object's element";
  EXPECT_FALSE(Describe(kLibrary).checked_out);
  EXPECT_FALSE(Describe(kList).checked_out);
  // The list names exactly what the library holds.
  std::string listed;
  for (const std::string& o : LibraryObjects()) listed += o + "\n";
  EXPECT_EQ(ListText(), listed);
  const bool deleted = c.step >= 5;
  const std::vector<std::string> kept =
      deleted ? std::vector<std::string>{"w_other.srw"} : std::vector<std::string>{"w_main.srw", "w_other.srw"};
  EXPECT_EQ(LibraryObjects(), kept);
}

INSTANTIATE_TEST_SUITE_P(EachStep, PBServerRemove,
                         ::testing::Values(RemoveCase{0, CLoggedPBSrvr::kInjected, {}},
                                           RemoveCase{1, CLoggedPBSrvr::kInjected, {}},
                                           RemoveCase{2, SCC_E_OPNOTPERFORMED, {"uncheckout shared.pbl"}},
                                           RemoveCase{3, CLoggedPBSrvr::kInjected, {"uncheckout shared.pbl"}},
                                           RemoveCase{4, CLoggedPBSrvr::kInjected,
                                                      {"uncheckout shared.pol", "uncheckout shared.pbl"}},
                                           RemoveCase{5, SCC_OK, {"checkin shared.pbl"}},
                                           RemoveCase{7, SCC_OK, {}}),
                         [](const ::testing::TestParamInfo<RemoveCase>& info) {
                           return "Step" + std::to_string(info.param.step);
                         });

TEST_F(PBServer, RemoveAnsweredNoKeepsTheObjectInLibraryAndList) {
  AddTwoObjects();
  user->expect_message("Source for object w_main", IDNO);
  LPCSTR files[] = {kMain};
  EXPECT_EQ(srvr.Remove(nullptr, 1, files, "gone", 0, nullptr), SCC_OK);
  EXPECT_EQ(srvr.log, (Log{"remove w_main.srw"}));
  EXPECT_EQ(LibraryObjects(), (std::vector<std::string>{"w_main.srw", "w_other.srw"}));
  EXPECT_EQ(ListText(), "w_main.srw\nw_other.srw\n");
}

TEST_F(PBServer, RemovingTheLastObjectAndAnsweringYesTwiceRemovesLibraryAndList) {
  WriteObject(kMain, "window w_main\n");
  TypeLibrary("shared");
  LPCSTR files[] = {kMain};
  ASSERT_EQ(srvr.AddFilesToSourceControl(nullptr, 1, files, "one", nullptr, nullptr), SCC_OK);
  srvr.log.clear();
  user->expect_message("Source for object w_main", IDYES);
  user->expect_message("You have removed the last object from the versioned library\nM:\\dev\\src\\dir\\shared.pbl. "
                       "\n\nWould you like to remove the library element now?",
                       IDYES);
  EXPECT_EQ(srvr.Remove(nullptr, 1, files, "gone", 0, nullptr), SCC_OK);
  EXPECT_EQ(srvr.log, (Log{"remove w_main.srw", "checkout shared.pbl", "pbimport objdelete", "checkout shared.pol",
                           "checkin shared.pol", "pbimport objcount", "checkin shared.pbl", "remove shared.pbl",
                           "remove shared.pol"}));
  EXPECT_FALSE(Describe(kLibrary).element);
  EXPECT_FALSE(Describe(kList).element);
}

TEST_F(PBServer, ALibraryNamedInCapitalsHasItsListRewritten) {
  WriteObject(kMain, "window w_main\n");
  WriteObject(kOther, "window w_other\n");
  for (const char* object : {kMain, kOther}) {
    TypeLibrary("SHARED.PBL");
    ASSERT_EQ(srvr.AddFilesToSourceControl(nullptr, 1, &object, "objects", nullptr, nullptr), SCC_OK) << object;
  }
  const char* list = "M:\\dev\\src\\dir\\SHARED.POL";
  std::string text;
  ASSERT_TRUE(win::read_file(list, text));
  EXPECT_EQ(text, "w_main.srw\nw_other.srw\n");
  user->expect_message("Source for object w_main", IDYES);
  LPCSTR files[] = {kMain};
  EXPECT_EQ(srvr.Remove(nullptr, 1, files, "gone", 0, nullptr), SCC_OK);
  ASSERT_TRUE(win::read_file(list, text));
  EXPECT_EQ(text, "w_other.srw\n") << "the list was emptied or kept the object";
  EXPECT_FALSE(Describe("M:\\dev\\src\\dir\\SHARED.POL").checked_out);
}

}  // namespace

namespace {

// ---- The IDE version ----

TEST(PBVersion, TheTokenComesFromTheThirdAncestorsClassAndIsDigitsAndPoints) {
  struct Case {
    std::vector<const char*> chain;  // classes from the top-level frame down to the IDE's window
    const char* token;
    double version;
  };
  const Case cases[] = {
      {{"PBFRAME80", "MDIClient", "Sheet", "Edit"}, "80", 80},  // three up from the IDE's window
      {{"Top", "PBFRAME90", "MDIClient", "Sheet", "Edit"}, "90", 90},
      {{"PBFRAME70", "MDIClient", "Edit"}, "70", 70},  // no third: the second
      {{"PBFRAME105", "Edit"}, "105", 105},            // no second: the first
      {{"PBFRAME8.5", "MDIClient", "Sheet", "Edit"}, "8.5", 8.5},
      {{"PBFRAME12345678", "Edit"}, "1234567", 1234567},  // 14 characters are read
      {{"PBFRAME8 && x", "Edit"}, "", 0},
      {{"PBFRAME9\"", "Edit"}, "", 0},
      {{"PBFRAME", "Edit"}, "", 0},
      {{"Edit"}, "", 0},  // no parent at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chain.front());
    HWND window = nullptr;
    for (const char* cls : c.chain) window = win::create_window(cls, window, "");
    CPBVDSccSrvr srvr;
    srvr.m_VersionToken = "stale";
    EXPECT_TRUE(srvr.ReadPBVersion(window));
    EXPECT_STREQ(srvr.m_VersionToken, c.token);
    EXPECT_DOUBLE_EQ(srvr.m_Version, c.version);
  }
  CPBVDSccSrvr none;
  EXPECT_TRUE(none.ReadPBVersion(nullptr));
  EXPECT_STREQ(none.m_VersionToken, "");
}

// ---- The quiet flag ----

TEST(PBTextOut, WithTheLastPowerBuilderServerGoneOutputIsNotQuiet) {
  testsupport::ScriptedUserScope user;
  CPBVDSccSrvr first;
  first.m_Quiet = 1;
  {
    CPBVDSccSrvr second;
    g_PBSrvr = &first;
    EXPECT_EQ(CPBVDSccSrvr::PBTextOutCallback("hidden", SCC_MSG_ERROR), 0);
    g_PBSrvr = &second;
  }
  EXPECT_EQ(g_PBSrvr, nullptr);
  user->expect_message("shown after the server went", IDOK);
  EXPECT_EQ(CPBVDSccSrvr::PBTextOutCallback("shown after the server went", SCC_MSG_ERROR), 0);
  user.expect_done();
}

}  // namespace
