#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CmdRunner.h"
#include "IdleTimer.h"
#include "ks/imsg.h"
#include "nt/nt.h"
#include "scc_fixture.h"
#include "vob/objects.h"
#include "win/winfile.h"

namespace scc_test {
namespace {

struct Delivered {
  std::string line;
  LONG type;
  bool operator==(const Delivered& o) const { return line == o.line && type == o.type; }
};
void PrintTo(const Delivered& d, std::ostream* os) { *os << "(\"" << d.line << "\", " << d.type << ")"; }

std::vector<Delivered> g_Delivered;
LONG Record(LPCSTR line, LONG type) {
  g_Delivered.push_back({line, type});
  return 0;
}

// An engine session for the test's length; the timer thread it starts is stopped at the end.
class Session {
 public:
  Session() { StartEngineSession(); }
  ~Session() {
    EndEngineSession();
    g_IdleTimer.Stop();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
};

// Collects what reaches the message facility's procedures beneath the runner's.
class Beneath {
 public:
  Beneath() : m_Redirection(imsg_redirect_output(&Append, &out, &Append, &err)) {}
  ~Beneath() { imsg_withdraw_redirect(m_Redirection); }
  Beneath(const Beneath&) = delete;
  Beneath& operator=(const Beneath&) = delete;
  std::string out, err;

 private:
  static void Append(void* text, const char* piece) { *static_cast<std::string*>(text) += piece; }
  imsg_redirection_t* m_Redirection;
};

std::vector<std::string> Drain(const char* (CCmdRunner::*next)()) {
  std::vector<std::string> lines;
  while (const char* line = (g_CmdRunner->*next)()) lines.emplace_back(line);
  return lines;
}

// ---- Line assembly. ----

struct AssemblyCase {
  const char* name;
  std::vector<std::string> pieces;
  std::vector<std::string> lines;
};
void PrintTo(const AssemblyCase& c, std::ostream* os) { *os << c.name; }

class LineAssembly : public ::testing::TestWithParam<AssemblyCase> {};

TEST_P(LineAssembly, PiecesBecomeLinesInBothQueues) {
  const AssemblyCase& c = GetParam();
  Session session;
  ASSERT_NE(g_CmdRunner, nullptr);
  for (const std::string& piece : c.pieces) {
    imsg_puts(IMSG_OUTPUT, piece.c_str());
    imsg_puts(IMSG_ERROR, piece.c_str());
  }
  EXPECT_EQ(Drain(&CCmdRunner::NextOutputLine), c.lines) << "normal output";
  EXPECT_EQ(Drain(&CCmdRunner::NextErrorLine), c.lines) << "error output";
  EXPECT_TRUE(g_CmdRunner->m_OutputLines.IsEmpty() && g_CmdRunner->m_ErrorLines.IsEmpty())
      << "lines handed out are removed at the request after the last one";
  EXPECT_EQ(g_CmdRunner->NextOutputLine(), nullptr) << "an empty queue keeps answering null";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineAssembly,
    ::testing::Values(AssemblyCase{"JoinedAcrossPieces", {"ab", "c\nd", "e\n"}, {"abc", "de"}},
                      AssemblyCase{"EmptyLineKept", {"x\n\ny"}, {"x", "", "y"}},
                      AssemblyCase{"CarriageReturnStays", {"a\r\n"}, {"a\r"}},
                      AssemblyCase{"FragmentsOnly", {"a", "b", "c"}, {"abc"}},
                      AssemblyCase{"LoneLineFeed", {"\n"}, {""}},
                      AssemblyCase{"SeveralLinesThenAFragment", {"p\nq\n", "r"}, {"p", "q", "r"}}),
    [](const ::testing::TestParamInfo<AssemblyCase>& info) { return std::string(info.param.name); });

// ---- Flushing. ----

TEST(EngineOutput, FlushDeliversNormalLinesBeforeErrorLinesAndEmptiesTheQueues) {
  Session session;
  g_Delivered.clear();
  ASSERT_EQ(SetOutputCallback(&Record, 1), 1);
  ASSERT_EQ(SetErrorCallback(&Record, 3), 1);
  imsg_puts(IMSG_ERROR, "E1\n");
  imsg_puts(IMSG_OUTPUT, "O1\n");
  imsg_puts(IMSG_ERROR, "E2");
  imsg_puts(IMSG_OUTPUT, "O2");
  FlushEngineOutput();
  EXPECT_EQ(g_Delivered, (std::vector<Delivered>{{"O1", 1}, {"O2", 1}, {"E1", 3}, {"E2", 3}}));
  g_Delivered.clear();
  FlushEngineOutput();
  EXPECT_TRUE(g_Delivered.empty()) << "a second flush delivered " << g_Delivered.size() << " lines again";
}

TEST(EngineOutput, ErrorsPrintedWhileCaptureIsSuspendedAreDropped) {
  Session session;
  g_Delivered.clear();
  SetOutputCallback(&Record, 1);
  SetErrorCallback(&Record, 3);
  g_CmdRunner->SuspendErrorCapture();
  imsg_puts(IMSG_ERROR, "shown by the library itself\n");
  imsg_puts(IMSG_OUTPUT, "normal output is kept\n");
  g_CmdRunner->ResumeErrorCapture();
  imsg_puts(IMSG_ERROR, "captured again\n");
  FlushEngineOutput();
  EXPECT_EQ(g_Delivered, (std::vector<Delivered>{{"normal output is kept", 1}, {"captured again", 3}}));
}

TEST(EngineOutput, FlushWithoutCallbacksAndDiscardDropEverything) {
  Session session;
  g_Delivered.clear();
  imsg_puts(IMSG_OUTPUT, "before any callback\n");
  imsg_puts(IMSG_ERROR, "error before any callback\n");
  FlushEngineOutput();
  EXPECT_TRUE(g_CmdRunner->m_OutputLines.IsEmpty() && g_CmdRunner->m_ErrorLines.IsEmpty());

  SetOutputCallback(&Record, 1);
  SetErrorCallback(&Record, 3);
  imsg_puts(IMSG_OUTPUT, "discarded\n");
  imsg_puts(IMSG_ERROR, "discarded too\n");
  DiscardEngineOutput();
  FlushEngineOutput();
  EXPECT_TRUE(g_Delivered.empty()) << "dropped output reached a callback: " << g_Delivered.front().line;
}

TEST(EngineSession, WithoutARunnerTheModuleFunctionsDoNothing) {
  ASSERT_EQ(g_CmdRunner, nullptr);
  EXPECT_EQ(SetOutputCallback(&Record, 1), 0);
  EXPECT_EQ(SetErrorCallback(&Record, 3), 0);
  EXPECT_EQ(ExecCommandLine(nullptr, "ls"), 0);
  EXPECT_EQ(CCmdRunner::ExecArgs(nullptr, nullptr, "ls", nullptr), 0);
  FlushEngineOutput();
  DiscardEngineOutput();
  EXPECT_EQ(g_CmdRunner, nullptr);
}

TEST(EngineSession, EndingTheSessionGivesTheOutputBackToTheProceduresBeneath) {
  Beneath beneath;
  {
    Session session;
    imsg_puts(IMSG_OUTPUT, "captured\n");
    EXPECT_EQ(beneath.out, "") << "the runner's capture was not in force";
    EndEngineSession();
    EXPECT_EQ(g_CmdRunner, nullptr);
    imsg_puts(IMSG_OUTPUT, "after the session\n");
    imsg_puts(IMSG_ERROR, "error after the session\n");
  }
  EXPECT_EQ(beneath.out, "after the session\n");
  EXPECT_EQ(beneath.err, "error after the session\n");
}

// The last uninitialise ends the session holding the process lock, while a thread outside any
// operation may be printing.
TEST(EngineSession, EndsUnderTheProcessLockWhileAnotherThreadPrints) {
  Beneath beneath;
  StartEngineSession();
  std::atomic<bool> stop{false};
  std::atomic<int> printed{0};
  std::thread printer([&] {
    while (!stop) {
      imsg_puts(IMSG_OUTPUT, "out ");
      imsg_puts(IMSG_ERROR, "err\n");
      ++printed;
    }
  });
  ASSERT_TRUE(Eventually([&] { return printed > 100; })) << "the printing thread did not start";
  MustReturn("EndEngineSession under the process lock", [] {
    nt_enter_critical_section();
    nt_enter_critical_section();
    EndEngineSession();
    nt_leave_critical_section();
    nt_leave_critical_section();
  });
  const int atEnd = printed;
  EXPECT_TRUE(Eventually([&] { return printed > atEnd + 100; })) << "the printing thread got stuck";
  stop = true;
  printer.join();
  EXPECT_EQ(g_CmdRunner, nullptr);
  g_IdleTimer.Stop();
}

// ---- Running commands. ----

class CommandRunner : public SccInstallation {
 protected:
  void SetUp() override {
    SccInstallation::SetUp();
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    session.emplace();
    ASSERT_NE(g_CmdRunner, nullptr);
  }
  void TearDown() override { session.reset(); }

  std::vector<std::string> AttributeTypes() {
    std::vector<std::string> names;
    vdstore::Result<std::vector<vdstore::AttributeTypeInfo>> types = store->attribute_types(kViewVob);
    EXPECT_TRUE(types.ok()) << types.message();
    if (types.ok())
      for (const auto& t : *types) names.push_back(t.name);
    return names;
  }
  bool HasAttributeType(const std::string& name) {
    for (const std::string& n : AttributeTypes())
      if (n == name) return true;
    return false;
  }
  std::string Current() {
    char buffer[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, buffer);
    return buffer;
  }

  std::optional<Session> session;
};

TEST_F(CommandRunner, ExecCommandLineRunsTheEngineInProcess) {
  EXPECT_EQ(ExecCommandLine(nullptr, "ls -short M:\\dev\\src\\dir\\a.c"), 1);
  std::vector<std::string> out = Drain(&CCmdRunner::NextOutputLine);
  ASSERT_EQ(out.size(), 1u) << "one line for one file";
  EXPECT_NE(out[0].find("a.c"), std::string::npos) << out[0];

  EXPECT_EQ(ExecCommandLine(nullptr, "ls -short M:\\dev\\src\\dir\\missing.c"), 0);
  std::vector<std::string> errors = Drain(&CCmdRunner::NextErrorLine);
  ASSERT_FALSE(errors.empty()) << "a failing command explains itself in the error queue";
}

struct DirectoryCase {
  const char* name;
  const char* directory;
  int result;
  bool created;
  bool ran;
};
void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }

class WorkingDirectory : public CommandRunner, public ::testing::WithParamInterface<DirectoryCase> {};

// mkattype without a repository tag works on the repository of the current folder.
TEST_P(WorkingDirectory, IsSwitchedForTheCommandAndRestored) {
  const DirectoryCase& c = GetParam();
  const std::string before = Current();
  EXPECT_EQ(ExecCommandLine(c.directory, "mkattype -nc Priority"), c.result);
  EXPECT_EQ(HasAttributeType("Priority"), c.created);
  EXPECT_EQ(Current(), before) << "the current folder was not restored";
  const bool printed = !g_CmdRunner->m_OutputLines.IsEmpty() || !g_CmdRunner->m_ErrorLines.IsEmpty();
  EXPECT_EQ(printed, c.ran) << (c.ran ? "the command printed nothing" : "the command ran");
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkingDirectory,
                         ::testing::Values(DirectoryCase{"InTheView", "M:\\dev\\src", 1, true, true},
                                           DirectoryCase{"NoneGivenOutsideAnyView", nullptr, 0, false, true},
                                           DirectoryCase{"DoesNotExist", "M:\\dev\\src\\nosuch", 0, false, false}),
                         [](const ::testing::TestParamInfo<DirectoryCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(CommandRunner, ExecArgsSkipsEmptyArguments) {
  EXPECT_EQ(CCmdRunner::ExecArgs(g_CmdRunner, kViewVob, "mkattype", "", "-nc", "", "Colour", "", nullptr), 1)
      << ::testing::PrintToString(Drain(&CCmdRunner::NextErrorLine));
  EXPECT_TRUE(HasAttributeType("Colour"));
}

TEST_F(CommandRunner, AtMost31ArgumentsRunAndMoreAreRefusedWhole) {
  // 31 arguments (empty ones do not count): run.
  EXPECT_EQ(CCmdRunner::ExecArgs(g_CmdRunner, kViewVob, "mkattype", "-nc", "", "A01", "A02", "A03", "A04", "A05",
                                 "A06", "A07", "A08", "A09", "A10", "A11", "A12", "A13", "A14", "A15", "A16", "A17",
                                 "A18", "A19", "A20", "A21", "A22", "A23", "A24", "A25", "A26", "A27", "A28", "A29",
                                 "", nullptr),
            1);
  EXPECT_EQ(AttributeTypes().size(), 29u);
  DiscardEngineOutput();

  // 32 arguments: nothing runs.
  EXPECT_EQ(CCmdRunner::ExecArgs(g_CmdRunner, kViewVob, "mkattype", "-nc", "B01", "B02", "B03", "B04", "B05", "B06",
                                 "B07", "B08", "B09", "B10", "B11", "B12", "B13", "B14", "B15", "B16", "B17", "B18",
                                 "B19", "B20", "B21", "B22", "B23", "B24", "B25", "B26", "B27", "B28", "B29", "B30",
                                 nullptr),
            0);
  EXPECT_EQ(AttributeTypes().size(), 29u) << "a refused command created attribute types";
  EXPECT_EQ(Drain(&CCmdRunner::NextErrorLine),
            std::vector<std::string>{"Error: The command has 32 arguments; at most 31 can be run. Nothing was run."});
  EXPECT_TRUE(Drain(&CCmdRunner::NextOutputLine).empty());

  std::string line = "mkattype -nc";
  for (int i = 1; i <= 38; ++i) line += " C" + std::to_string(i);
  EXPECT_EQ(ExecCommandLine(kViewVob, line.c_str()), 0);
  EXPECT_EQ(AttributeTypes().size(), 29u) << "a refused command line created attribute types";
  EXPECT_EQ(Drain(&CCmdRunner::NextErrorLine),
            std::vector<std::string>{"Error: The command has 40 arguments; at most 31 can be run. Nothing was run."});
}

TEST_F(CommandRunner, EndEngineSessionClosesRepositoryHandlesWithOrWithoutARunner) {
  for (bool withRunner : {true, false}) {
    if (!withRunner) {
      ASSERT_EQ(g_CmdRunner, nullptr);
    }
    ASSERT_NE(ulmoravob::open_repository(vob), 0u);
    ASSERT_EQ(ulmoravob::handle_counts().open, 1u);
    EndEngineSession();
    EXPECT_EQ(ulmoravob::handle_counts().open, 0u) << (withRunner ? "with" : "without") << " a runner";
    EXPECT_EQ(g_CmdRunner, nullptr);
  }
}

}  // namespace
}  // namespace scc_test
