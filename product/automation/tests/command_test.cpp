// The command object, and the component seen next to vandtool working on the same repository.
#include "automation_fixture.h"

namespace automation_test {
namespace {

using namespace vdautomation;

com::Dispatch command() { return com::Dispatch::create(CLSID_Command); }

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

TEST_F(AutomationTest, CommandListsAPathAsTheVersionTheApplicationGives) {
  com::Dispatch app = application();
  std::string version = com::Dispatch(app.call("Version", {kDevFile})).get("ExtendedPath").to_string();
  EXPECT_EQ(command().call("CmdExec", {"ls -short " + quoted(kDevFile)}).to_string(), version + "\n");
}

TEST_F(AutomationTest, FailingSubcommandRaisesItsErrorOutput) {
  ASSERT_TRUE(win::write_file("C:\\outside.c", "x"));
  struct Case {
    std::string line;
    HRESULT number;
    std::string in_message;
  };
  const Case cases[] = {
      {"ls -short " + quoted("M:\\dev\\src\\dir\\missing.c"), VDAUTO_E_COMMAND_FAILED, "missing.c"},
      {"checkout -nc " + quoted("C:\\outside.c"), VDAUTO_E_COMMAND_FAILED, "outside.c"},
      {"frobnicate", VDAUTO_E_COMMAND_FAILED, "frobnicate"},
      {"   ", E_INVALIDARG, "No command"},
      {std::string("ls -short x\0rmname a.c", 22), E_INVALIDARG, "NUL"},
  };
  com::Dispatch cmd = command();
  for (const Case& c : cases) {
    auto e = raised([&] { cmd.call("CmdExec", {c.line}); });
    ASSERT_TRUE(e) << c.line << " succeeded";
    EXPECT_EQ(e->number(), c.number) << c.line << ": " << e->description();
    EXPECT_EQ(e->source(), kErrorSource);
    EXPECT_NE(e->description().find(c.in_message), std::string::npos)
        << c.line << ": the error does not carry the message: " << e->description();
  }
  // A failure leaves the facility as it was: the next run is captured in full.
  EXPECT_EQ(cmd.call("CmdExec", {"ls -short " + quoted(kDevOther)}).to_string(),
            std::string(kDevOther) + "@@\\main\\1\n");
}

TEST_F(AutomationTest, AnswersFollowWhatVandtoolChanged) {
  ASSERT_TRUE(program_built("vandtool")) << "vandtool is not built";
  com::Dispatch app = application();
  com::Dispatch element(app.call("Element", {kDevFile}));
  ASSERT_TRUE(raised([&] { element.get("CheckedOut"); }));

  ASSERT_EQ(run_program("vandtool", {"checkout", "-c", "by the tool", kDevFile}), 0);
  EXPECT_EQ(com::Dispatch(element.get("CheckedOut")).get("Comment").to_string(), "by the tool");
  EXPECT_FALSE(read_only(kDevFile));
  std::string tree = command().call("CmdExec", {"lsvtree -all -short " + quoted(kDevFile)}).to_string();
  EXPECT_EQ(tree, std::string(kDevFile) + "@@\\main\r\n" + kDevFile + "@@\\main\\0\r\n" + kDevFile + "@@\\main\\1\r\n" +
                      kDevFile + "@@\\main\\CHECKEDOUT\r\n");

  ASSERT_TRUE(win::write_file(kDevFile, "changed\n"));
  ASSERT_EQ(run_program("vandtool", {"checkin", "-nc", kDevFile}), 0);
  EXPECT_EQ(com::Dispatch(app.call("Version", {kDevFile})).get("ExtendedPath").to_string(),
            std::string(kDevFile) + "@@\\main\\2");
  auto e = raised([&] { element.get("CheckedOut"); });
  ASSERT_TRUE(e) << "the check-in by the tool is not seen";
  EXPECT_EQ(e->number(), VDAUTO_E_NOT_CHECKED_OUT);
}

}  // namespace
}  // namespace automation_test
