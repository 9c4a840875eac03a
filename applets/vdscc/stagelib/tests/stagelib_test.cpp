// stagelib against the emulated product: its arguments and checks, the check-out, the two
// pbimport runs and the rebuilt library, and a failed rebuild that leaves everything as it was.
#include <gtest/gtest.h>

#include <com/com.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Module1.h"
#include "pbimport/pbl.h"
#include "testsupport/machine_root.h"
#include "testsupport/programs.h"
#include "testsupport/scripted_user.h"
#include "testsupport/winfiles.h"
#include "ui/winui.h"
#include "vdstore/installation.h"
#include "vdstore/store.h"
#include "win/machine.h"
#include "windows.h"

namespace {

using testsupport::read_windows_file;

const char* kList = "M:\\dev\\src\\dir\\shared.pol";
const char* kLibrary = "M:\\dev\\src\\dir\\shared.pbl";
const char* kCreate = "pbimport.exe 8.0 pblcreate \"M:\\dev\\src\\dir\\shared.pbl\"";
const char* kImport =
    "pbimport.exe 8.0 stagelib shop \"C:/PB/app.pbl\" \"M:\\dev\\src\\dir\\shared.pbl\" \"M:\\dev\\src\\dir\\shared.pol\"";

std::string OldLibrary() {
  pbl::Library lib;
  lib.version = "8.0";
  lib.put({"old.srw", "stale\n"});
  return pbl::format_library(lib);
}

void SetPath(const std::string& host_path) {
  setenv("PATH", host_path.c_str(), 1);
  SetEnvironmentVariableA("PATH", host_path.c_str());
}

class Stagelib : public testing::Test {
 protected:
  void SetUp() override {
    auto inst = vdstore::Installation::create();
    ASSERT_TRUE(inst.ok()) << inst.message();
    auto s = vdstore::Store::open(inst->home());
    ASSERT_TRUE(s.ok()) << s.message();
    store.emplace(*s);
    ASSERT_TRUE(store->make_vob("src").ok());
    ASSERT_TRUE(store->make_view("dev").ok());
    vdstore::Status added = store->add_files("src", {{"dir\\w_main.srw", "window w_main\n"},
                                                     {"dir\\d_list.srd", "datawindow d_list\n"},
                                                     {"dir\\shared.pol", "w_main.srw\nd_list.srd\n"},
                                                     {"dir\\shared.pbl", OldLibrary()}});
    ASSERT_TRUE(added.ok()) << added.message();
    for (const char* type : {"PB_VER", "PB_PUBLIC", "PB_APP"})
      ASSERT_TRUE(store->make_attribute_type("M:\\dev\\src", type).ok());
    SetAttributes("8.0", "C:/PB/app.pbl", "shop");

    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    HMODULE automation =
        LoadLibraryA(win::to_windows_path(testsupport::build_lib_dir() + "/libvdautomation.so").c_str());
    ASSERT_NE(automation, nullptr);
    auto reg = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(automation, "DllRegisterServer")));
    ASSERT_TRUE(reg && SUCCEEDED(reg()));
    SetPath(testsupport::build_bin_dir());
    unsetenv("STAGELIB_DEBUG");
    win::clear_recorded_calls();
  }
  void TearDown() override { CoUninitialize(); }

  void SetAttributes(const char* ver, const char* pub, const char* app) {
    ASSERT_TRUE(store->set_attribute(kLibrary, "PB_VER", ver, true).ok());
    ASSERT_TRUE(store->set_attribute(kLibrary, "PB_PUBLIC", pub, true).ok());
    ASSERT_TRUE(store->set_attribute(kLibrary, "PB_APP", app, true).ok());
  }
  // One box of the program: its exact text, titled "stagelib", OK only and no icon.
  void ExpectBox(const std::string& text) {
    ui::Expectation e;
    e.kind = ui::PromptKind::MessageBox;
    e.text = text;
    e.answer.button = IDOK;
    e.inspect = [text](const ui::Prompt& p) {
      EXPECT_EQ(p.text, text);
      EXPECT_EQ(p.caption, "stagelib");
      EXPECT_EQ(p.style, static_cast<unsigned>(MB_OK));
    };
    user->expect(e);
  }
  bool CheckedOut() {
    auto info = store->describe(kLibrary);
    return info.ok() && info->checked_out;
  }
  static std::vector<std::string> Started() {
    std::vector<std::string> lines;
    for (const std::string& call : win::recorded_calls()) {
      size_t at = call.find("pbimport.exe");
      if (call.rfind("CreateProcess", 0) == 0 && at != std::string::npos) lines.push_back(call.substr(at));
    }
    return lines;
  }
  static std::vector<std::string> LibraryObjects() {
    pbl::Library lib;
    std::string error;
    if (!pbl::load_library(kLibrary, lib, error)) return {"<" + error + ">"};
    std::vector<std::string> names;
    for (const pbl::Object& o : lib.objects) names.push_back(o.name);
    return names;
  }
  void ExpectUnchanged() {
    EXPECT_EQ(read_windows_file(kLibrary), OldLibrary());
    EXPECT_FALSE(CheckedOut());
    EXPECT_FALSE(testsupport::windows_path_exists(std::string(kLibrary) + ".stagelib"));
  }

  std::optional<vdstore::Store> store;
  testsupport::ScriptedUserScope user;
};

TEST_F(Stagelib, RebuildsTheLibraryFromItsListAndSaysSo) {
  ExpectBox("PowerBuilder library \"M:\\dev\\src\\dir\\shared.pbl\" has been successfully recreated.");
  ExpectBox("Please be sure to update <F5> active PowerBuilder windows.");
  EXPECT_EQ(Module1::Main(kList), 0);
  EXPECT_EQ(Started(), (std::vector<std::string>{kCreate, kImport}));
  EXPECT_EQ(LibraryObjects(), (std::vector<std::string>{"w_main.srw", "d_list.srd"}));
  EXPECT_TRUE(CheckedOut()) << "the rebuilt library is left checked out for the user to check in";
  EXPECT_FALSE(testsupport::windows_path_exists(std::string(kLibrary) + ".stagelib"));
  user.expect_done();
}

TEST_F(Stagelib, SilentWithForwardSlashesShowsNothingAndUsesBackslashes) {
  EXPECT_EQ(Module1::Main("  -silent   M:/dev/src/dir/shared.pol "), 0);
  EXPECT_EQ(Started(), (std::vector<std::string>{kCreate, kImport}));
  EXPECT_EQ(LibraryObjects(), (std::vector<std::string>{"w_main.srw", "d_list.srd"}));
  user.expect_done();
}

TEST_F(Stagelib, ArgumentsAndChecksEndTheRunWithTheirMessage) {
  ASSERT_TRUE(win::write_file("M:\\dev\\src\\dir\\lonely.pol", "w_main.srw\n"));
  ASSERT_TRUE(win::write_file("M:\\dev\\src\\dir\\bare.pol", "w_main.srw\n"));
  ASSERT_TRUE(win::write_file("M:\\dev\\src\\dir\\bare.pbl", OldLibrary()));
  struct Case {
    std::string command_line;
    std::vector<std::string> boxes;
  } cases[] = {
      {"", {"\"\" is not a library list element."}},
      {"a b c", {"stagelib: Error: too many arguments", "stagelib: usage: stagelib.exe {-silent} path_to_pol_element"}},
      {"-silent -silent x.pol",
       {"stagelib: Error: too many arguments", "stagelib: usage: stagelib.exe {-silent} path_to_pol_element"}},
      {"M:\\dev\\src\\dir\\shared.POL", {"\"M:\\dev\\src\\dir\\shared.POL\" is not a library list element."}},
      {"M:\\dev\\lists.pol\\shared", {"\"M:\\dev\\lists.pol\\shared\" is not a library list element."}},
      {"M:\\dev\\src\\dir\\sha^red.pol", {"\"M:\\dev\\src\\dir\\sha^red.pol\" is not a library list element."}},
      {"M:\\dev\\src\\dir\\missing.pol", {"list file does not exist \"M:\\dev\\src\\dir\\missing.pol\""}},
      {"M:\\dev\\src\\dir\\lonely.pol", {"PBL does not exist\"M:\\dev\\src\\dir\\lonely.pbl\""}},
      {"M:\\dev\\src\\dir\\bare.pol",
       {"Unable to obtain PB_VER, PB_PUBLIC, or PB_APP attibute value from \"M:\\dev\\src\\dir\\bare.pbl\""}},
  };
  for (const Case& c : cases) {
    for (const std::string& box : c.boxes) ExpectBox(box);
    EXPECT_EQ(Module1::Main(c.command_line), 1) << c.command_line;
  }
  EXPECT_TRUE(Started().empty());
  ExpectUnchanged();
  user.expect_done();
}

TEST_F(Stagelib, AttributeValuesThatCannotReachTheCommandLineAreRefused) {
  struct Case {
    const char* ver;
    const char* pub;
    const char* app;
    const char* refused;
  } cases[] = {
      {"8.0 objdelete", "C:/PB/app.pbl", "shop", "PB_VER"},
      {"8.0", "C:/PB/a\"pp.pbl", "shop", "PB_PUBLIC"},
      {"8.0", "C:/PB/app.pbl", "shop x.pbl", "PB_APP"},
      {"8.0", "C:/PB/app.pbl", "shop\"", "PB_APP"},
  };
  for (const Case& c : cases) {
    SetAttributes(c.ver, c.pub, c.app);
    ExpectBox(std::string("The ") + c.refused +
              " attribute value of \"M:\\dev\\src\\dir\\shared.pbl\" cannot be passed to pbimport.exe.");
    EXPECT_EQ(Module1::Main(kList), 1) << c.refused;
  }
  EXPECT_TRUE(Started().empty());
  ExpectUnchanged();
  user.expect_done();
}

TEST_F(Stagelib, AFailedImportPutsTheLibraryBackAndUndoesTheCheckout) {
  ASSERT_TRUE(store->checkout(kList).ok());
  ASSERT_TRUE(win::write_file(kList, "w_main.srw\nmissing.srw\n"));
  ExpectBox("Error 1 (0x00000001)\r\nimport the PBL's objects:\r\npbimport.exe ended with exit code 1.");
  EXPECT_EQ(Module1::Main(kList), 1);
  EXPECT_EQ(Started(), (std::vector<std::string>{kCreate, kImport}));
  ExpectUnchanged();
  user.expect_done();
}

TEST_F(Stagelib, AnImportToolThatCannotRunChangesNothing) {
  SetPath("/nonexistent");
  ExpectBox("Error -1 (0xFFFFFFFF)\r\ncreate an empty PBL M:\\dev\\src\\dir\\shared.pbl:\r\npbimport.exe could not be run.");
  EXPECT_EQ(Module1::Main(kList), 1);
  ExpectUnchanged();
  user.expect_done();
}

TEST_F(Stagelib, ACheckoutThatFailsIsReportedAndTheUsersCheckoutStays) {
  ASSERT_TRUE(store->checkout(kLibrary).ok());
  ui::Expectation e;
  e.kind = ui::PromptKind::MessageBox;
  e.text = "\r\ncheckout the PBL M:\\dev\\src\\dir\\shared.pbl:\r\n";
  e.answer.button = IDOK;
  user->expect(e);
  EXPECT_EQ(Module1::Main(kList), 1);
  EXPECT_TRUE(CheckedOut()) << "a check-out stagelib did not make is not undone";
  EXPECT_EQ(read_windows_file(kLibrary), OldLibrary());
  EXPECT_TRUE(Started().empty());
  user.expect_done();
}

TEST_F(Stagelib, DebugBoxesShowEachStateAndValue) {
  setenv("STAGELIB_DEBUG", " 01", 1);
  for (const char* box :
       {"State = getting arguments", "SilentMode = 1", "LibListPath = M:\\dev\\src\\dir\\shared.pol",
        "State = construct a path to the PBL", "PBLPath = M:\\dev\\src\\dir\\shared.pbl",
        "State = checking existence of PBL element M:\\dev\\src\\dir\\shared.pbl",
        "Element = M:\\dev\\src\\dir\\shared.pbl@@", "State = getting the value of the PB_VER attribute",
        "PB_VER = 8.0", "State = getting the value of the PB_PUBLIC attribute", "PB_PUBLIC = C:/PB/app.pbl",
        "State = getting the value of the PB_APP attribute", "PB_APP = shop",
        "State = remove the checked out PBL M:\\dev\\src\\dir\\shared.pbl",
        "State = create an empty PBL M:\\dev\\src\\dir\\shared.pbl", "State = import the PBL's objects"})
    ExpectBox(box);
  EXPECT_EQ(Module1::Main("-silent " + std::string(kList)), 0);
  user.expect_done();

  setenv("STAGELIB_DEBUG", "2", 1);
  ASSERT_TRUE(store->uncheckout(kLibrary).ok());
  EXPECT_EQ(Module1::Main("-silent " + std::string(kList)), 0) << "no box for another number";
  user.expect_done();
}

TEST_F(Stagelib, TheProgramRunsAndGivesItsExitStatus) {
  testsupport::ProgramResult ok = testsupport::run_build_program("stagelib", {"-silent", kList});
  EXPECT_EQ(ok.code, 0) << ok.err;
  EXPECT_EQ(LibraryObjects(), (std::vector<std::string>{"w_main.srw", "d_list.srd"}));
  // The program's box is answered from the test's script, as the test's own are.
  user->expect_message("list file does not exist", IDOK);
  testsupport::ProgramResult bad = testsupport::run_build_program("stagelib", {"-silent", "M:\\dev\\none.pol"});
  EXPECT_EQ(bad.code, 1);
}

}  // namespace
