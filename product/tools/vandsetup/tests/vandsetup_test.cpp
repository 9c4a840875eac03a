// vandsetup used as a person uses it: good, wrong and missing arguments, a path that is no
// element, and a machine root that cannot be one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testsupport/machine_root.h"
#include "testsupport/programs.h"
#include "win/machine.h"

namespace {

using testsupport::ProgramResult;
using testsupport::run_build_program;

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class VandsetupTool : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::vector<std::string> args : {std::vector<std::string>{"install"}, {"mkvob", "src"},
                                          {"mkview", "-dynamic", "dev"}, {"add", "src\\dir\\a.c", "-content", "a"}}) {
      const ProgramResult r = run_build_program("vandsetup", args);
      ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
    }
  }
};

TEST_F(VandsetupTool, DescribeOfAPathThatIsNoElementSaysWhatItIsAndFails) {
  struct Case {
    const char* path;
    const char* err;
  } cases[] = {
      {"M:\\dev\\src\\dir\\nosuch.c", "vandsetup: M:\\dev\\src\\dir\\nosuch.c is not an element: nothing is there"},
      {"M:\\dev", "vandsetup: M:\\dev is not an element: it is the root folder of the view dev"},
  };
  for (const Case& k : cases) {
    const ProgramResult r = run_build_program("vandsetup", {"describe", k.path});
    EXPECT_EQ(r.code, 1) << k.path << "\n" << r.out;
    EXPECT_EQ(FirstLine(r.err), k.err);
    EXPECT_EQ(r.out, "") << "nothing is described";
  }
  const ProgramResult element = run_build_program("vandsetup", {"describe", "M:\\dev\\src\\dir\\a.c"});
  EXPECT_EQ(element.code, 0) << element.err;
  EXPECT_NE(element.out.find("element 1\n"), std::string::npos) << element.out;
  EXPECT_NE(element.out.find("version \\main\\1\n"), std::string::npos) << element.out;
}

TEST_F(VandsetupTool, WrongArgumentsSayWhatWasWrongBeforeTheUsage) {
  struct Case {
    std::vector<std::string> args;
    const char* first;
  } cases[] = {
      {{}, "vandsetup: no command given"},
      {{"frobnicate"}, "vandsetup: unknown command: frobnicate"},
      {{"describe"}, "vandsetup: describe takes 1 argument (<path>), not 0"},
      {{"describe", "a", "b"}, "vandsetup: describe takes 1 argument (<path>), not 2"},
      {{"mkview", "x"}, "vandsetup: mkview: give one of -dynamic and -snapshot"},
      {{"mkview", "-snapshot", "x"}, "vandsetup: mkview takes 2 arguments (<tag> <folder>), not 1"},
      {{"checkout", "M:\\dev\\src\\dir\\a.c", "-bogus"}, "vandsetup: checkout: unknown option -bogus"},
      {{"add", "src\\many", "-files", "ten"}, "vandsetup: -files needs a number above 0, not \"ten\""},
      {{"add", "src"}, "vandsetup: add needs a path inside the repository: <vob>\\<path>"},
      {{"checkin", "M:\\dev\\src\\dir\\a.c", "-c"}, "vandsetup: -c needs a value"},
  };
  for (const Case& k : cases) {
    const ProgramResult r = run_build_program("vandsetup", k.args);
    EXPECT_EQ(r.code, 2) << k.first << "\n" << r.err;
    EXPECT_EQ(FirstLine(r.err), k.first);
    EXPECT_NE(r.err.find("\nusage: vandsetup"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(run_build_program("vandsetup", {"describe", "M:\\dev\\src\\dir\\a.c"}).out.find("checked_out 1") !=
               std::string::npos)
      << "a refused check-out ran";
}

TEST_F(VandsetupTool, HelpPrintsTheUsageAndSucceeds) {
  for (const char* word : {"help", "--help"}) {
    const ProgramResult r = run_build_program("vandsetup", {word});
    EXPECT_EQ(r.code, 0) << word;
    EXPECT_EQ(r.out.rfind("usage: vandsetup <command>", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

// The product's programs, started with a machine root that names a regular file.
TEST(MachineRootFile, EveryToolReportsIt) {
  const std::string file = testsupport::machine_root().scratch("root") + "/plain-file";
  testsupport::write_host_file(file, "not a folder\n");
  const char* saved = std::getenv(win::kMachineRootVariable);
  const std::string before = saved ? saved : "";
  ASSERT_EQ(setenv(win::kMachineRootVariable, file.c_str(), 1), 0);
  std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
      {"vandsetup", {"install"}}, {"vandsetup", {"describe", "M:\\x"}}, {"vandtool", {"ls", "M:\\x"}},
      {"vandhistory", {"M:\\x"}}};
  std::vector<ProgramResult> results;
  for (const auto& [program, args] : runs) results.push_back(run_build_program(program, args));
  setenv(win::kMachineRootVariable, before.c_str(), 1);
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(results[i].code, 1) << runs[i].first;
    EXPECT_NE(results[i].err.find("VD_MACHINE_ROOT names " + file + ", which is a regular file, not a folder"),
              std::string::npos)
        << runs[i].first << ": " << results[i].err;
  }
}

}  // namespace
