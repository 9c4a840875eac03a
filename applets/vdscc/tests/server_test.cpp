// The general server in process: the frame around every operation, the trace lines and the log,
// Initialize, Uninitialize, OpenProject, CloseProject and GetProjPath against an installation
// with the dynamic view "dev", the snapshot view "dev_sv" and a folder in no view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../../../product/lib/libulmoracmd/tests/fixture.h"
#include "CmdRunner.h"
#include "IdleTimer.h"
#include "PBVDSccSrvr.h"
#include "SccOptions.h"
#include "VDSccSrvr.h"
#include "VSNETVDSccSrvr.h"
#include "nt/nt.h"
#include "nt/ntregy.h"
#include "scc_fixture.h"
#include "tbs/tbs.h"
#include "testsupport/scripted_user.h"
#include "vob/objects.h"
#include "win/machine.h"

namespace {

using statelibs_test::kSnapRoot;

struct TextOutLine {
  std::string text;
  DWORD type;
};
std::vector<TextOutLine> g_Lines;
std::function<void(const std::string&)> g_OnText;

long CollectTextOut(LPCSTR text, DWORD type) {
  g_Lines.push_back({text, type});
  if (g_OnText) g_OnText(text);
  return 0;
}

const std::regex kStamp(" \\(Timestamp:  \\d{1,2}:\\d{1,2}:\\d{1,2}\\.\\d{1,3} \\d{1,2}/\\d{1,2}/\\d{4}\\)$");

// The line without its time stamp; the stamp must be there, in its format.
std::string Unstamped(const std::string& line) {
  std::smatch m;
  if (!std::regex_search(line, m, kStamp)) return "<no time stamp> " + line;
  return line.substr(0, static_cast<size_t>(m.position(0)));
}

std::vector<std::string> Texts() {
  std::vector<std::string> texts;
  for (const TextOutLine& l : g_Lines) texts.push_back(Unstamped(l.text));
  return texts;
}

void SetSccParam(const char* name, DWORD value) {
  ASSERT_EQ(ntregy_set_app_param("SCC", name, NTREGY_PARAM_NUMBER, &value, 0), 0u) << name;
}

std::string LogPath() {
  char path[1024];
  EXPECT_EQ(tbs_product_log_dir("vdscc.log", path, sizeof path), 0);
  return win::to_host_path(path);
}

// The log's lines without time stamps; "<none>" when there is no log file.
std::vector<std::string> LogLines() {
  std::ifstream in(LogPath());
  if (!in) return {"<none>"};
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(Unstamped(line));
  return lines;
}

class Server : public statelibs_test::PathsTest {
 protected:
  void SetUp() override {
    PathsTest::SetUp();
    g_Lines.clear();
    g_OnText = nullptr;
  }
  void TearDown() override {
    g_OnText = nullptr;
    for (auto& s : servers)
      if (s->m_Busy == 0 && InList(s.get())) s->Uninitialize();
    servers.clear();
    g_IdleTimer.Stop();
  }
  static bool InList(CVDSccSrvr* s) {
    for (INT_PTR i = 0; i < g_SrvrList.GetSize(); ++i)
      if (g_SrvrList[i] == s) return true;
    return false;
  }
  template <class T = CVDSccSrvr>
  T& Make() {
    servers.push_back(std::make_unique<T>());
    return static_cast<T&>(*servers.back());
  }
  CVDSccSrvr& Init(const char* caller = "Test IDE") {
    CVDSccSrvr& s = Make();
    EXPECT_EQ(InitAs(s, caller), SCC_OK);
    return s;
  }
  SCCRTN InitAs(CVDSccSrvr& s, const char* caller) {
    char name[40], label[40];
    LONG caps = 0, coLen = 0, len = 0;
    return s.Initialize(nullptr, caller, name, &caps, label, &coLen, &len);
  }
  SCCRTN Open(CVDSccSrvr& s, const char* path, LONG flags = 0) {
    char user[32] = "me", proj[32] = "proj", aux[300] = "";
    return s.OpenProject(nullptr, user, proj, path, aux, "", CollectTextOut, flags);
  }

  std::vector<std::unique_ptr<CVDSccSrvr>> servers;
};

// ---- OpenProject ----

struct OpenCase {
  const char* name;
  const char* path;
  LONG flags;
  bool connected;
  SCCRTN result;
  int state;
  int snapshot;
  const char* view;     // the view object's tag on success
  const char* message;  // the trace line between Entering and Leaving, if any
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenProjectCases : public Server, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenProjectCases, ResultStateAndTraceLines) {
  const OpenCase& c = GetParam();
  SetSccParam("DebugTrace", 2);
  win::set_fault("ks_connected", !c.connected);
  CVDSccSrvr& s = Init();
  EXPECT_EQ(Open(s, c.path, c.flags), c.result);
  EXPECT_EQ(s.m_ProjState, c.state);
  EXPECT_EQ(s.m_Snapshot, c.snapshot);
  EXPECT_EQ(s.m_TextOutProc != nullptr, c.result == SCC_OK) << "the callback is kept only on success";
  if (c.view) {
    EXPECT_STREQ(s.m_View.tag(), c.view);
  }
  EXPECT_EQ(nt_critical_section_depth(), 0);

  std::vector<std::string> expected = {"Entering Initialize", "Leaving Initialize with return code = 0",
                                       std::string("Entering OpenProject with path ") + c.path};
  if (c.message) expected.push_back(c.message);
  if (c.connected) {
    expected.push_back("Leaving OpenProject with path " + std::string(c.path) +
                       " with return code = " + std::to_string(c.result));
  }
  EXPECT_EQ(LogLines(), expected);

  EXPECT_EQ(s.CloseProject(), c.state ? SCC_OK : SCC_E_PROJNOTOPEN) << "a folder in no view counts as open";
  EXPECT_EQ(s.m_ProjState, 0);
}

const OpenCase kOpenCases[] = {
    {"DynamicViewFolder", "M:\\dev\\src\\dir", 0, true, SCC_OK, 4, 0, "dev", nullptr},
    {"DynamicViewRoot", "M:\\dev", 0, true, SCC_OK, 3, 0, "dev", nullptr},
    {"SnapshotViewFolder", "C:\\snap\\dev_sv\\src\\dir", 0, true, SCC_OK, 4, 1, "dev_sv", nullptr},
    {"FolderInNoView", "C:\\elsewhere", 0, true, SCC_E_UNKNOWNPROJECT, 1, 0, nullptr,
     "Project is not in a view."},
    {"UnnamedProject", "", 0, true, SCC_E_UNKNOWNPROJECT, 0, 0, nullptr, "Could not open unnamed project."},
    {"UnnamedProjectToCreate", "", SCC_OP_CREATEIFNEW, true, SCC_E_COULDNOTCREATEPROJECT, 0, 0, nullptr,
     "Could not create unnamed project."},
    {"NotConnected", "M:\\dev\\src\\dir", 0, false, SCC_E_UNKNOWNPROJECT, 0, 0, nullptr,
     "Leaving OpenProject, not connected. with return code = -2"},
};
INSTANTIATE_TEST_SUITE_P(Server, OpenProjectCases, ::testing::ValuesIn(kOpenCases),
                         [](const ::testing::TestParamInfo<OpenCase>& info) { return info.param.name; });

TEST_F(Server, OpenProjectTracesThePathInItsTrueFormAndRoutesEngineOutput) {
  SetSccParam("DebugTrace", 1);
  CVDSccSrvr& s = Init();
  ASSERT_EQ(Open(s, "m:\\DEV\\Src\\DIR"), SCC_OK);
  ASSERT_FALSE(g_Lines.empty());
  EXPECT_EQ(Unstamped(g_Lines.back().text), "Leaving OpenProject with path M:\\dev\\src\\dir with return code = 0");
  g_Lines.clear();
  imsg_print(0, "%s", -1, "out line\n");
  imsg_print(1, "%s", -1, "error line\n");
  s.FlushOutput();
  ASSERT_EQ(g_Lines.size(), 2u);
  EXPECT_EQ(g_Lines[0].text, "out line");
  EXPECT_EQ(g_Lines[0].type, DWORD(SCC_MSG_INFO));
  EXPECT_NE(g_Lines[1].text.find("error line"), std::string::npos) << g_Lines[1].text;
  EXPECT_EQ(g_Lines[1].type, DWORD(SCC_MSG_ERROR));

  ASSERT_EQ(s.CloseProject(), SCC_OK);
  g_Lines.clear();
  imsg_print(0, "%s", -1, "after close\n");
  s.FlushOutput();
  EXPECT_TRUE(g_Lines.empty()) << "a closed project's callback still got " << g_Lines.front().text;
}

// A path is data: percent signs in it reach the IDE as they are.
TEST_F(Server, APathWithFormatCharactersIsTracedAsItIs) {
  ASSERT_TRUE(CreateDirectoryA("C:\\elsewhere\\100%s%n%d", nullptr));
  SetSccParam("DebugTrace", 3);
  CVDSccSrvr& s = Init();
  ASSERT_EQ(Open(s, "C:\\elsewhere\\100%s%n%d"), SCC_E_UNKNOWNPROJECT);
  ASSERT_EQ(s.m_ProjState, 1);
  // The callback is not kept after a failure: the log holds every line.
  const std::vector<std::string> log = LogLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 1], "Leaving OpenProject with path C:\\elsewhere\\100%s%n%d with return code = -2");
  EXPECT_EQ(log[log.size() - 3], "Entering OpenProject with path C:\\elsewhere\\100%s%n%d");
}

// ---- Trace lines and the log ----

struct TraceCase {
  const char* name;
  int debugTrace;  // -1: absent
  bool toIde;
  bool toLog;
};
void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }

class TraceRouting : public Server, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(TraceRouting, LinesGoWhereDebugTraceSays) {
  const TraceCase& c = GetParam();
  CVDSccSrvr& s = Init();
  ASSERT_EQ(Open(s, "M:\\dev\\src\\dir"), SCC_OK);
  if (c.debugTrace >= 0) SetSccParam("DebugTrace", static_cast<DWORD>(c.debugTrace));
  g_Lines.clear();
  char name[] = "M:\\dev\\src\\dir\\a.c";
  EXPECT_EQ(s.GetEvents(name, nullptr, nullptr), SCC_OK);
  EXPECT_EQ(g_LogHandle, nullptr) << "the outermost operation closes its log";

  const std::vector<std::string> lines = {"Entering GetEvents", "Leaving GetEvents with return code = 0"};
  if (c.toIde) {
    EXPECT_EQ(Texts(), lines);
    ASSERT_EQ(g_Lines.size(), 2u);
    EXPECT_EQ(g_Lines[0].type, DWORD(SCC_MSG_INFO)) << "code 0 is information";
    EXPECT_EQ(g_Lines[1].type, DWORD(SCC_MSG_INFO)) << "code 0 is information";
  } else {
    EXPECT_TRUE(g_Lines.empty()) << g_Lines.front().text;
  }
  EXPECT_EQ(LogLines(), c.toLog ? lines : std::vector<std::string>{"<none>"});
}

const TraceCase kTraceCases[] = {
    {"Absent", -1, false, false}, {"Off", 0, false, false},  {"IdeOnly", 1, true, false},
    {"LogOnly", 2, false, true},  {"Both", 3, true, true},
};
INSTANTIATE_TEST_SUITE_P(Server, TraceRouting, ::testing::ValuesIn(kTraceCases),
                         [](const ::testing::TestParamInfo<TraceCase>& info) { return info.param.name; });

TEST_F(Server, Trace2FollowsItsOwnParameter) {
  CVDSccSrvr& s = Init();
  ASSERT_EQ(Open(s, "M:\\dev\\src\\dir"), SCC_OK);
  SetSccParam("DebugTrace", 0);
  SetSccParam("DebugTrace2", 1);
  g_Lines.clear();
  s.Trace("level one", 0);
  s.Trace2("Leaving level two", -15);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Leaving level two with return code = -15"});
}

TEST_F(Server, AnOperationInsideAnotherWritesToTheOuterLogAndLeavesItOpen) {
  SetSccParam("DebugTrace", 3);
  CVDSccSrvr& s = Init();
  ASSERT_EQ(Open(s, "M:\\dev\\src\\dir"), SCC_OK);
  std::remove(LogPath().c_str());
  bool nested = false;
  imsg_log_t* logInside = nullptr;
  g_OnText = [&](const std::string& text) {
    if (nested || text.rfind("Entering GetEvents", 0) != 0) return;
    nested = true;
    EXPECT_EQ(s.History(nullptr, 0, nullptr, 0, nullptr), SCC_OK);
    logInside = g_LogHandle;
  };
  char name[] = "M:\\dev\\src\\dir\\a.c";
  EXPECT_EQ(s.GetEvents(name, nullptr, nullptr), SCC_OK);
  EXPECT_NE(logInside, nullptr) << "the inner operation closed the outer one's log";
  EXPECT_EQ(g_LogHandle, nullptr);
  // A line goes to the IDE before the log, so the inner lines come first.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Entering History", "Leaving History with return code = 0",
                                                  "Entering GetEvents", "Leaving GetEvents with return code = 0"}));
}

// ---- The frame around every operation ----

struct OpCase {
  const char* traced;  // the name in the trace lines
  SCCRTN expected;     // with the project M:\dev\src\dir open; a.c is an element not checked out
  std::function<SCCRTN(CVDSccSrvr&)> call;
};

// Operations that change nothing and start no tool, so they can run again and again.
std::vector<OpCase> QuietOperations() {
  static LPCSTR files[] = {"M:\\dev\\src\\dir\\a.c"};
  static LONG status[1];
  static char name[300] = "M:\\dev\\src\\dir\\a.c";
  return {
      {"Get", SCC_OK, [](CVDSccSrvr& s) { return s.Get(nullptr, 1, files, 0, nullptr); }},
      {"Diff", SCC_OK, [](CVDSccSrvr& s) { return s.Diff(nullptr, files[0], SCC_DIFF_QD_CONTENTS, nullptr); }},
      {"History", SCC_OK, [](CVDSccSrvr& s) { return s.History(nullptr, 0, files, 0, nullptr); }},
      {"QueryInfo", SCC_OK, [](CVDSccSrvr& s) { return s.QueryInfo(1, files, status); }},
      {"QueryInfo", SCC_OK, [](CVDSccSrvr& s) { return s.QueryInfoEx(1, files, status, nullptr, nullptr); }},
      {"GetEvents", SCC_OK, [](CVDSccSrvr& s) { return s.GetEvents(name, status, status); }},
      {"GetCommandOptions", SCC_I_ADV_SUPPORT,
       [](CVDSccSrvr& s) { return s.GetCommandOptions(nullptr, SCC_COMMAND_CHECKOUT, nullptr); }},
      {"PopulateList", SCC_OK,
       [](CVDSccSrvr& s) { return s.PopulateList(SCC_COMMAND_GET, 1, files, nullptr, nullptr, status, 0); }},
  };
}

TEST_F(Server, OperationsTraceTheirResultAndBalanceTheirScopes) {
  SetSccParam("DebugTrace", 1);
  CVDSccSrvr& s = Init();
  ASSERT_EQ(Open(s, "M:\\dev\\src\\dir"), SCC_OK);
  for (bool cacheFails : {false, true}) {
    win::set_fault("vob_ob_all_cache_action", cacheFails);
    for (const OpCase& op : QuietOperations()) {
      g_Lines.clear();
      EXPECT_EQ(op.call(s), op.expected) << op.traced;
      EXPECT_EQ(nt_critical_section_depth(), 0) << op.traced;
      EXPECT_EQ(ulmoravob::handle_counts().cache_scopes, 0) << op.traced << (cacheFails ? " (cache fault)" : "");
      std::vector<std::string> texts = Texts();
      // Per-file lines between the pair are the operation's own.
      if (texts.size() > 2) texts.erase(texts.begin() + 1, texts.end() - 1);
      EXPECT_EQ(texts, (std::vector<std::string>{std::string("Entering ") + op.traced,
                                                 std::string("Leaving ") + op.traced + " with return code = " +
                                                     std::to_string(op.expected)}));
    }
  }
  g_Lines.clear();
  LONG n = 0;
  LPCSTR* names = nullptr;
  EXPECT_EQ(s.AddFromScc(nullptr, &n, &names), SCC_E_OPNOTSUPPORTED);
  EXPECT_TRUE(g_Lines.empty()) << "AddFromScc traces nothing";
}

// An IDE that passes null arrays, null names or a command number the interface does not have
// gets an answer, never a crash.
TEST_F(Server, MissingArgumentsAreAnsweredWithoutTouchingThem) {
  CVDSccSrvr& s = Init();
  ASSERT_EQ(Open(s, "M:\\dev\\src\\dir"), SCC_OK);
  LPCSTR withNull[] = {nullptr, "M:\\dev\\src\\dir\\a.c"};
  LONG status[2] = {-1, -1};
  EXPECT_EQ(s.QueryInfo(2, nullptr, status), SCC_OK);
  EXPECT_EQ(s.QueryInfo(2, withNull, nullptr), SCC_OK);
  EXPECT_EQ(s.QueryInfo(2, withNull, status), SCC_OK);
  EXPECT_EQ(status[0], 0);
  EXPECT_EQ(status[1], 1);
  EXPECT_EQ(s.QueryInfoEx(2, withNull, status, nullptr, nullptr), SCC_OK);
  EXPECT_EQ(s.PopulateList(SCC_COMMAND_CHECKOUT, 2, withNull, nullptr, nullptr, nullptr, 0), SCC_OK);
  EXPECT_EQ(s.PopulateList(SCC_COMMAND_CHECKOUT, 2, nullptr, nullptr, nullptr, status, 1), SCC_OK);
  EXPECT_EQ(s.GetEvents(nullptr, nullptr, nullptr), SCC_OK);
  EXPECT_EQ(s.Remove(nullptr, 1, nullptr, nullptr, 0, nullptr), SCC_OK);
  EXPECT_EQ(s.Rename(nullptr, nullptr, nullptr), SCC_E_NONSPECIFICERROR);
  EXPECT_EQ(s.Get(nullptr, 3, nullptr, 0, nullptr), SCC_OK);
  EXPECT_EQ(s.History(nullptr, 1, withNull, 0, nullptr), SCC_OK) << "only the null name: nothing to show";
  EXPECT_EQ(s.Diff(nullptr, nullptr, SCC_DIFF_QD_CONTENTS, nullptr), SCC_OK);
  EXPECT_EQ(s.Properties(nullptr, nullptr), SCC_OK);
  LPVOID word = nullptr;
  EXPECT_EQ(s.GetCommandOptions(nullptr, static_cast<SCCCOMMAND>(15), &word), SCC_OK);
  EXPECT_EQ(word, nullptr);
  EXPECT_EQ(nt_critical_section_depth(), 0);
}

// A scope opened around the call is not closed by an operation whose own scope failed to open.
TEST_F(Server, TheCacheScopeIsClosedOnlyWhenItOpened) {
  CVDSccSrvr& s = Init();
  ASSERT_EQ(vob_ob_all_cache_action(0, VOB_CACHE_OPEN, 1), 0);
  win::set_fault("vob_ob_all_cache_action", true);
  EXPECT_EQ(Open(s, "M:\\dev\\src\\dir"), SCC_OK);
  EXPECT_EQ(s.CloseProject(), SCC_OK);
  win::set_fault("vob_ob_all_cache_action", false);
  EXPECT_EQ(ulmoravob::handle_counts().cache_scopes, 1) << "the outer scope was closed by the operations";
  EXPECT_EQ(vob_ob_all_cache_action(0, VOB_CACHE_CLOSE, 1), 0);

  EXPECT_EQ(Open(s, "M:\\dev\\src\\dir"), SCC_OK);
  EXPECT_EQ(ulmoravob::handle_counts().cache_scopes, 0);
}

TEST_F(Server, TheProcessIsRegisteredWhileAnElementOperationRuns) {
  SetSccParam("DebugTrace", 1);
  CVDSccSrvr& s = Init();
  ASSERT_EQ(Open(s, "M:\\dev\\src\\dir"), SCC_OK);
  const std::string key = std::string(CVDSccRegisterProcess::KeyPath());
  const std::string id = std::to_string(GetCurrentProcessId());
  auto registered = [&] {
    DWORD value = 7;
    HKEY open = nullptr;
    const bool found = ntregy_get_value(HKEY_CURRENT_USER, key.c_str(), id.c_str(), &value, sizeof value, &open) == 0;
    if (open) ntregy_close_key(open);
    return found && value == 0;
  };
  std::vector<bool> seen;
  g_OnText = [&](const std::string&) { seen.push_back(registered()); };
  LPCSTR files[] = {"M:\\dev\\src\\dir\\a.c"};
  for (const auto& op : std::vector<std::function<SCCRTN()>>{
           [&] { return s.Checkout(nullptr, 1, files, "", 0, nullptr); },
           [&] { return s.Uncheckout(nullptr, 1, files, 0, nullptr); },
           [&] { return s.Checkin(nullptr, 1, files, "", 0, nullptr); }}) {
    seen.clear();
    op();
    EXPECT_GE(seen.size(), 2u) << "at least the two trace lines";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0) << "registered during every line";
    EXPECT_FALSE(registered()) << "the value stays after the call";
  }
  seen.clear();
  s.Diff(nullptr, files[0], SCC_DIFF_QD_CONTENTS, nullptr);
  EXPECT_EQ(seen, (std::vector<bool>{false, false})) << "Diff registers nothing";
}

// The IDE's callback runs in the module state the IDE had; a fresh switch is held afterwards.
TEST_F(Server, TextOutLeavesTheModuleStateAroundTheCallback) {
  SetSccParam("DebugTrace", 1);
  CVDSccSrvr& s = Init();
  ASSERT_EQ(Open(s, "M:\\dev\\src\\dir"), SCC_OK);
  AFX_MODULE_STATE* outside = AfxGetModuleState();
  AFX_MODULE_STATE* library = AfxGetStaticModuleState();
  s.m_ModuleState = new AFX_MAINTAIN_STATE2(library);
  s.m_MadeModuleState = 0;
  AFX_MODULE_STATE* during = nullptr;
  g_OnText = [&](const std::string&) { during = AfxGetModuleState(); };
  s.SendTextOut("hello", SCC_MSG_INFO);
  EXPECT_EQ(during, outside);
  ASSERT_NE(s.m_ModuleState, nullptr);
  EXPECT_EQ(s.m_MadeModuleState, 1);
  EXPECT_EQ(AfxGetModuleState(), library);
  delete s.m_ModuleState;
  s.m_ModuleState = nullptr;
  EXPECT_EQ(AfxGetModuleState(), outside);

  during = nullptr;
  s.SendTextOut("no switch held", SCC_MSG_INFO);
  EXPECT_EQ(s.m_ModuleState, nullptr) << "a call that held no switch must not be left one";
}

// ---- Initialize and Uninitialize ----

TEST_F(Server, InitializeReportsNamesPaddedWithZerosCapabilitiesAndCommentLengths) {
  for (BOOL getEnabled : {TRUE, FALSE}) {
    g_Options.SetGetEnabled(getEnabled);
    CVDSccSrvr& s = Make();
    char name[40], label[40];
    std::memset(name, 'x', sizeof name);
    std::memset(label, 'x', sizeof label);
    LONG caps = 0, coLen = 0, len = 0;
    ASSERT_EQ(s.Initialize(nullptr, "Test IDE", name, &caps, label, &coLen, &len), SCC_OK);
    EXPECT_EQ(std::string(name, 32), std::string("Vandrel") + std::string(24, '\0') + "x");
    EXPECT_EQ(std::string(label, 32), std::string("Vandrel Project") + std::string(16, '\0') + "x");
    EXPECT_EQ(static_cast<unsigned long>(caps), getEnabled ? 0x5640F8FFul : 0x7640F8FFul)
        << "GetEnabled " << getEnabled;
    EXPECT_EQ(coLen, 4096);
    EXPECT_EQ(len, 4096);
    EXPECT_STREQ(s.m_CallerName, "Test IDE");
    EXPECT_EQ(nt_critical_section_depth(), 0);
  }
}

TEST_F(Server, TheCallerNameChoosesTheOptionsMode) {
  EXPECT_EQ(g_Options.GetMode(), 0);
  CVDSccSrvr& plain = Init("Tolvar Vandrel - eclipse plugin");
  EXPECT_EQ(g_Options.GetMode(), 0) << "the name is compared exactly";
  CVDSccSrvr& eclipse = Init("Tolvar Vandrel - Eclipse Plugin");
  EXPECT_EQ(g_Options.GetMode(), 16);
  EXPECT_EQ(eclipse.Uninitialize(), SCC_OK);
  EXPECT_EQ(plain.Uninitialize(), SCC_OK);
  Init("Test IDE");
  EXPECT_EQ(g_Options.GetMode(), 16) << "the mode stays for the process";
}

TEST_F(Server, DerivedServersAreBuiltAsTheirCallersNeed) {
  Make<CVSNETVDSccSrvr>();
  EXPECT_EQ(g_Options.GetMode(), 1);
  CVSNETVDSccSrvr& vs = static_cast<CVSNETVDSccSrvr&>(*servers.back());
  EXPECT_EQ(vs.m_FirstGet, 0);
  EXPECT_EQ(vs.m_GetProjPathEntered, 0);
  EXPECT_EQ(vs.m_ProjState, 0);

  CPBVDSccSrvr& pb = Make<CPBVDSccSrvr>();
  EXPECT_EQ(pb.m_VersionPBLibraries, 0);
  EXPECT_EQ(pb.m_Quiet, 0);
  EXPECT_EQ(pb.m_MessageCallback, nullptr);
  EXPECT_TRUE(pb.m_Application.IsEmpty() && pb.m_ApplicationLibrary.IsEmpty() && pb.m_WorkFolder.IsEmpty());
  g_PBSrvr = &pb;
  servers.pop_back();
  EXPECT_EQ(g_PBSrvr, nullptr) << "a deleted PowerBuilder server is still named";
}

TEST_F(Server, TheFirstInitializeStartsTheEngineSessionAndTheLastUninitializeEndsIt) {
  EXPECT_EQ(g_CmdRunner, nullptr);
  CVDSccSrvr& a = Init();
  CCmdRunner* runner = g_CmdRunner;
  ASSERT_NE(runner, nullptr);
  CVDSccSrvr& b = Init();
  EXPECT_EQ(g_CmdRunner, runner) << "a second Initialize started another session";
  EXPECT_EQ(g_SrvrInitCount, 2);
  EXPECT_EQ(a.Uninitialize(), SCC_OK);
  EXPECT_EQ(g_CmdRunner, runner);
  EXPECT_EQ(b.Uninitialize(), SCC_OK);
  EXPECT_EQ(g_CmdRunner, nullptr);
  EXPECT_EQ(g_SrvrInitCount, 0);
  EXPECT_EQ(g_SrvrList.GetSize(), 0);
  EXPECT_FALSE(g_IdleTimer.IsEnabled());
  Init();
  EXPECT_NE(g_CmdRunner, nullptr) << "a new Initialize starts a new session";
  EXPECT_EQ(nt_critical_section_depth(), 0);
}

TEST_F(Server, UninitializeClosesAnOpenProjectFirst) {
  SetSccParam("DebugTrace", 2);
  CVDSccSrvr& keep = Init();
  CVDSccSrvr& s = Init();
  ASSERT_EQ(Open(s, "M:\\dev\\src\\dir"), SCC_OK);
  EXPECT_EQ(s.FindOpenServer(), &s);
  EXPECT_EQ(keep.FindOpenServer(), &s);
  std::remove(LogPath().c_str());
  EXPECT_EQ(s.Uninitialize(), SCC_OK);
  EXPECT_EQ(s.m_ProjState, 0);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Entering Uninitialize",
                                                  "Entering CloseProject with path M:\\dev\\src\\dir",
                                                  "Leaving CloseProject with return code = 0",
                                                  "Leaving Uninitialize with return code = 0"}));
  std::remove(LogPath().c_str());
  EXPECT_EQ(keep.FindOpenServer(), &keep);
  EXPECT_EQ(keep.Uninitialize(), SCC_OK);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Entering Uninitialize"});
}

// From inside an IDE callback the lock is held more than once; the timer's thread needs it.
TEST_F(Server, TheLastUninitializeWithTheLockHeldTwiceReturns) {
  CVDSccSrvr& s = Init();
  ASSERT_EQ(Open(s, "M:\\dev\\src\\dir"), SCC_OK);
  ASSERT_TRUE(scc_test::Eventually([] { return g_IdleTimer.IsRunning(); })) << "the timer thread never started";
  scc_test::MustReturn("the last Uninitialize under a nested lock", [&] {
    nt_enter_critical_section();
    nt_enter_critical_section();
    EXPECT_EQ(s.Uninitialize(), SCC_OK);
    EXPECT_EQ(nt_critical_section_depth(), 2) << "the lock was not taken back at its depth";
    nt_leave_critical_section();
    nt_leave_critical_section();
  });
  EXPECT_FALSE(g_IdleTimer.IsRunning());
  EXPECT_EQ(g_CmdRunner, nullptr);
}

// The engine's lines are delivered by the runner; ending the session from a callback would free
// it (and the server) while the delivery still runs, so the re-entered Uninitialize is refused.
TEST_F(Server, AnUninitializeFromInsideItsOwnOperationIsRefused) {
  SetSccParam("DebugTrace", 1);
  CVDSccSrvr& s = Init();
  ASSERT_EQ(Open(s, "M:\\dev\\src\\dir"), SCC_OK);
  imsg_print(0, "%s", -1, "first\nsecond\n");
  std::vector<SCCRTN> results;
  g_OnText = [&](const std::string& text) {
    if (text == "first") results.push_back(s.Uninitialize());
  };
  {
    CSccOpFrame frame(&s);
    g_Lines.clear();
    s.FlushOutput();
  }
  EXPECT_EQ(results, std::vector<SCCRTN>{SCC_E_NONSPECIFICERROR});
  ASSERT_NE(g_CmdRunner, nullptr);
  std::vector<std::string> texts;
  for (const TextOutLine& l : g_Lines) texts.push_back(l.text);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "first");
  EXPECT_EQ(Unstamped(texts[1]), "Entering Uninitialize");
  EXPECT_EQ(Unstamped(texts[2]),
            "Leaving Uninitialize, an operation of this server is still running. with return code = -15");
  EXPECT_EQ(texts[3], "second") << "the delivery did not go on after the refused call";
  EXPECT_EQ(g_SrvrInitCount, 1);
  g_OnText = nullptr;
  EXPECT_EQ(s.Uninitialize(), SCC_OK);
  EXPECT_EQ(g_CmdRunner, nullptr);
}

// ---- GetProjPath ----

struct ProjPathRun {
  SCCRTN result;
  std::string localPath;
  std::string projName;
};

class GetProjPathTest : public Server {
 protected:
  ProjPathRun Run(CVDSccSrvr& s, const char* start, BOOL allowChange) {
    char user[32] = "me", proj[300] = "unchanged", local[300] = {}, aux[300] = "";
    std::snprintf(local, sizeof local, "%s", start);
    BOOL isNew = 7;
    ProjPathRun run;
    run.result = s.GetProjPath(nullptr, user, proj, local, aux, allowChange, &isNew);
    run.localPath = local;
    run.projName = proj;
    EXPECT_EQ(isNew, 7) << "the new-project flag is not touched";
    EXPECT_EQ(nt_critical_section_depth(), 0);
    return run;
  }
  void ExpectBrowser(testsupport::ScriptedUserScope& user, const std::string& answer) {
    ui::Expectation e;
    e.kind = ui::PromptKind::FolderBrowser;
    e.answer.ok = !answer.empty();
    e.answer.path = answer;
    e.inspect = [](const ui::Prompt& p) {
      EXPECT_EQ(p.text, "Select Tolvar Vandrel View Folder");
      EXPECT_EQ(p.style, 13u);
    };
    user->expect(e);
  }
  void ExpectNotInView(testsupport::ScriptedUserScope& user) {
    ui::Expectation e;
    e.kind = ui::PromptKind::MessageBox;
    e.answer.button = IDOK;
    e.inspect = [](const ui::Prompt& p) {
      EXPECT_EQ(p.text, "Project must be in a view.");
      EXPECT_EQ(p.caption, "Tolvar Vandrel AddProject Error");
      EXPECT_EQ(p.style & 0xF0u, unsigned(MB_ICONERROR));
    };
    user->expect(e);
  }
};

TEST_F(GetProjPathTest, AChosenFolderInAViewNamesTheProject) {
  CVDSccSrvr& s = Init();
  testsupport::ScriptedUserScope user;
  ExpectBrowser(user, "M:\\dev\\src\\dir");
  ProjPathRun run = Run(s, "M:\\dev", TRUE);
  EXPECT_EQ(run.result, SCC_OK);
  EXPECT_EQ(run.localPath, "M:\\dev\\src\\dir");
  EXPECT_EQ(run.projName, "dir");
  user.expect_done();
}

TEST_F(GetProjPathTest, CancelledBrowsingNamesTheProjectFromTheGivenPath) {
  CVDSccSrvr& s = Init();
  testsupport::ScriptedUserScope user;
  ExpectBrowser(user, "");
  ProjPathRun run = Run(s, "m:\\dev\\SRC", TRUE);
  EXPECT_EQ(run.result, SCC_I_OPERATIONCANCELED);
  EXPECT_EQ(run.localPath, "M:\\dev\\src") << "the given path is brought into its true form";
  EXPECT_EQ(run.projName, "src");
  user.expect_done();
}

TEST_F(GetProjPathTest, AChosenFolderInNoViewIsRefusedWithAMessage) {
  CVDSccSrvr& s = Init();
  testsupport::ScriptedUserScope user;
  ExpectBrowser(user, "C:\\elsewhere");
  ExpectNotInView(user);
  ProjPathRun run = Run(s, "M:\\dev", TRUE);
  EXPECT_EQ(run.result, SCC_I_OPERATIONCANCELED);
  EXPECT_EQ(run.projName, "elsewhere") << "the name is written before the check";
  user.expect_done();
}

TEST_F(GetProjPathTest, ALongFolderNameIsCutTo31Characters) {
  const std::string leaf(40, 'n');
  const std::string folder = "M:\\dev\\src\\" + leaf;
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  CVDSccSrvr& s = Init();
  testsupport::ScriptedUserScope user;
  ExpectBrowser(user, folder);
  ProjPathRun run = Run(s, "M:\\dev", TRUE);
  EXPECT_EQ(run.result, SCC_OK);
  EXPECT_EQ(run.projName, leaf.substr(0, 31));
  user.expect_done();
}

TEST_F(GetProjPathTest, WithoutLeaveToChangeThePathOnlyTheViewIsChecked) {
  CVDSccSrvr& s = Init();
  testsupport::ScriptedUserScope user;
  ProjPathRun inView = Run(s, "M:\\dev\\src\\dir", FALSE);
  EXPECT_EQ(inView.result, SCC_OK);
  EXPECT_EQ(inView.projName, "unchanged");
  ExpectNotInView(user);
  ProjPathRun outside = Run(s, "C:\\elsewhere", FALSE);
  EXPECT_EQ(outside.result, SCC_I_OPERATIONCANCELED);
  EXPECT_EQ(outside.projName, "unchanged");
  user.expect_done();
}

}  // namespace
