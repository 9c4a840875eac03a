// The fifteen commands: their command lines per host and path, the tools really started, the
// launcher's debug box, the quoting, the help command and the failures of the host queries.
#include <cstdlib>

#include "testsupport/programs.h"
#include "vdvs_fixture.h"
#include "win/winenv.h"

using namespace vdvs_test;

namespace {

struct Case {
  const char* caption;
  const char* line;  // "" when the command starts nothing here
};

class CommandsTest : public VdvsTest {
 protected:
  // Clicks the toolbar button and checks what was started.
  void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      ASSERT_TRUE(ide->click(c.caption, "Vandrel Tools")) << c.caption;
      std::vector<std::string> expected;
      if (*c.line) expected.push_back(std::string("CreateProcess show=1 ") + c.line);
      EXPECT_EQ(started(), expected) << c.caption;
      user.expect_done();
    }
    EXPECT_TRUE(addin_errors().empty());
  }
};

}  // namespace

TEST_F(CommandsTest, BasicIdeCommandLinesForAnElementFileAndFolder) {
  start(vbide::Kind::VBE);
  ide->select_component(kElementFile);
  ide->last_used_path = "M:\\dev\\src\\app";
  run_cases({{"Version &Tree", "vandvtree \"M:\\dev\\src\\app\\Form1.frm\""},
             {"&Project Checkouts", "vandfindco \"M:\\dev\\src\\app\""},
             {"&Create View", "vandviewtool"},
             {"&Edit View Properties", "vanddlg /viewprop \"M:\\dev\\src\\app\""},
             {"Up&date View", "vandviewupdate -ws \"M:\\dev\\src\\app\""},
             {"Setup Pr&ivate Branch", "vandviewtool /branch \"M:\\dev\\src\\app\""},
             {"Finish Priv&ate Branch", "vandviewtool /merge \"M:\\dev\\src\\app\""},
             {"De&liver Stream", "vandmrgman /deliver"},
             {"Re&base Stream", "vandmrgman /rebase"},
             {"Start &View", "vanddlg /startview"},
             {"&Stop View", "vanddlg /stopview"},
             {"&Mount VOB", "vanddlg /mount"},
             {"&Unmount VOB", "vanddlg /unmount"},
             {"Mer&ge Manager", "vandmrgman"}});
  // Each GUI tool really ran: the product's tool journal holds its arguments.
  std::vector<std::string> got;
  std::vector<std::string> want = {"vanddlg /mount",
                                   "vanddlg /startview",
                                   "vanddlg /stopview",
                                   "vanddlg /unmount",
                                   "vanddlg /viewprop M:\\dev\\src\\app",
                                   "vandfindco M:\\dev\\src\\app",
                                   "vandmrgman",
                                   "vandmrgman /deliver",
                                   "vandmrgman /rebase",
                                   "vandviewtool",
                                   "vandviewtool /branch M:\\dev\\src\\app",
                                   "vandviewtool /merge M:\\dev\\src\\app",
                                   "vandviewupdate -ws M:\\dev\\src\\app",
                                   "vandvtree M:\\dev\\src\\app\\Form1.frm"};
  for (const auto& e : journal(want.size())) got.push_back(e.command_line);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
}

TEST_F(CommandsTest, BasicIdeCommandLinesForPathsThatAreNoElements) {
  testsupport::write_host_file(win::to_host_path("C:\\work\\x.txt"), "x\n");
  start(vbide::Kind::VBE);
  ide->select_component(kPrivateFile);
  ide->last_used_path = "C:\\work";
  run_cases({{"Version &Tree", "vandvtree"},
             {"&Project Checkouts", "vandfindco"},
             {"&Edit View Properties", "vanddlg /viewprop"},
             {"Up&date View", "vandviewupdate -ws \"C:\\work\""},
             {"Setup Pr&ivate Branch", "vandviewtool /branch "},
             {"Finish Priv&ate Branch", "vandviewtool /merge "}});
}

TEST_F(CommandsTest, EnvironmentReadsTheActiveDocumentAndTheSolutionsFolder) {
  start(vbide::Kind::DTE);
  ASSERT_TRUE(ide->select("J", kJavaFile));
  ide->open_document(kJavaFile2);
  run_cases({{"Version &Tree", "vandvtree \"M:\\dev\\src\\java\\B.java\""},
             {"&Project Checkouts", "vandfindco \"M:\\dev\\src\\java\""},
             {"Up&date View", "vandviewupdate -ws \"M:\\dev\\src\\java\""}});
}

TEST_F(CommandsTest, AQueryTheHostCannotAnswerShowsAnEmptyBoxOrGoesOnEmpty) {
  start(vbide::Kind::VBE);
  ide->select_component("");
  ide->last_used_path = "";
  user->expect(error_box(0, "", "VD_VersionTree", ""));
  run_cases({{"Version &Tree", ""}});
  run_cases({{"&Project Checkouts", "vandfindco"},  // its failure is ignored
             {"Up&date View", "vandviewupdate -ws \"\""}});
}

TEST_F(CommandsTest, EnvironmentQueriesFailWithoutDocumentProjectOrBackslash) {
  start(vbide::Kind::DTE);
  ASSERT_TRUE(ide->select("J", kJavaFile));
  user->expect(error_box(0, "", "VD_VersionTree", ""));
  run_cases({{"Version &Tree", ""}});  // no document open
  ide->open_document("C:\\loose.java");  // in no project
  user->expect(error_box(0, "", "VD_VersionTree", ""));
  run_cases({{"Version &Tree", ""}});
  ide->solution = "java.sln";  // no backslash to cut at
  user->expect(error_box(0, "", "VD_UpdateView", ""));
  run_cases({{"Up&date View", ""}});
}

TEST_F(CommandsTest, PathsFollowTheQuotingRulesAndUnsafeOnesAreRefused) {
  start(vbide::Kind::VBE);
  const std::vector<std::pair<std::string, std::string>> quoted = {
      {"C:\\two words", "vandviewupdate -ws \"C:\\two words\""},
      {"\"C:\\two words\"", "vandviewupdate -ws \"C:\\two words\""},  // already enclosed: unchanged
      {"C:\\proj\\", "vandviewupdate -ws \"C:\\proj\\\\\""},           // the closing quote stays one
  };
  for (const auto& [path, line] : quoted) {
    ide->last_used_path = path;
    run_cases({{"Up&date View", line.c_str()}});
  }
  for (const std::string& path : std::vector<std::string>{"C:\\a\"b", "\"C:\\a\"b\"", "C:\\a\nb", "C:\\a\tb"}) {
    ide->last_used_path = path;
    user->expect(error_box(5, "The path " + path + " cannot be put on a command line.", "VD_UpdateView", "vdvsaddin"));
    run_cases({{"Up&date View", ""}});
  }
}

TEST_F(CommandsTest, TheDebugBoxShowsOnlyWhenTheSwitchIsExactlyOne) {
  start(vbide::Kind::VBE);
  for (const char* value : {"0", "01", "1 ", "yes", ""}) {
    SetEnvironmentVariableA("VDVSADDIN", value);
    run_cases({{"Mer&ge Manager", "vandmrgman"}});
  }
  SetEnvironmentVariableA("VDVSADDIN", "1");
  ui::Expectation debug;
  debug.kind = ui::PromptKind::MessageBox;
  debug.text = "The command \"vandmrgman /rebase\" will be used.";
  debug.answer.button = IDOK;
  debug.inspect = [](const ui::Prompt& p) {
    EXPECT_EQ(p.caption, "Debug");
    EXPECT_EQ(p.style, MB_OK);
  };
  user->expect(debug);
  run_cases({{"Re&base Stream", "vandmrgman /rebase"}});
  // Help never shows it.
  ASSERT_TRUE(ide->click("Vandrel &Help", "Vandrel Tools"));
  EXPECT_EQ(started().size(), 1u);
  user.expect_done();
  SetEnvironmentVariableA("VDVSADDIN", nullptr);
}

TEST_F(CommandsTest, HelpStartsTheLauncherHiddenInTheDocFolderAndKeepsTheCurrentFolder) {
  start(vbide::Kind::VBE);
  char before[512] = {};
  ASSERT_GT(GetCurrentDirectoryA(sizeof before, before), 0u);
  ASSERT_TRUE(ide->click("Vandrel &Help", "Tools"));
  EXPECT_EQ(started(), std::vector<std::string>{"CreateProcess show=0 \"" + home +
                                                "\\doc\\help_start.topic.bat\"  "
                                                "/com.kelto.tolvar.vandrel.int.doc\\topics\\scc_int\\default_topic.htm"});
  char after[512] = {};
  ASSERT_GT(GetCurrentDirectoryA(sizeof after, after), 0u);
  EXPECT_STREQ(after, before);
  auto entries = journal(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].tool, "help_start.topic.bat");
  EXPECT_EQ(entries[0].args, std::vector<std::string>{"/com.kelto.tolvar.vandrel.int.doc\\topics\\scc_int\\default_topic.htm"});
  EXPECT_TRUE(addin_errors().empty());
}

TEST_F(CommandsTest, HelpWithoutAProductHomeReportsItAndStartsNothing) {
  start(vbide::Kind::VBE);
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, vdstore::kProductKey, 0, KEY_WRITE, &k), ERROR_SUCCESS);
  RegDeleteValueA(k, vdstore::kProductHomeValue);
  RegCloseKey(k);
  user->expect(error_box(2, "ProductHome is not registered.", "VD_Help", "vdvsaddin"));
  ASSERT_TRUE(ide->click("Vandrel &Help", "Vandrel Tools"));
  EXPECT_TRUE(started().empty());
  user.expect_done();
}

TEST_F(CommandsTest, AToolThatCannotStartIsReportedAndTheHostGoesOn) {
  start(vbide::Kind::VBE);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", "/nonexistent", 1);
  user->expect(error_box(53, "File not found", "MyShell", "vdvsaddin"));
  const bool clicked = ide->click("Mer&ge Manager", "Vandrel Tools");
  ::setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(clicked);
  EXPECT_TRUE(started().empty());
  user.expect_done();
  run_cases({{"Mer&ge Manager", "vandmrgman"}});
}
