// The "PowerBuilder" caller through libvdscc.so: the IDE version read from its frame window and
// what it gates (the application prompt, the options sheet's PowerBuilder page, the text-out
// routing), and objects versioned into their library end to end against the emulated product.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "nt/ntregy.h"
#include "pbimport/pbl.h"
#include "sccclient/SccClient.h"
#include "scc_fixture.h"
#include "testsupport/machine_root.h"
#include "testsupport/scripted_user.h"
#include "ui/winui.h"
#include "win/machine.h"
#include "win/winuser.h"
#include "windows.h"

namespace {

using scchost::SccClient;

const char* kDir = "M:\\dev\\src\\dir";
const char* kObject = "M:\\dev\\src\\dir\\w_main.srw";
const char* kLibrary = "M:\\dev\\src\\dir\\shared.pbl";
const char* kList = "M:\\dev\\src\\dir\\shared.pol";
const char* kAppLibrary = "M:\\dev\\src\\app.pbl";

// Dialog and control ids of the PowerBuilder prompts and page.
const int kAppPrompt = 121, kLibraryPrompt = 120, kPBPage = 110;
const int kApplication = 1022, kAppLibraryEdit = 1024, kLibraryEdit = 1020, kVersionCheck = 2060;

// The options sheet, captioned with string 1.
ui::Expectation Sheet(std::vector<ui::Step> steps) {
  ui::Expectation e;
  e.kind = ui::PromptKind::PropertySheet;
  e.id = 1;
  e.steps = std::move(steps);
  return e;
}

std::string ReadParam(const char* name) {
  char text[16] = "";
  return ntregy_get_app_param("SCC", name, sizeof text, text, nullptr) == 0 ? text : "<none>";
}

class PBCaller : public scc_test::SccInstallation {
 protected:
  void SetUp() override {
    scc_test::SccInstallation::SetUp();
    if (HasFatalFailure()) return;
    const char* path = getenv("PATH");
    old_path_ = path ? path : "";
    setenv("PATH", (testsupport::build_bin_dir() + ":" + old_path_).c_str(), 1);
    // The product's automation component, registered as its installer does.
    automation_ = LoadLibraryA(win::to_windows_path(testsupport::build_lib_dir() + "/libvdautomation.so").c_str());
    ASSERT_NE(automation_, nullptr);
    auto reg = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(automation_, "DllRegisterServer")));
    ASSERT_TRUE(reg && reg() >= 0);
    win::clear_recorded_calls();
  }
  void TearDown() override {
    client.reset();
    setenv("PATH", old_path_.c_str(), 1);
    user.expect_done();
  }

  // The window PowerBuilder passes: two levels below its frame, whose class is given.
  static HWND IdeWindow(const char* frameClass) {
    HWND frame = win::create_window(frameClass, nullptr, "PowerBuilder");
    return win::create_window("Edit", win::create_window("MDIClient", frame, ""), "");
  }
  SccClient& Start(const char* frameClass) {
    client = std::make_unique<SccClient>(testsupport::build_lib_dir() + "/libvdscc.so");
    EXPECT_EQ(client->Initialize("PowerBuilder", nullptr, IdeWindow(frameClass)), SCC_OK);
    return *client;
  }
  void ExpectAppPrompt(const std::string& application, const std::string& library) {
    user->expect_dialog(kAppPrompt, {ui::Step::set_text(kApplication, application),
                                     ui::Step::set_text(kAppLibraryEdit, library), ui::Step::press(IDOK)});
  }
  bool IdeGot(const std::string& part) const {
    for (const scchost::TextLine& l : client->lines())
      if (l.text.find(part) != std::string::npos) return true;
    return false;
  }
  // PowerBuilder 8 with versioning on, its project open with the application "shop".
  SccClient& OpenVersioned() {
    SetParam("VersionPBLibraries", "1");
    SccClient& ide = Start("PBFRAME80");
    ExpectAppPrompt("shop", kAppLibrary);
    std::string aux;
    EXPECT_EQ(ide.OpenProject(kDir, aux, nullptr), SCC_OK);
    return ide;
  }
  void SetParam(const char* name, const char* value) {
    ASSERT_EQ(ntregy_set_app_param("SCC", name, NTREGY_PARAM_TEXT, value, 0), 0u);
  }

  testsupport::ScriptedUserScope user;
  std::unique_ptr<SccClient> client;
  std::string old_path_;
  HMODULE automation_ = nullptr;
};

// ---- The IDE version and what it gates ----

TEST_F(PBCaller, VersionGatesThePromptThePageAndTheTextOutput) {
  struct Case {
    const char* frameClass;
    bool prompt;       // versioning on: the application prompt at open, the page in the sheet
    bool ideGetsInfo;  // 8.0 and above: the IDE's own callback gets every line
  };
  const Case cases[] = {
      {"PBFRAME70", true, false},   {"PBFRAME80", true, true},  {"PBFRAME9.0", true, false},
      {"PBFRAME90", false, true},   {"PBFRAME105", false, true}, {"PBFRAMEx90", true, false},
      {"PBFRAME90;del", true, false}, {"PBFRAME", true, false},
  };
  SetParam("VersionPBLibraries", "1");
  DWORD trace = 1;
  ASSERT_EQ(ntregy_set_app_param("SCC", "DebugTrace", NTREGY_PARAM_NUMBER, &trace, sizeof trace), 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frameClass);
    SccClient& ide = Start(c.frameClass);
    if (c.prompt) ExpectAppPrompt("shop", kAppLibrary);
    std::string aux;
    ASSERT_EQ(ide.OpenProject(kDir, aux, nullptr), SCC_OK);
    EXPECT_EQ(aux, c.prompt ? std::string("shop;") + kAppLibrary : std::string());
    EXPECT_EQ(IdeGot("Leaving OpenProject"), c.ideGetsInfo);

    ui::Expectation sheet = Sheet({ui::Step::press(IDCANCEL)});
    const bool page = c.prompt;
    sheet.inspect = [page](const ui::Prompt& p) {
      ASSERT_EQ(p.pages.size(), page ? 3u : 2u);
      if (page) {
        EXPECT_EQ(p.pages[2].template_id, kPBPage);
      }
    };
    user->expect(sheet);
    LPVOID options = nullptr;
    EXPECT_EQ(ide.GetCommandOptions(SCC_COMMAND_OPTIONS, &options), SCC_I_OPERATIONCANCELED);
    user.expect_done();
    client.reset();
  }
}

TEST_F(PBCaller, ApplicationPromptTakesTheAuxPathAndCancelOpensNoProject) {
  SetParam("VersionPBLibraries", "1");
  struct Case {
    const char* aux;
    const char* application;
    const char* library;
  };
  const Case cases[] = {{"shop;M:\\dev\\src\\app.pbl", "shop", "M:\\dev\\src\\app.pbl"},
                        {"shop", "", ""},
                        {"a;b;c", "a", "b;c"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aux);
    SccClient& ide = Start("PBFRAME80");
    ui::Expectation prompt;
    prompt.kind = ui::PromptKind::Dialog;
    prompt.id = kAppPrompt;
    prompt.steps = {ui::Step::press(IDCANCEL)};
    prompt.inspect = [c](const ui::Prompt& p) {
      EXPECT_EQ(p.caption, "Vandrel");
      EXPECT_EQ(p.pages.at(0).find(kApplication)->text, c.application);
      EXPECT_EQ(p.pages.at(0).find(kAppLibraryEdit)->text, c.library);
    };
    user->expect(prompt);
    std::string aux = c.aux;
    EXPECT_EQ(ide.OpenProject(kDir, aux, nullptr), SCC_I_OPERATIONCANCELED);
    std::vector<LONG> status;
    EXPECT_EQ(ide.QueryInfo({kObject}, status), SCC_E_PROJNOTOPEN) << "a project is open";
    client.reset();
  }
}

TEST_F(PBCaller, OptionsSheetStoresAChangedVersioningChoiceAndTellsTheUser) {
  SccClient& ide = OpenVersioned();
  const std::string checkout = ReadParam("CheckoutFlags");

  // OK without a change: no message, nothing stored differs.
  user->expect(Sheet({ui::Step::press(IDOK)}));
  LPVOID options = nullptr;
  EXPECT_EQ(ide.GetCommandOptions(SCC_COMMAND_OPTIONS, &options), SCC_OK);
  EXPECT_EQ(ReadParam("VersionPBLibraries"), "1");
  EXPECT_EQ(ReadParam("CheckoutFlags"), checkout);
  user.expect_done();

  // The page unticked: the message, then the choice is stored.
  user->expect(Sheet({ui::Step::page(2), ui::Step::set_check(kVersionCheck, 0), ui::Step::press(IDOK)}));
  ui::Expectation told;
  told.text = "A change to the pbl versioning has been detected.";
  told.answer.button = IDOK;
  told.inspect = [](const ui::Prompt& p) { EXPECT_EQ(p.caption, "Tolvar Vandrel"); };
  user->expect(told);
  EXPECT_EQ(ide.GetCommandOptions(SCC_COMMAND_OPTIONS, &options), SCC_OK);
  EXPECT_EQ(ReadParam("VersionPBLibraries"), "0");
  EXPECT_EQ(ide.GetCommandOptions(SCC_COMMAND_OPTIONS, nullptr), SCC_I_ADV_SUPPORT);
}

// ---- Objects versioned into their library ----

TEST_F(PBCaller, AnObjectIsAddedCheckedInAndRemovedWithItsLibraryAndList) {
  SccClient& ide = OpenVersioned();
  ASSERT_TRUE(win::write_file(kObject, "window w_main\n"));

  user->expect_dialog(kLibraryPrompt, {ui::Step::set_text(kLibraryEdit, "shared"), ui::Step::press(IDOK)});
  ASSERT_EQ(ide.Add({kObject}, "new"), SCC_OK);
  auto objects = [] {
    pbl::Library library;
    std::string error;
    if (!pbl::load_library(win::to_host_path(kLibrary), library, error)) return std::string("<" + error + ">");
    std::string names;
    for (const pbl::Object& o : library.objects) names += o.name + "(" + o.source + ")";
    return names;
  };
  EXPECT_EQ(objects(), "w_main.srw(window w_main\n)");
  std::string list;
  EXPECT_TRUE(win::read_file(kList, list) && list == "w_main.srw\n");
  vdstore::Result<vdstore::PathInfo> info = store->describe(kLibrary);
  ASSERT_TRUE(info.ok());
  EXPECT_TRUE(info->element && !info->checked_out);

  ASSERT_EQ(ide.Checkout({kObject}, "work"), SCC_OK);
  ASSERT_TRUE(win::write_file(kObject, "window w_main\nchanged\n"));
  ASSERT_EQ(ide.Checkin({kObject}, "work"), SCC_OK);
  EXPECT_EQ(objects(), "w_main.srw(window w_main\nchanged\n)") << "the library holds the new text";

  user->expect_message("Source for object w_main has been removed from Vandrel.", IDYES);
  user->expect_message("You have removed the last object from the versioned library", IDYES);
  ASSERT_EQ(ide.Remove({kObject}, "gone"), SCC_OK);
  EXPECT_FALSE(store->describe(kLibrary)->element);
  EXPECT_FALSE(store->describe(kList)->element);
}

TEST_F(PBCaller, WithVersioningOffTheOperationsAreTheGeneralOnes) {
  SetParam("VersionPBLibraries", "0");
  SccClient& ide = Start("PBFRAME80");
  std::string aux;
  ASSERT_EQ(ide.OpenProject(kDir, aux, nullptr), SCC_OK);
  ASSERT_TRUE(win::write_file(kObject, "window w_main\n"));
  ASSERT_EQ(ide.Add({kObject}, "new"), SCC_OK);
  EXPECT_TRUE(store->describe(kObject)->element);
  EXPECT_FALSE(store->describe(kLibrary)->exists) << "no library without versioning";
}

}  // namespace
