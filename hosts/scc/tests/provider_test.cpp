// The provider as an IDE sees it: libvdscc.so loaded by path through the SCC host.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <com/comdef.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ks/imsg.h"
#include "nt/ntregy.h"
#include "sccclient/SccClient.h"
#include "scc_fixture.h"
#include "testsupport/machine_root.h"
#include "testsupport/scripted_user.h"
#include "ui/winui.h"
#include "win/machine.h"

namespace {

using scchost::SccClient;

constexpr long kCaps = 0x5640F8FF;
const char* kSnapDir = "C:\\work\\snap\\src\\dir";

std::string ProviderPath() { return testsupport::build_lib_dir() + "/libvdscc.so"; }

void SetDebugTrace(DWORD value) {
  ASSERT_EQ(ntregy_set_app_param("SCC", "DebugTrace", NTREGY_PARAM_NUMBER, &value, sizeof value), 0u);
}

// An installation with a dynamic view "dev" and a snapshot view "snap" of the repository "src".
class Provider : public scc_test::SccInstallation {
 protected:
  void SetUp() override {
    scc_test::SccInstallation::SetUp();
    if (HasFatalFailure()) return;
    vdstore::MakeViewOptions snap;
    snap.kind = vdstore::ViewKind::Snapshot;
    snap.root = "C:\\work\\snap";
    ASSERT_TRUE(store->make_view("snap", snap).ok());
    ASSERT_TRUE(store->update("C:\\work\\snap").ok());
  }
  // Loads the provider now, after the installation (its application object looks for the
  // resource library at load).
  SccClient& Load() {
    client = std::make_unique<SccClient>(ProviderPath());
    return *client;
  }
  SccClient& LoadInitialised(const std::string& caller = "Microsoft Visual Basic") {
    SccClient& c = Load();
    EXPECT_EQ(c.Initialize(caller), SCC_OK);
    return c;
  }

  std::unique_ptr<SccClient> client;
};

TEST_F(Provider, VersionIsOnePointOneWithAndWithoutServer) {
  SccClient& c = Load();
  EXPECT_EQ(c.GetVersion(), 0x00010001);
  ASSERT_EQ(c.Initialize("Microsoft Visual Basic"), SCC_OK);
  EXPECT_EQ(c.GetVersion(), 0x00010001);
}

TEST_F(Provider, EveryCallerNameGetsAServerWithTheFixedValues) {
  SccClient& c = Load();
  for (const char* caller : {"PowerBuilder", "powerbuilder", "VsScc", "VsScc ", "VssProvider", "Microsoft Visual Basic", ""}) {
    scchost::InitInfo info;
    ASSERT_EQ(c.Initialize(caller, &info), SCC_OK) << "caller \"" << caller << "\"";
    EXPECT_NE(c.context(), nullptr) << caller;
    EXPECT_EQ(info.scc_name, "Vandrel") << caller;
    EXPECT_EQ(info.aux_path_label, "Vandrel Project") << caller;
    EXPECT_EQ(info.caps, kCaps) << caller;
    EXPECT_EQ(info.checkout_comment_len, 4096) << caller;
    EXPECT_EQ(info.comment_len, 4096) << caller;
    EXPECT_EQ(c.Uninitialize(), SCC_OK) << caller;
  }
}

TEST_F(Provider, CapabilityWordFollowsGetEnabled) {
  SccClient& c = Load();
  struct Case {
    const char* value;  // null: not set
    long caps;
  } cases[] = {{nullptr, kCaps}, {"1", kCaps}, {"0", kCaps | SCC_CAP_GET_NOUI}};
  for (const Case& k : cases) {
    if (k.value) {
      ASSERT_EQ(ntregy_set_app_param("SCC", "GetEnabled", NTREGY_PARAM_TEXT, k.value, 0), 0u);
    }
    scchost::InitInfo info;
    ASSERT_EQ(c.Initialize("Microsoft Visual Basic", &info), SCC_OK);
    EXPECT_EQ(info.caps, k.caps) << "GetEnabled " << (k.value ? k.value : "unset");
    EXPECT_EQ(c.Uninitialize(), SCC_OK);
  }
}

struct OpenCase {
  const char* name;
  const char* path;
  long flags;
  bool disconnected;
  long open_result;
  long close_result;  // 0: the server counted as open; -25: it did not
};

void PrintTo(const OpenCase& k, std::ostream* os) { *os << k.name; }

class OpenProject : public Provider, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenProject, ResultAndProjectState) {
  const OpenCase& k = GetParam();
  SccClient& c = LoadInitialised();
  if (k.disconnected) win::set_fault("ks_connected", true);
  EXPECT_EQ(c.OpenProject(k.path, "proj", k.flags), k.open_result) << k.path;
  win::set_fault("ks_connected", false);
  EXPECT_EQ(c.CloseProject(), k.close_result) << "project state after opening " << k.path;
  EXPECT_EQ(c.CloseProject(), SCC_E_PROJNOTOPEN) << "a second close finds no project";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OpenProject,
    ::testing::Values(OpenCase{"DynamicView", scc_test::kViewDir, 0, false, SCC_OK, SCC_OK},
                      OpenCase{"DynamicViewElementFolder", scc_test::kViewVob, 0, false, SCC_OK, SCC_OK},
                      OpenCase{"SnapshotView", kSnapDir, 0, false, SCC_OK, SCC_OK},
                      OpenCase{"FolderInNoView", "C:\\work", 0, false, SCC_E_UNKNOWNPROJECT, SCC_OK},
                      OpenCase{"UnnamedWithCreate", "", SCC_OP_CREATEIFNEW, false, SCC_E_COULDNOTCREATEPROJECT,
                               SCC_E_PROJNOTOPEN},
                      OpenCase{"UnnamedWithoutCreate", "", 0, false, SCC_E_UNKNOWNPROJECT, SCC_E_PROJNOTOPEN},
                      OpenCase{"NotConnected", scc_test::kViewDir, 0, true, SCC_E_UNKNOWNPROJECT,
                               SCC_E_PROJNOTOPEN}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST_F(Provider, GetProjPathTakesTheChosenFolder) {
  SccClient& c = LoadInitialised();
  testsupport::ScriptedUserScope user;
  user->expect({ui::PromptKind::FolderBrowser, 0, "Select Tolvar Vandrel View Folder", {0, true, kSnapDir}, {}, {}, {}});
  std::string name, path = "C:\\work";
  EXPECT_EQ(c.GetProjPath(name, path, true), SCC_OK);
  EXPECT_EQ(name, "dir");
  EXPECT_TRUE(win::iequals(path, kSnapDir)) << path;
  user.expect_done();
}

TEST_F(Provider, GetProjPathCancelledOrOutsideAViewGivesCancelled) {
  SccClient& c = LoadInitialised();
  testsupport::ScriptedUserScope user;
  user->expect_folder("");
  std::string name, path = scc_test::kViewDir;
  EXPECT_EQ(c.GetProjPath(name, path, true), SCC_I_OPERATIONCANCELED) << "browser cancelled";

  std::filesystem::create_directories(win::to_host_path("C:\\work\\plain"));
  user->expect_folder("C:\\work\\plain");
  user->expect_message("Project must be in a view.", IDOK);
  name.clear();
  EXPECT_EQ(c.GetProjPath(name, path, true), SCC_I_OPERATIONCANCELED) << "folder in no view";
  EXPECT_EQ(name, "plain") << "the name is written before the check";
  user.expect_done();
}

TEST_F(Provider, LocalisedResourceLibraryGivesTheTexts) {
  const std::string res_dir = win::to_host_path(store->home() + "\\bin\\res");
  std::filesystem::create_directories(res_dir);
  std::filesystem::copy_file(testsupport::build_lib_dir() + "/libscc_test_resources.so", res_dir + "/libvdsccres.so");
  SccClient& c = LoadInitialised();
  testsupport::ScriptedUserScope user;
  user->expect({ui::PromptKind::MessageBox, 0, "Localised: the project must lie in a view.", {IDOK, false, {}}, {},
                {}, [](const ui::Prompt& p) { EXPECT_EQ(p.caption, "Localised AddProject Error"); }});
  std::string name, path = "C:\\work";
  EXPECT_EQ(c.GetProjPath(name, path, false), SCC_I_OPERATIONCANCELED);
  user.expect_done();
}

// After every call the IDE's thread is as it was: its module state current and no COM
// initialisation left behind (a fresh CoInitialize is the first again).
TEST_F(Provider, EveryCallLeavesComAndModuleStateAsFound) {
  SetDebugTrace(1);
  AFX_MODULE_STATE* host_state = AfxGetModuleState();
  auto balanced = [&](const char* call) {
    EXPECT_EQ(AfxGetModuleState(), host_state) << "module state after " << call;
    const HRESULT hr = CoInitialize(nullptr);
    EXPECT_EQ(hr, S_OK) << "COM left initialised by " << call;
    if (SUCCEEDED(hr)) CoUninitialize();
  };
  SccClient& c = Load();
  std::vector<HRESULT> com_in_callback;
  bool server_call = true;  // ASccExecCmd keeps the library's state around its callbacks
  c.on_text = [&](const scchost::TextLine& l) {
    if (server_call) {
      EXPECT_EQ(AfxGetModuleState(), host_state) << "the IDE's callback runs in its own state: " << l.text;
    }
    const HRESULT hr = CoInitialize(nullptr);
    com_in_callback.push_back(hr);
    if (SUCCEEDED(hr)) CoUninitialize();
  };
  ASSERT_EQ(c.Initialize("VsScc"), SCC_OK);
  balanced("SccInitialize");
  ASSERT_EQ(c.OpenProject(scc_test::kViewDir), SCC_OK);
  balanced("SccOpenProject");
  ASSERT_FALSE(com_in_callback.empty());
  EXPECT_EQ(com_in_callback.back(), S_FALSE) << "SccOpenProject calls back with COM initialised";
  com_in_callback.clear();
  server_call = false;
  c.ExecCmd(scc_test::kViewDir, "pwv");
  server_call = true;
  balanced("ASccExecCmd");
  for (HRESULT hr : com_in_callback) EXPECT_EQ(hr, S_OK) << "ASccExecCmd initialises no COM";
  std::vector<LONG> status;
  c.QueryInfo({scc_test::kViewFileA}, status);
  balanced("SccQueryInfo");
  c.Checkout({scc_test::kViewFileA}, "x");
  balanced("SccCheckout");
  com_in_callback.clear();
  ASSERT_EQ(c.CloseProject(), SCC_OK);
  balanced("SccCloseProject");
  ASSERT_FALSE(com_in_callback.empty());
  EXPECT_EQ(com_in_callback.front(), S_OK) << "SccCloseProject initialises no COM";
  ASSERT_EQ(c.Uninitialize(), SCC_OK);
  balanced("SccUninitialize");

  // The IDE's own COM initialisation is left to the IDE.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  ASSERT_EQ(c.Initialize("PowerBuilder"), SCC_OK);
  ASSERT_EQ(c.Uninitialize(), SCC_OK);
  CoUninitialize();
  balanced("calls inside the IDE's own COM initialisation");
}

TEST_F(Provider, TraceLinesReachTheIdeWithTheirType) {
  SetDebugTrace(1);
  SccClient& c = LoadInitialised();
  ASSERT_EQ(c.OpenProject(scc_test::kViewDir), SCC_OK);
  c.clear_lines();
  // Removing a name that does not exist fails in the product: -15.
  const std::string missing = std::string(scc_test::kViewDir) + "\\missing.c";
  const long rc = c.Remove({missing}, "");
  ASSERT_LT(rc, 0);
  bool entering = false, leaving = false;
  for (const scchost::TextLine& l : c.lines()) {
    if (l.text.rfind("Entering Remove", 0) == 0) {
      entering = true;
      EXPECT_EQ(l.type, static_cast<DWORD>(SCC_MSG_INFO)) << l.text;
    }
    if (l.text.rfind("Leaving Remove with return code = " + std::to_string(rc) + " (Timestamp:  ", 0) == 0) {
      leaving = true;
      EXPECT_EQ(l.type, static_cast<DWORD>(SCC_MSG_ERROR)) << l.text;
    }
  }
  EXPECT_TRUE(entering && leaving) << "trace lines of SccRemove: " << c.lines().size();

  SetDebugTrace(0);
  c.clear_lines();
  c.Remove({missing}, "");
  for (const scchost::TextLine& l : c.lines())
    EXPECT_EQ(l.text.find("Timestamp"), std::string::npos) << "DebugTrace 0 sends no trace line: " << l.text;
}

TEST_F(Provider, QueryInfoExFromInsideAnotherCallIsRefused) {
  SccClient& c = LoadInitialised();
  ASSERT_EQ(c.OpenProject(scc_test::kViewDir), SCC_OK);
  std::vector<LONG> status;
  ASSERT_EQ(c.QueryInfoEx({scc_test::kViewFileA}, status), SCC_OK);
  ASSERT_EQ(status[0], SCC_STATUS_CONTROLLED) << "needs an outer status that differs from a refusal";

  testsupport::ScriptedUserScope user;
  long inner = -1;
  std::vector<LONG> inner_status;
  ui::Expectation browser;
  browser.kind = ui::PromptKind::FolderBrowser;
  browser.answer.ok = false;
  browser.during = [&](const ui::Prompt&) {
    inner = c.QueryInfoEx({scc_test::kViewFileA}, inner_status);
  };
  user->expect(browser);
  std::string name, path = scc_test::kViewDir;
  EXPECT_EQ(c.GetProjPath(name, path, true), SCC_I_OPERATIONCANCELED);
  EXPECT_EQ(inner, SCC_OK) << "a re-entered SccQueryInfoEx returns 0 at once";
  ASSERT_EQ(inner_status.size(), 1u);
  EXPECT_EQ(inner_status[0], SCC_STATUS_INVALID) << "the status array is not touched";
  status.clear();
  EXPECT_EQ(c.QueryInfoEx({scc_test::kViewFileA}, status), SCC_OK);
  EXPECT_EQ(status[0], SCC_STATUS_CONTROLLED) << "runs again once the outer call ended";
  user.expect_done();
}

void Capture(void* context, const char* text) { *static_cast<std::string*>(context) += text; }

TEST_F(Provider, BannerNamesComponentVersionAndDate) {
  SccClient& c = Load();
  auto banner = reinterpret_cast<int (*)(void)>(c.symbol("vdscc_print_verid"));
  ASSERT_NE(banner, nullptr);
  std::string out;
  imsg_redirection_t* r = imsg_redirect_output(&Capture, &out, &Capture, &out);
  ASSERT_NE(r, nullptr);
  banner();
  imsg_withdraw_redirect(r);
  EXPECT_EQ(out, "vdscc                             8.0.1.6 (Fri Nov 7 11:05:16 2014)\n");
}

TEST_F(Provider, OnlyTheInterfaceIsExported) {
  SccClient& c = Load();
  for (const char* name : {"SccGetVersion", "SccInitialize", "SccUninitialize", "SccOpenProject", "SccCloseProject",
                           "SccCheckout", "SccUncheckout", "SccCheckin", "SccAdd", "SccRemove", "SccGet", "SccDiff",
                           "SccHistory", "SccQueryInfo", "SccQueryInfoEx", "SccGetEvents", "SccRunScc",
                           "SccGetProjPath", "SccGetCommandOptions", "SccRename", "SccAddFromScc", "SccProperties",
                           "SccPopulateList", "SccSetOption", "ASccExecCmd", "vdscc_print_verid"})
    EXPECT_NE(c.symbol(name), nullptr) << name;
  for (const char* name : {"g_Options", "g_CmdRunner", "_ZTV10CVDSccSrvr", "PrintVerId"})
    EXPECT_EQ(c.symbol(name), nullptr) << name << " is inside the library";
}

}  // namespace
