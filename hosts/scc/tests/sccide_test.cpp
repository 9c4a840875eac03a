// The SCC host as a person uses it: how it shows what the provider returned, and the program run
// with good, missing and wrong input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scc.h"
#include "scc_fixture.h"
#include "sccclient/SccNames.h"
#include "testsupport/programs.h"

namespace {

TEST(SccNames, ResultsStatusAndCapabilitiesAreNamed) {
  EXPECT_EQ(scchost::result_text(SCC_E_OPNOTSUPPORTED), "-14 SCC_E_OPNOTSUPPORTED");
  EXPECT_EQ(scchost::result_text(SCC_OK), "0 SCC_OK");
  EXPECT_EQ(scchost::result_text(SCC_I_OPERATIONCANCELED), "2 SCC_I_OPERATIONCANCELED");
  EXPECT_EQ(scchost::result_text(-99), "-99");
  for (long informational : {1L, 2L, 6L, 7L}) EXPECT_FALSE(scchost::is_failure(informational)) << informational;
  EXPECT_TRUE(scchost::is_failure(SCC_E_NONSPECIFICERROR));

  EXPECT_EQ(scchost::status_names(0), "SCC_STATUS_NOTCONTROLLED");
  EXPECT_EQ(scchost::status_names(-1), "SCC_STATUS_INVALID");
  EXPECT_EQ(scchost::status_names(SCC_STATUS_CONTROLLED | SCC_STATUS_CHECKEDOUT),
            "SCC_STATUS_CONTROLLED|SCC_STATUS_CHECKEDOUT");
  EXPECT_EQ(scchost::status_names(SCC_STATUS_CONTROLLED | 0x100000), "SCC_STATUS_CONTROLLED|0x100000");

  const std::string caps = scchost::caps_names(0x5640F8FF);
  EXPECT_EQ(caps.rfind("SCC_CAP_REMOVE|SCC_CAP_RENAME|", 0), 0u) << caps;
  EXPECT_NE(caps.find("|SCC_CAP_REENTRANT"), std::string::npos) << caps;
  EXPECT_EQ(caps.find("0x"), std::string::npos) << "every bit of the word has a name: " << caps;
  EXPECT_EQ(caps.find("SCC_CAP_GET_NOUI"), std::string::npos) << caps;
}

// ---- The program ----

class Sccide : public scc_test::SccInstallation {
 protected:
  void SetUp() override {
    SccInstallation::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(store->add_files("src", {{"my dir\\c.c", "gamma\n"}}, "a folder with a blank").ok());
  }
  std::string CheckoutComment(const std::string& path) {
    auto cos = store->checkouts(path);
    return cos && !cos->empty() ? cos->front().comment : "<not checked out>";
  }
};

TEST_F(Sccide, TypedPathsAndCommentsKeepTheirBlanks) {
  const testsupport::ProgramResult r = testsupport::run_build_program_with_input(
      "sccide", {"--scripted"},
      "init\n"
      "comment changed from the IDE\n"
      "open M:\\dev\\src\\my dir\n"
      "checkout M:\\dev\\src\\my dir\\c.c\n"
      "uninit\n");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("comment \"changed from the IDE\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SccOpenProject M:\\dev\\src\\my dir: 0 SCC_OK"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SccCheckout: 0 SCC_OK"), std::string::npos) << r.out;
  EXPECT_EQ(CheckoutComment("M:\\dev\\src\\my dir\\c.c"), "changed from the IDE");
}

TEST_F(Sccide, CommandsWithoutAServerOrWithTooManyArgumentsAreRefused) {
  const testsupport::ProgramResult r = testsupport::run_build_program_with_input(
      "sccide", {"--scripted"},
      "checkout M:\\dev\\src\\dir\\a.c\n"
      "init\n"
      "open M:\\dev\\src\\dir\n"
      "trace 1 2\n"
      "close now\n"
      "checkout M:\\dev\\src\\dir\\a.c\n"
      "uninit\n"
      "close\n");
  EXPECT_EQ(r.code, 1) << "a refused command is a failed one\n" << r.out;
  EXPECT_NE(r.out.find("checkout: refused: no provider is initialised (run init first)"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("trace: refused: too many arguments: 2"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("DebugTrace ="), std::string::npos) << "a refused command ran partly\n" << r.out;
  EXPECT_NE(r.out.find("close: refused: too many arguments: now"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("SccCloseProject"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SccCheckout: 0 SCC_OK"), std::string::npos) << "the project stayed open\n" << r.out;
  EXPECT_NE(r.out.find("close: refused: no provider is initialised"), std::string::npos) << r.out;
}

TEST_F(Sccide, ResultsCarryTheirNamesAndFailuresTheExitStatus) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::vector<const char*> out;
  } cases[] = {
      {{"--scripted", "init", "open", scc_test::kViewDir, "status", scc_test::kViewFileA, "remove",
        "M:\\dev\\src\\dir\\missing.c"},
       1,
       {"SccQueryInfo: 0 SCC_OK; status 0x1 SCC_STATUS_CONTROLLED", "SccRemove: -15 SCC_E_NONSPECIFICERROR",
        "capabilities 0x5640F8FF: SCC_CAP_REMOVE|"}},
      // A cancelled folder browser only informs.
      {{"--scripted", "init", "projpath", scc_test::kViewDir}, 0, {"SccGetProjPath: 2 SCC_I_OPERATIONCANCELED"}},
      {{"--scripted", "init", "open", scc_test::kViewDir, "checkout", "M:\\dev\\src\\dir\\a.c", "close", "uninit"},
       0,
       {"SccCheckout: 0 SCC_OK", "SccCloseProject: 0 SCC_OK"}},
  };
  for (const Case& k : cases) {
    const testsupport::ProgramResult r = testsupport::run_build_program("sccide", k.args);
    EXPECT_EQ(r.code, k.code) << r.out << r.err;
    for (const char* line : k.out) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
}

TEST_F(Sccide, AMessageBoxIsPrintedWhole) {
  // The second check-out fails: the product explains why in its error box.
  const testsupport::ProgramResult r = testsupport::run_build_program(
      "sccide", {"--scripted", "init", "open", scc_test::kViewDir, "checkout", "M:\\dev\\src\\dir\\a.c", "checkout",
                 "M:\\dev\\src\\dir\\a.c"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("SccCheckout: -15 SCC_E_NONSPECIFICERROR"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    Unable to check out 1 of 1 file."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    \"M:\\dev\\src\\dir\\a.c\":"), std::string::npos) << r.out;
}

TEST_F(Sccide, WrongProgramArgumentsRunNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"--caller"}, "sccide: --caller needs a value"},
      {{"--lib"}, "sccide: --lib needs a value"},
      {{"--bogus", "init"}, "sccide: unknown option: --bogus"},
      {{"init", "bogus"}, "sccide: unknown command: bogus"},
      {{"init", "open"}, "sccide: open: missing argument"},
  };
  for (const Case& k : cases) {
    const testsupport::ProgramResult r = testsupport::run_build_program("sccide", k.args);
    EXPECT_EQ(r.code, 2) << k.err << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find(k.err), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: sccide"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("SccInitialize"), std::string::npos) << "ran before the mistake was seen\n" << r.out;
  }
  const testsupport::ProgramResult help = testsupport::run_build_program("sccide", {"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("double quotes group blanks"), std::string::npos) << help.out;
}

}  // namespace
