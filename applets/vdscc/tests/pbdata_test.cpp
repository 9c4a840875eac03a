// The PowerBuilder library data of a "PowerBuilder" server with an open project: the attribute
// commands and their folders, the object lists, the import tool's command lines and exit codes,
// the prompts and the PowerBuilder page.
#include <gtest/gtest.h>

#include <afxdlgs.h>
#include <com/com.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IdleTimer.h"
#include "PBDialogs.h"
#include "PBVDSccSrvr.h"
#include "scc_fixture.h"
#include "testsupport/machine_root.h"
#include "testsupport/scripted_user.h"
#include "testsupport/winfiles.h"
#include "vdautomation/automation.h"
#include "win/machine.h"
#include "windows.h"

namespace {

using testsupport::read_windows_file;
using CmdRun = std::pair<std::string, std::string>;  // folder, command line

const char* kWork = "M:\\dev\\src\\";
const char* kObject = "M:\\dev\\src\\dir\\w_main.srw";
const char* kLibrary = "M:\\dev\\src\\dir\\shared.pbl";
const char* kList = "M:\\dev\\src\\dir\\shared.pol";

// Records every command line that the server runs in process, then runs it.
class CRecordingPBSrvr : public CPBVDSccSrvr {
 public:
  SCCRTN ExecCmd(LPCSTR directory, LPCSTR commandLine) override {
    runs.emplace_back(directory ? directory : "<none>", commandLine ? commandLine : "<none>");
    return CVDSccSrvr::ExecCmd(directory, commandLine);
  }
  std::vector<CmdRun> runs;
};

long IgnoreText(LPCSTR, DWORD) { return 0; }

class PBData : public scc_test::SccInstallation {
 protected:
  void SetUp() override {
    scc_test::SccInstallation::SetUp();
    if (HasFatalFailure()) return;
    vdstore::Status added = store->add_files(
        "src", {{"dir\\w_main.srw", "window w_main\n"}, {"dir\\d_list.srd", "dw\n"}, {"dir\\shared.pbl", "lib\n"}});
    ASSERT_TRUE(added.ok()) << added.message();
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    automation_ = LoadLibraryA(win::to_windows_path(testsupport::build_lib_dir() + "/libvdautomation.so").c_str());
    ASSERT_NE(automation_, nullptr);
    auto reg = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(automation_, "DllRegisterServer")));
    ASSERT_TRUE(reg && SUCCEEDED(reg()));
    ASSERT_TRUE(SetEnvironmentVariableA("PATH", win::to_windows_path(testsupport::build_bin_dir()).c_str()));
    setenv("PATH", testsupport::build_bin_dir().c_str(), 1);

    char name[40], label[40];
    LONG caps = 0, coLen = 0, len = 0;
    ASSERT_EQ(srvr.Initialize(nullptr, "PowerBuilder", name, &caps, label, &coLen, &len), SCC_OK);
    // An IDE of version 8, whose own text-out callback stays in place.
    srvr.m_Version = 80;
    char user[32] = "me", proj[32] = "proj", aux[300] = "";
    ASSERT_EQ(srvr.OpenProject(nullptr, user, proj, "M:\\dev\\src", aux, "", IgnoreText, 0), SCC_OK);
    // What the PowerBuilder server's Initialize and OpenProject set.
    g_PBSrvr = &srvr;
    srvr.m_WorkFolder = kWork;
    srvr.m_Application = "shop";
    srvr.m_ApplicationLibrary = "M:\\dev\\src\\app.pbl";
    srvr.m_VersionToken = "8.0";
    srvr.m_MessageCallback = CPBVDSccSrvr::PBTextOutCallback;
    srvr.m_CallbackData = 3;
    win::clear_recorded_calls();
  }
  void TearDown() override {
    srvr.Uninitialize();
    g_IdleTimer.Stop();
    CoUninitialize();
  }

  std::string AttributeThroughAutomation(const char* path, const char* name) {
    try {
      com::Dispatch app = com::Dispatch::create(vdautomation::CLSID_Application);
      com::Dispatch element(app.call("Element", {path}));
      return com::Dispatch(element.call("Attribute", {name})).get("Value").to_string();
    } catch (const com::Error& e) {
      return "<error " + e.description() + ">";
    }
  }
  // The pbimport command lines started since the set-up.
  static std::vector<std::string> Started() {
    std::vector<std::string> lines;
    for (const std::string& call : win::recorded_calls()) {
      size_t at = call.find("pbimport.exe");
      if (call.rfind("CreateProcess", 0) == 0 && at != std::string::npos) lines.push_back(call.substr(at));
    }
    return lines;
  }
  void ExpectErrorBox(const std::string& text_part) {
    ui::Expectation e;
    e.kind = ui::PromptKind::MessageBox;
    e.text = text_part;
    e.answer.button = IDOK;
    e.inspect = [](const ui::Prompt& p) {
      EXPECT_EQ(p.caption, "Vandrel");
      EXPECT_EQ(p.style & 0xF0u, MB_ICONERROR) << p.text;
    };
    user->expect(e);
  }
  void TypeLibrary(const std::string& name) {
    user->expect_dialog(IDD_PBL_PROMPT, {ui::Step::set_text(IDC_PBL_LIBRARY, name), ui::Step::press(IDOK)});
  }

  testsupport::ScriptedUserScope user;
  CRecordingPBSrvr srvr;
  HMODULE automation_ = nullptr;
};

// ---- The PBL attribute ----

TEST_F(PBData, AskingForALibrarySetsThePblAttributeRelativeToTheWorkFolder) {
  ui::Expectation prompt;
  prompt.kind = ui::PromptKind::Dialog;
  prompt.id = IDD_PBL_PROMPT;
  prompt.inspect = [](const ui::Prompt& p) {
    EXPECT_EQ(p.caption, "Vandrel");
    EXPECT_EQ(p.pages.at(0).find(IDC_PBL_PROMPT_TEXT)->text,
              "Please enter the name of the shared library containing w_main");
    EXPECT_EQ(p.pages.at(0).find(IDC_PBL_LIBRARY)->text, "app.pbl") << "the application library's name";
  };
  prompt.steps = {ui::Step::set_text(IDC_PBL_LIBRARY, "shared"), ui::Step::press(IDOK)};
  user->expect(prompt);
  CString relative;
  ASSERT_TRUE(srvr.AskObjectLibrary(kObject, relative));
  EXPECT_STREQ(relative, "dir\\shared.pbl");
  EXPECT_EQ(srvr.runs, (std::vector<CmdRun>{
                           {"M:\\dev\\src", "mkattype -c \"Library containing the object\" PBL"},
                           {".", "mkattr -c \"Library containing the object\" PBL ^\"dir\\\\shared.pbl^\" "
                                 "\"M:\\dev\\src\\dir\\w_main.srw@@\""},
                       }));
  EXPECT_EQ(AttributeThroughAutomation(kObject, "PBL"), "dir\\shared.pbl") << "stored with single backslashes";

  CString library;
  ASSERT_TRUE(srvr.ReadPblAttribute(kObject, library)) << "read back without a prompt";
  EXPECT_STREQ(library, kLibrary);
  EXPECT_EQ(srvr.m_Quiet, 0) << "the quiet flag is set only around the type command";
  user.expect_done();
}

TEST_F(PBData, TypedNamesKeepTheirExtensionAndRunInTheirFolder) {
  TypeLibrary("M:\\dev\\src\\SHARED.PBL");
  CString relative;
  ASSERT_TRUE(srvr.AskObjectLibrary(kObject, relative));
  EXPECT_STREQ(relative, "dir\\SHARED.PBL") << "no second extension; the library lies in the object's folder";
  ASSERT_EQ(srvr.runs.size(), 2u);
  EXPECT_EQ(srvr.runs[1].first, "M:\\dev\\src");

  // The second prompt of the process offers the name confirmed the first time.
  ui::Expectation again;
  again.kind = ui::PromptKind::Dialog;
  again.id = IDD_PBL_PROMPT;
  again.inspect = [](const ui::Prompt& p) {
    EXPECT_EQ(p.pages.at(0).find(IDC_PBL_LIBRARY)->text, "M:\\dev\\src\\SHARED.PBL");
  };
  again.steps = {ui::Step::press(IDCANCEL)};
  user->expect(again);
  EXPECT_FALSE(srvr.AskObjectLibrary("M:\\dev\\src\\dir\\d_list.srd", relative));
  EXPECT_EQ(AttributeThroughAutomation("M:\\dev\\src\\dir\\d_list.srd", "PBL"), "") << "a cancelled prompt sets nothing";
  user.expect_done();
}

TEST_F(PBData, LibraryNamesThatACommandLineCannotCarryAreRefused) {
  for (const char* typed : {"sha\"red", "sha^red"}) {
    TypeLibrary(typed);
    ExpectErrorBox("cannot be recorded");
    CString relative;
    EXPECT_FALSE(srvr.AskObjectLibrary(kObject, relative)) << typed;
  }
  // An object outside the work folder cannot name a library inside it.
  srvr.m_WorkFolder = "M:\\dev\\src\\dir\\sub\\";
  TypeLibrary("shared");
  ExpectErrorBox("cannot be recorded");
  CString relative;
  EXPECT_FALSE(srvr.AskObjectLibrary(kObject, relative));
  for (const CmdRun& r : srvr.runs) EXPECT_EQ(r.second.rfind("mkattr ", 0), std::string::npos) << r.second;
  user.expect_done();
}

TEST_F(PBData, StoredPblValuesOutsideTheWorkFolderAreRefused) {
  ASSERT_TRUE(store->make_attribute_type(scc_test::kViewVob, "PBL").ok());
  for (const char* value : {"..\\..\\elsewhere.pbl", "C:\\x.pbl", "\\x.pbl", "dir\\.. \\x.pbl", "a\"b.pbl"}) {
    ASSERT_TRUE(store->set_attribute(kObject, "PBL", value, true).ok()) << value;
    ExpectErrorBox("does not name a library inside");
    CString library;
    EXPECT_FALSE(srvr.ReadPblAttribute(kObject, library)) << value;
  }
  CString library;
  EXPECT_FALSE(srvr.ReadPblAttribute("M:\\dev\\src\\dir\\nothing.srw", library)) << "no element: no prompt, false";
  user.expect_done();
}

// ---- The library attributes ----

TEST_F(PBData, LibraryAttributesAreSetAndReadBack) {
  ASSERT_TRUE(srvr.SetLibraryAttributes(kLibrary));
  EXPECT_EQ(srvr.runs,
            (std::vector<CmdRun>{
                {"M:\\dev\\src", "mkattype -c \"PowerBuilder application associated with library\" PB_APP"},
                {"M:\\dev\\src", "mkattype -c \"PowerBuilder PUBLIC library associated with PBL\" PB_PUBLIC"},
                {"M:\\dev\\src", "mkattype -c \"PowerBuilder version\" PB_VER"},
                {"M:\\dev\\src", "mkattr -rep -c \"PowerBuilder version\" PB_VER ^\"8.0^\" \"M:\\dev\\src\\dir\\shared.pbl@@\""},
                {"M:\\dev\\src", "mkattr -rep -c \"PowerBuilder application associated with library\" PB_APP ^\"shop^\" "
                                 "\"M:\\dev\\src\\dir\\shared.pbl@@\""},
                {"M:\\dev\\src", "mkattr -rep -c \"PowerBuilder PUBLIC library associated with PBL\" PB_PUBLIC "
                                 "^\"M:/dev/src/app.pbl^\" \"M:\\dev\\src\\dir\\shared.pbl@@\""},
            }));
  EXPECT_EQ(AttributeThroughAutomation(kLibrary, "PB_VER"), "8.0");
  EXPECT_EQ(AttributeThroughAutomation(kLibrary, "PB_APP"), "shop");
  EXPECT_EQ(AttributeThroughAutomation(kLibrary, "PB_PUBLIC"), "M:/dev/src/app.pbl");

  // Again with new values: replaced.
  srvr.m_VersionToken = "9.0.1";
  ASSERT_TRUE(srvr.SetLibraryAttributes(kLibrary));
  EXPECT_EQ(AttributeThroughAutomation(kLibrary, "PB_VER"), "9.0.1");
}

TEST_F(PBData, LibraryAttributesStopAtTheFirstFailureAndRefuseUnsafeValues) {
  ASSERT_FALSE(srvr.SetLibraryAttributes("M:\\dev\\src\\dir\\none.pbl"));
  ASSERT_EQ(srvr.runs.size(), 4u) << "A2 fails, A3 and A4 do not run";

  struct Case {
    const char* token;
    const char* app;
    const char* public_library;
  } cases[] = {
      {"8.0\" -rep", "shop", "M:\\dev\\src\\app.pbl"},
      {"8a", "shop", "M:\\dev\\src\\app.pbl"},
      {"8.0", "my shop", "M:\\dev\\src\\app.pbl"},
      {"8.0", "shop^", "M:\\dev\\src\\app.pbl"},
      {"8.0", "shop", "M:\\dev\\src\\a\"pp.pbl"},
      {"8.0", "shop", "M:\\dev\\src\\app\n.pbl"},
  };
  for (const Case& c : cases) {
    srvr.runs.clear();
    srvr.m_VersionToken = c.token;
    srvr.m_Application = c.app;
    srvr.m_ApplicationLibrary = c.public_library;
    ExpectErrorBox("cannot be recorded");
    EXPECT_FALSE(srvr.SetLibraryAttributes(kLibrary)) << c.token << " " << c.app << " " << c.public_library;
    for (const CmdRun& r : srvr.runs) EXPECT_EQ(r.second.rfind("mkattr ", 0), std::string::npos) << r.second;
  }
  EXPECT_EQ(AttributeThroughAutomation(kLibrary, "PB_APP"), "") << "nothing was set";
  user.expect_done();
}

// ---- The object list ----

TEST_F(PBData, ListLinesAreAppendedAndExactlyTheObjectsLineIsRemoved) {
  const std::string long_line(200, 'x');
  ASSERT_TRUE(win::write_file(kList, "w_main.srw.old\na.srw\r\n" + long_line + "\n\n"));
  ASSERT_TRUE(srvr.AppendToListFile(kList, "w_main.srw"));
  ASSERT_TRUE(srvr.AppendToListFile(kList, "d_list.srd"));
  ASSERT_TRUE(srvr.AppendToListFile("M:\\dev\\src\\dir\\new.pol", "w_main.srw")) << "a missing list is created";
  EXPECT_EQ(read_windows_file("M:\\dev\\src\\dir\\new.pol"), "w_main.srw\n");

  ASSERT_TRUE(srvr.RemoveFromListFile(kList, "W_MAIN.SRW"));
  EXPECT_EQ(read_windows_file(kList), "w_main.srw.old\na.srw\r\n" + long_line + "\n\nd_list.srd\n")
      << "other lines stay whole, however short or long";
  EXPECT_FALSE(testsupport::windows_path_exists("M:\\dev\\src\\dir\\shared.tmp"));
  ASSERT_TRUE(srvr.RemoveFromListFile(kList, "d_list.srd"));
  EXPECT_EQ(read_windows_file(kList), "w_main.srw.old\na.srw\r\n" + long_line + "\n\n");
}

TEST_F(PBData, ListFilesThatCannotBeOpenedAreReported) {
  user->expect_message("Could not open list file.\nM:\\dev\\src\\dir\\missing.pol", IDOK);
  EXPECT_FALSE(srvr.RemoveFromListFile("M:\\dev\\src\\dir\\missing.pol", "w_main.srw"));
  user->expect_message("Could not open list file.\nM:\\dev\\src\\dir\\shared.lst", IDOK);
  EXPECT_FALSE(srvr.RemoveFromListFile("M:\\dev\\src\\dir\\shared.lst", "w_main.srw"))
      << "without \".pol\" the temporary file would be the list itself";
  user->expect_message("Could not open list file.\nM:\\nowhere\\x.pol", IDOK);
  EXPECT_FALSE(srvr.AppendToListFile("M:\\nowhere\\x.pol", "w_main.srw"));
  user->expect_message("Could not open list file.", IDOK);
  EXPECT_FALSE(srvr.AppendToListFile(kList, "a.srw\nb.srw")) << "one name makes one line";
  EXPECT_FALSE(testsupport::windows_path_exists(kList));
  user.expect_done();
}

// ---- The import tool ----

TEST_F(PBData, ImportToolCommandLinesAndExitCodes) {
  const char* lib = "M:\\dev\\src\\dir\\new.pbl";
  ASSERT_TRUE(srvr.PblCreate(lib));
  int count = -1;
  ASSERT_TRUE(srvr.ObjCount(lib, count));
  EXPECT_EQ(count, 0) << "exit code 0 of objcount is the count 0";
  ASSERT_TRUE(srvr.ObjImport(kObject, lib));
  ASSERT_TRUE(srvr.ObjImport("M:\\dev\\src\\dir\\d_list.srd", lib));
  ASSERT_TRUE(srvr.ObjCount(lib, count));
  EXPECT_EQ(count, 2);
  ASSERT_TRUE(srvr.ObjDelete(kObject, lib));
  EXPECT_EQ(Started(), (std::vector<std::string>{
                           "pbimport.exe 8.0 pblcreate \"M:\\dev\\src\\dir\\new.pbl\"",
                           "pbimport.exe 8.0 objcount \"M:\\dev\\src\\dir\\new.pbl\"",
                           "pbimport.exe 8.0 objimport shop \"M:\\dev\\src\\app.pbl\" \"M:\\dev\\src\\dir\\new.pbl\" "
                           "\"M:\\dev\\src\\dir\\w_main.srw\" ",
                           "pbimport.exe 8.0 objimport shop \"M:\\dev\\src\\app.pbl\" \"M:\\dev\\src\\dir\\new.pbl\" "
                           "\"M:\\dev\\src\\dir\\d_list.srd\" ",
                           "pbimport.exe 8.0 objcount \"M:\\dev\\src\\dir\\new.pbl\"",
                           "pbimport.exe 8.0 objdelete \"M:\\dev\\src\\dir\\new.pbl\" \"M:\\dev\\src\\dir\\w_main.srw\"",
                       }));
  user.expect_done();
}

TEST_F(PBData, AFailedImportRunFailsAndItsExitCodeIsReported) {
  ExpectErrorBox("pbimport.exe 8.0 objdelete \"M:\\dev\\src\\dir\\shared.pbl\" \"M:\\dev\\src\\dir\\w_main.srw\" "
                 "failed with exit code 1.");
  EXPECT_FALSE(srvr.ObjDelete(kObject, kLibrary)) << "the library's content is no library of the tool";
  ExpectErrorBox("failed with exit code 1");
  EXPECT_FALSE(srvr.PblCreate(kLibrary)) << "an existing library is not created anew";
  EXPECT_EQ(read_windows_file(kLibrary), "lib\n");
  user.expect_done();
}

TEST_F(PBData, ValuesThatCannotBePassedStartNothing) {
  srvr.m_Application = "my app";
  ExpectErrorBox("is not a PowerBuilder name");
  EXPECT_FALSE(srvr.ObjImport(kObject, kLibrary));
  srvr.m_Application = "shop";
  for (const char* lib : {"M:\\x\" \"y.pbl", "M:\\dir\\", ""}) {
    ExpectErrorBox("cannot be passed to pbimport.exe");
    EXPECT_FALSE(srvr.PblCreate(lib)) << lib;
  }
  srvr.m_VersionToken = "8.0 objdelete";
  ExpectErrorBox("is not a version number");
  int count = 0;
  EXPECT_FALSE(srvr.ObjCount(kLibrary, count));
  EXPECT_TRUE(Started().empty());
  user.expect_done();
}

TEST_F(PBData, AToolThatCannotBeStartedGivesNoExitCodeAndTheSystemsText) {
  ASSERT_TRUE(SetEnvironmentVariableA("PATH", "C:\\nowhere"));
  setenv("PATH", "/nonexistent", 1);
  ExpectErrorBox("The system cannot find the file specified.");
  EXPECT_EQ(srvr.RunPbImport("objcount \"x.pbl\""), -1);
  srvr.m_MessageCallback = nullptr;
  EXPECT_EQ(srvr.RunPbImport("objcount \"x.pbl\""), -1) << "without a callback nothing is shown";
  user.expect_done();
}

// ---- Text output and messages ----

TEST_F(PBData, TextOutputShowsWarningsErrorsAndToolLinesUnlessQuiet) {
  struct Case {
    const char* text;
    DWORD type;
    unsigned icon;  // 0: nothing shown
  } cases[] = {
      {"plain information", SCC_MSG_INFO, 0},
      {"a warning", SCC_MSG_WARNING, MB_ICONWARNING},
      {"an error", SCC_MSG_ERROR, MB_ICONERROR},
      {"vandtool.exe said something", SCC_MSG_INFO, MB_ICONWARNING},
  };
  for (const Case& c : cases) {
    if (c.icon) {
      ui::Expectation e;
      e.text = c.text;
      e.answer.button = IDOK;
      e.inspect = [&c](const ui::Prompt& p) {
        EXPECT_EQ(p.caption, "Vandrel");
        EXPECT_EQ(p.style & 0xF0u, c.icon) << c.text;
      };
      user->expect(e);
    }
    EXPECT_EQ(CPBVDSccSrvr::PBTextOutCallback(c.text, c.type), 0);
  }
  srvr.m_Quiet = 1;
  for (const Case& c : cases) CPBVDSccSrvr::PBTextOutCallback(c.text, c.type);
  user.expect_done();
}

TEST_F(PBData, ShowMessageJoinsItsTextsAndShowsLongPathsWhole) {
  user->expect_message("Could not open list file.\nC:\\a.pol", IDOK);
  EXPECT_TRUE(CPBVDSccSrvr::ShowMessage("Could not open list file", "C:\\a.pol"));
  ui::Expectation e;
  e.answer.button = IDOK;
  e.inspect = [](const ui::Prompt& p) { EXPECT_EQ(p.text, "x.\n" + std::string(1000, 'y')) << "the path is cut"; };
  user->expect(e);
  CPBVDSccSrvr::ShowMessage("x", std::string(1000, 'y').c_str());
  user.expect_done();
}

// ---- The prompts and the page ----

TEST_F(PBData, LibraryPromptEnablesOkOnlyWithAName) {
  ui::Expectation e;
  e.kind = ui::PromptKind::Dialog;
  e.id = IDD_PBL_PROMPT;
  e.steps = {ui::Step::set_text(IDC_PBL_LIBRARY, ""), ui::Step::set_text(IDC_PBL_LIBRARY, "s"),
             ui::Step::set_text(IDC_PBL_LIBRARY, std::string(81, 'a')), ui::Step::press(IDOK),
             ui::Step::set_text(IDC_PBL_LIBRARY, "lib"), ui::Step::press(IDOK)};
  user->expect(e);
  user->expect_message("Enter no more than 80 characters.", IDOK);
  CPBLPrompt prompt;
  prompt.m_LibraryName = "app.pbl";
  prompt.m_ObjectName = "w_main";
  ASSERT_EQ(prompt.DoModal(), IDOK);
  EXPECT_STREQ(prompt.m_LibraryName, "lib") << "a name over 80 characters is refused, not cut";
  EXPECT_STREQ(g_LastLibraryName, "lib");
  user.expect_done();
}

TEST_F(PBData, LibraryPromptOkFollowsTheLibraryField) {
  std::vector<bool> enabled;
  ui::Expectation e;
  e.kind = ui::PromptKind::Dialog;
  e.id = IDD_PBL_PROMPT;
  e.steps = {ui::Step::set_text(IDC_PBL_LIBRARY, ""), ui::Step::set_text(IDC_PBL_LIBRARY, "s"),
             ui::Step::press(IDCANCEL)};
  e.inspect = [&](const ui::Prompt& p) { enabled.push_back(p.pages.at(0).find(IDOK)->enabled); };
  user->expect(e);
  CPBLPrompt prompt;
  prompt.m_LibraryName = "";
  EXPECT_EQ(prompt.DoModal(), IDCANCEL);
  EXPECT_EQ(enabled, std::vector<bool>{false}) << "opened with an empty field, OK is off";
  user.expect_done();
}

TEST_F(PBData, ApplicationPromptBrowsesForTheLibrary) {
  ui::Expectation browse;
  browse.kind = ui::PromptKind::FileOpen;
  browse.answer.ok = true;
  browse.answer.path = "M:\\dev\\src\\app.pbl";
  browse.inspect = [](const ui::Prompt& p) {
    EXPECT_EQ(p.caption, "Select Library");
    EXPECT_EQ(p.items, (std::vector<std::string>{"PB Libraries", "*.pbl"}));
  };
  ui::Expectation e;
  e.kind = ui::PromptKind::Dialog;
  e.id = IDD_PBL_PROMPT_APP;
  e.inspect = [](const ui::Prompt& p) {
    EXPECT_EQ(p.caption, "Vandrel");
    EXPECT_FALSE(p.pages.at(0).find(IDOK)->enabled) << "no library yet";
  };
  e.steps = {ui::Step::press(IDC_PBL_APP_BROWSE), ui::Step::press(IDOK)};
  user->expect(e);
  user->expect(browse);
  CPBLPromptApp prompt;
  prompt.m_Application = "shop";
  prompt.m_Title = "Vandrel";
  ASSERT_EQ(prompt.DoModal(), IDOK);
  EXPECT_STREQ(prompt.m_Application, "shop");
  EXPECT_STREQ(prompt.m_Library, "M:\\dev\\src\\app.pbl");
  user.expect_done();
}

TEST_F(PBData, PowerBuilderPageReadsAndGivesItsCheck) {
  user->expect(ui::Expectation{ui::PromptKind::PropertySheet, 0, "", {}, {ui::Step::set_check(IDC_PB_VERSION_LIBRARIES, 0), ui::Step::press(IDOK)}, {}, [](const ui::Prompt& p) {
    ASSERT_EQ(p.pages.size(), 1u);
    EXPECT_EQ(p.pages[0].caption, "PowerBuilder");
    EXPECT_EQ(p.pages[0].find(IDC_PB_VERSION_LIBRARIES)->check, 1);
  }});
  CPowerBuilderOptions page;
  EXPECT_EQ(page.m_VersionLibraries, 1);
  CPropertySheet sheet("Options");
  sheet.AddPage(&page);
  ASSERT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(page.m_VersionLibraries, 0);
  user.expect_done();
}

}  // namespace
