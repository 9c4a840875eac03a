#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdsyn_fixture.h"
#include "tooljournal/journal.h"
#include "win/winenv.h"
#include "win/winproc.h"
#include "win/winsync.h"

namespace cmdsyn_test {
namespace {

TEST_F(EngineTest, EveryGuiToolRecordsItsNameAndArgumentsAndExitsZero) {
  const std::vector<std::pair<std::string, std::string>> tools = {
      {"vandexplorer", "vandexplorer"}, {"vandhistory", "vandhistory"},   {"vanddescribe", "vanddescribe"},
      {"vandvtree", "vandvtree"},       {"vandfindco", "vandfindco"},     {"vandviewupdate", "vandviewupdate"},
      {"vandmrgman", "vandmrgman"},     {"vandviewtool", "vandviewtool"}, {"vandhelp", "help_start.topic.bat"}};
  const std::vector<std::string> args = {"-quick", "M:\\dev\\src\\dir\\a b.c", "", "100%\r\nnext", "C:\\dir\\"};
  for (const auto& [program, recorded] : tools) {
    Outcome r = run_program(program, args);
    EXPECT_EQ(r.rc, 0) << program << "\n" << r;
  }
  std::vector<tooljournal::JournalEntry> journal = tooljournal::read_journal(home);
  ASSERT_EQ(journal.size(), tools.size());
  for (size_t i = 0; i < tools.size(); ++i) {
    EXPECT_EQ(journal[i].tool, tools[i].second);
    EXPECT_EQ(journal[i].args, args) << tools[i].first << ": blanks, empty arguments, line breaks and a trailing "
                                                           "backslash come back as given";
  }
  EXPECT_EQ(journal[0].command_line, win::build_command_line({"vandexplorer", args[0], args[1], args[2], args[3],
                                                              args[4]}));
}

TEST_F(EngineTest, InstalledToolsAreFoundOnTheSearchPathAndTheHelpLauncherRuns) {
  Outcome setup = run_program("vandsetup", {"install"});
  ASSERT_EQ(setup.rc, 0) << setup;
  const std::string bin = win::to_host_path(home + "\\bin");
  for (const char* tool : {"vandtool", "vandexplorer", "vandhistory", "vandvtree", "vandmrgman"})
    EXPECT_TRUE(access((bin + "/" + tool).c_str(), X_OK) == 0) << tool << " installed in " << bin;
  ASSERT_TRUE(SetEnvironmentVariableA("PATH", bin.c_str()));

  auto start_and_wait = [](std::string line) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si,
                        &pi))
      return static_cast<DWORD>(-2);
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = static_cast<DWORD>(-1);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return code;
  };
  EXPECT_EQ(start_and_wait("vandexplorer \"C:\\Proj dir\""), 0u);
  EXPECT_EQ(start_and_wait("\"" + home + "\\doc\\help_start.topic.bat\" /com.kelto.tolvar.vandrel.int.doc\\topics\\scc_int\\default_topic.htm"),
            0u);
  EXPECT_EQ(start_and_wait("vandtool diff -options -status_only -predecessor \"" + std::string(kFileA) + "\""), 1u)
      << "version 1 differs from the empty version 0";

  std::vector<tooljournal::JournalEntry> journal = tooljournal::read_journal(home);
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].tool, "vandexplorer");
  EXPECT_EQ(journal[0].args, std::vector<std::string>{"C:\\Proj dir"});
  EXPECT_EQ(journal[1].tool, "help_start.topic.bat");
  EXPECT_EQ(journal[1].args,
            std::vector<std::string>{"/com.kelto.tolvar.vandrel.int.doc\\topics\\scc_int\\default_topic.htm"});
}

TEST(GuiToolWithoutInstallation, ReportsItAndExitsNonZero) {
  Outcome r = run_program("vandvtree", {"x"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("vandvtree: the product is not installed"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace cmdsyn_test
