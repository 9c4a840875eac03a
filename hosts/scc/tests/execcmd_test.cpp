// ASccExecCmd as an IDE calls it: one command line of the product's command language run in a
// folder, inside the IDE's process, with its output delivered at the end of the call.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sccclient/SccClient.h"
#include "scc_fixture.h"
#include "testsupport/machine_root.h"
#include "win/winuser.h"
#include "windows.h"

namespace {

using scchost::SccClient;

class ExecCmd : public scc_test::SccInstallation {
 protected:
  void SetUp() override {
    scc_test::SccInstallation::SetUp();
    if (HasFatalFailure()) return;
    client = std::make_unique<SccClient>(testsupport::build_lib_dir() + "/libvdscc.so");
    // PowerBuilder 8 or later: its own text-out callback gets every line.
    HWND frame = win::create_window("PBFRAME80", nullptr, "PowerBuilder");
    HWND ide = win::create_window("Edit", win::create_window("MDIClient", frame, ""), "");
    ASSERT_EQ(client->Initialize("PowerBuilder", nullptr, ide), SCC_OK);
  }
  bool HasType(const char* name) {
    auto types = store->attribute_types(scc_test::kViewVob);
    if (!types) return false;
    for (const vdstore::AttributeTypeInfo& t : *types)
      if (t.name == name) return true;
    return false;
  }
  // The provider's lines of one type that begin with the text.
  bool Said(DWORD type, const std::string& text) const {
    for (const scchost::TextLine& l : client->lines())
      if (l.type == type && l.text.rfind(text, 0) == 0) return true;
    return false;
  }
  std::unique_ptr<SccClient> client;
};

TEST_F(ExecCmd, WithoutAProjectRunsNothing) {
  EXPECT_EQ(client->ExecCmd(scc_test::kViewDir, "mkattype -nc PBL"), SCC_E_PROJNOTOPEN);
  EXPECT_FALSE(HasType("PBL"));
}

TEST_F(ExecCmd, RunsInTheFolderAndDeliversTheOutput) {
  ASSERT_EQ(client->OpenProject(scc_test::kViewDir), SCC_OK);
  client->clear_lines();
  ASSERT_EQ(client->ExecCmd(scc_test::kViewDir, "mkattype -c \"Library containing the object\" PBL"), SCC_OK);
  EXPECT_TRUE(HasType("PBL")) << "the type is made in the repository of the folder";
  EXPECT_TRUE(Said(SCC_MSG_INFO, "Created attribute type \"PBL\".")) << client->lines().size();

  // A value between caret-quoted quotes is a string; a doubled backslash stands for one.
  ASSERT_EQ(client->ExecCmd(scc_test::kViewDir, "mkattr -c \"x\" PBL ^\"Src\\\\shared.pbl^\" \"a.c@@\""), SCC_OK);
  auto value = store->attribute(scc_test::kViewFileA, "PBL");
  ASSERT_TRUE(value.ok()) << value.message();
  EXPECT_EQ(*value, "Src\\shared.pbl");

  client->clear_lines();
  EXPECT_EQ(client->ExecCmd(scc_test::kViewDir, "mkattr PBL ^\"x^\" \"nosuch.c@@\""), SCC_E_NONSPECIFICERROR);
  EXPECT_TRUE(Said(SCC_MSG_ERROR, "")) << "the command's complaint reaches the IDE as an error";
}

TEST_F(ExecCmd, AFolderThatDoesNotExistRunsNothing) {
  ASSERT_EQ(client->OpenProject(scc_test::kViewDir), SCC_OK);
  char before[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(sizeof before, before), 0u);
  EXPECT_EQ(client->ExecCmd("M:\\dev\\src\\nowhere", "mkattype -nc PB_VER"), SCC_E_NONSPECIFICERROR);
  EXPECT_FALSE(HasType("PB_VER"));
  char after[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(sizeof after, after), 0u);
  EXPECT_STREQ(after, before);
}

}  // namespace
