// Real child processes: argv by the Windows rules, program lookup, working folder, environment,
// exit codes through waits, and the shell's "open".
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/machine_root.h"
#include "win/machine.h"
#include "windows.h"

namespace {
namespace fs = std::filesystem;
using Args = std::vector<std::string>;

std::string show(const Args& args) {
  std::string s;
  for (const auto& a : args) s += "[" + a + "]";
  return s;
}

// What winplat_echoargs wrote about itself.
struct Echo {
  std::string cwd;
  std::string root;
  Args args;
};

Echo read_echo(const std::string& host_file) {
  Echo e;
  std::string text = testsupport::read_host_file(host_file);
  size_t start = 0;
  for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
    std::string record = text.substr(start, end - start);
    if (record.rfind("cwd=", 0) == 0) e.cwd = record.substr(4);
    else if (record.rfind("root=", 0) == 0) e.root = record.substr(5);
    else if (record.rfind("arg=", 0) == 0) e.args.push_back(record.substr(4));
  }
  return e;
}

// For children that are not waited on through a handle.
bool wait_for_file(const std::string& host_file) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (access(host_file.c_str(), F_OK) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool journal_has(const std::string& entry) {
  auto calls = win::recorded_calls();
  return std::find(calls.begin(), calls.end(), entry) != calls.end();
}

bool journal_mentions(const std::string& word) {
  for (const auto& c : win::recorded_calls())
    if (c.find(word) != std::string::npos) return true;
  return false;
}

bool make_dir(const char* windows_path) {
  return CreateDirectoryA(windows_path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::string canonical(const std::string& host) { return fs::weakly_canonical(host).string(); }

// Both handles of a started child, closed at the end of the scope.
struct Child {
  PROCESS_INFORMATION info{};
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (info.hThread) CloseHandle(info.hThread);
    if (info.hProcess) CloseHandle(info.hProcess);
  }
};

class Process : public testing::Test {
 protected:
  void SetUp() override {
    echo_ = testsupport::build_bin_dir() + "/winplat_echoargs";
    ASSERT_EQ(access(echo_.c_str(), X_OK), 0) << "the helper program is missing; build winplat_echoargs: " << echo_;
    // Each test runs in a process of its own; this also keeps them apart when they share one.
    scratch_ = testsupport::machine_root().scratch(testing::UnitTest::GetInstance()->current_test_info()->name());
    out_ = scratch_ + "/out";
    unsetenv("ECHOARGS_EXIT");
    unsetenv("ECHOARGS_GATE");
    win::clear_recorded_calls();
    setenv("ECHOARGS_OUT", out_.c_str(), 1);
    const char* path = std::getenv("PATH");
    setenv("PATH", (testsupport::build_bin_dir() + ":" + (path ? path : "")).c_str(), 1);
  }

  BOOL start(const std::string& line, Child& child, const char* cwd = nullptr, void* env = nullptr,
             const char* app = nullptr, int show_state = -1) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (show_state >= 0) {
      startup.dwFlags = STARTF_USESHOWWINDOW;
      startup.wShowWindow = static_cast<WORD>(show_state);
    }
    std::string buffer = line;  // the command line is a writable buffer
    return CreateProcessA(app, buffer.empty() ? nullptr : buffer.data(), nullptr, nullptr, TRUE,
                          NORMAL_PRIORITY_CLASS, env, cwd, &startup, &child.info);
  }

  // Starts, waits (with a limit far beyond need) and gives the exit code.
  DWORD run(const std::string& line, const char* cwd = nullptr, void* env = nullptr, const char* app = nullptr) {
    Child child;
    if (!start(line, child, cwd, env, app)) {
      ADD_FAILURE() << "cannot start <" << line << ">, error " << GetLastError();
      return static_cast<DWORD>(-1);
    }
    EXPECT_EQ(WaitForSingleObject(child.info.hProcess, 60000), WAIT_OBJECT_0) << "child did not end: " << line;
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(child.info.hProcess, &code));
    return code;
  }

  std::string echo_, scratch_, out_;
};

TEST_F(Process, ChildGetsExactlyTheArgvOfTheCommandLine) {
  Args tricky{"winplat_echoargs", "a b", "", "C:\\dir\\", "C:\\My Dir\\", "q\"uote", "tab\there", "bs\\\\\"q", "Grüße"};
  std::string with_exe = scratch_ + "/tool.exe";
  fs::copy_file(echo_, with_exe);
  const std::vector<Args> table{
      tricky,                                                       // found through PATH, no ".exe"
      {"winplat_echoargs.exe", "x"},                                // ".exe" given
      {win::to_windows_path(echo_), "by Windows path"},             // Z:\... mapped to the host
      {win::to_windows_path(echo_) + ".exe", "Windows path .exe"},  // same, ".exe" given
      {win::to_windows_path(scratch_ + "/tool"), "exe appended"},   // found as tool.exe
  };
  for (const auto& args : table) {
    std::remove(out_.c_str());
    std::string line = win::build_command_line(args);
    ASSERT_EQ(run(line), 0u);
    EXPECT_EQ(read_echo(out_).args, args) << "line <" << line << ">";
  }
}

TEST_F(Process, ApplicationNameChoosesTheProgramAndTheLineStaysArgv) {
  std::string app = win::to_windows_path(echo_);
  ASSERT_EQ(run("anything \"one two\" three", nullptr, nullptr, app.c_str()), 0u);
  EXPECT_EQ(read_echo(out_).args, (Args{"anything", "one two", "three"}));
}

TEST_F(Process, ExitCodeComesBackThroughTheWait) {
  setenv("ECHOARGS_EXIT", "7", 1);
  Child child;
  ASSERT_TRUE(start("winplat_echoargs x", child, nullptr, nullptr, nullptr, SW_HIDE)) << GetLastError();
  EXPECT_NE(child.info.hThread, nullptr);
  EXPECT_EQ(GetProcessId(child.info.hProcess), child.info.dwProcessId);
  EXPECT_NE(child.info.dwProcessId, GetCurrentProcessId());
  ASSERT_EQ(WaitForSingleObject(child.info.hProcess, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(child.info.hThread, 0), WAIT_OBJECT_0) << "the thread ends with its process";
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(child.info.hProcess, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(journal_has("CreateProcess show=0 winplat_echoargs x"));

  Child shown;  // no show flag: the program decides
  ASSERT_TRUE(start("winplat_echoargs y", shown));
  EXPECT_TRUE(journal_has("CreateProcess show=10 winplat_echoargs y"));
  WaitForSingleObject(shown.info.hProcess, 60000);
}

TEST_F(Process, ChildInheritsTheMachineRoot) {
  const char* root = std::getenv(win::kMachineRootVariable);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(run("winplat_echoargs"), 0u);
  EXPECT_EQ(read_echo(out_).root, root) << "through the caller's environment";

  // A block of its own without the variable still names the same machine; PATH comes from the caller.
  std::remove(out_.c_str());
  std::string block = "ECHOARGS_OUT=" + out_ + std::string(1, '\0') + "ECHOARGS_EXIT=4" + std::string(2, '\0');
  ASSERT_EQ(run("winplat_echoargs", nullptr, block.data()), 4u);
  EXPECT_EQ(read_echo(out_).root, root) << "through an environment block";
}

TEST_F(Process, WorkingFolderIsTheOneGivenOrTheCallers) {
  ASSERT_TRUE(make_dir("C:\\Work Dir"));
  ASSERT_EQ(run("winplat_echoargs", "c:\\WORK DIR"), 0u);
  EXPECT_EQ(canonical(read_echo(out_).cwd), canonical(win::drive_folder('C') + "/Work Dir"));

  ASSERT_TRUE(make_dir("C:\\Other"));
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Other"));
  std::remove(out_.c_str());
  ASSERT_EQ(run("winplat_echoargs"), 0u);
  EXPECT_EQ(canonical(read_echo(out_).cwd), canonical(win::drive_folder('C') + "/Other"));

  Child child;
  EXPECT_FALSE(start("winplat_echoargs", child, "C:\\No Such Dir"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  EXPECT_EQ(child.info.hProcess, nullptr);
}

TEST_F(Process, ProgramThatCannotStartFailsWithNoProcess) {
  ASSERT_TRUE(win::write_file("C:\\notes.txt", "not a program"));
  struct Case {
    const char* line;
    DWORD error;
  };
  for (const Case& c : {Case{"no_such_program_zq a", ERROR_FILE_NOT_FOUND},
                        Case{"no_such_program_zq.exe", ERROR_FILE_NOT_FOUND},
                        Case{"C:\\missing\\tool.exe a", ERROR_FILE_NOT_FOUND},
                        Case{"C:\\notes.txt", ERROR_ACCESS_DENIED}, Case{"", ERROR_INVALID_PARAMETER}}) {
    Child child;
    child.info = {reinterpret_cast<HANDLE>(1), reinterpret_cast<HANDLE>(1), 1, 1};  // must be cleared
    SetLastError(0);
    EXPECT_FALSE(start(c.line, child)) << c.line;
    EXPECT_EQ(GetLastError(), c.error) << c.line;
    EXPECT_EQ(child.info.hProcess, nullptr) << c.line;
    EXPECT_EQ(child.info.hThread, nullptr) << c.line;
    EXPECT_EQ(child.info.dwProcessId, 0u) << c.line;
  }
  EXPECT_FALSE(journal_mentions("CreateProcess")) << "a start that failed was journaled";
}

TEST_F(Process, TimedWaitTimesOutWhileTheChildRunsAndSucceedsAfter) {
  std::string gate = scratch_ + "/gate";
  setenv("ECHOARGS_GATE", gate.c_str(), 1);
  setenv("ECHOARGS_EXIT", "3", 1);
  Child held;
  ASSERT_TRUE(start("winplat_echoargs held", held));
  unsetenv("ECHOARGS_GATE");
  setenv("ECHOARGS_OUT", (scratch_ + "/quick").c_str(), 1);
  Child quick;
  ASSERT_TRUE(start("winplat_echoargs quick", quick));

  EXPECT_EQ(WaitForSingleObject(held.info.hProcess, 100), static_cast<DWORD>(WAIT_TIMEOUT));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(held.info.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  HANDLE both[] = {held.info.hProcess, quick.info.hProcess};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 60000), WAIT_OBJECT_0 + 1) << "the quick child ends first";

  testsupport::write_host_file(gate, "");
  EXPECT_EQ(WaitForSingleObject(held.info.hProcess, 60000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(held.info.hProcess, &code));
  EXPECT_EQ(code, 3u);
}

TEST_F(Process, TerminateProcessEndsTheChildWithTheGivenCode) {
  setenv("ECHOARGS_GATE", (scratch_ + "/never").c_str(), 1);
  Child child;
  ASSERT_TRUE(start("winplat_echoargs", child));
  ASSERT_TRUE(TerminateProcess(child.info.hProcess, 9));
  ASSERT_EQ(WaitForSingleObject(child.info.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(child.info.hProcess, &code));
  EXPECT_EQ(code, 9u);
  EXPECT_FALSE(TerminateProcess(child.info.hProcess, 1)) << "an ended process cannot be ended again";
}

TEST_F(Process, ChildWhoseHandlesAreClosedRunsOnAndIsReaped) {
  std::string gate = scratch_ + "/gate";
  setenv("ECHOARGS_GATE", gate.c_str(), 1);
  pid_t pid;
  {
    Child child;
    ASSERT_TRUE(start("winplat_echoargs", child));
    pid = static_cast<pid_t>(child.info.dwProcessId);
  }
  ASSERT_TRUE(wait_for_file(out_)) << "the child never ran";
  testsupport::write_host_file(gate, "");
  // A zombie still answers kill(pid, 0); only a reaped child is gone.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(kill(pid, 0), -1) << "the child was left a zombie";
  EXPECT_EQ(errno, ESRCH);
}

TEST_F(Process, ShellRunsAProgramUnderABatName) {
  ASSERT_TRUE(make_dir("C:\\Prod"));
  ASSERT_TRUE(make_dir("C:\\Prod\\doc"));
  std::string launcher = win::drive_folder('C') + "/Prod/doc/help_start.topic.bat";
  fs::copy_file(echo_, launcher);
  HINSTANCE r = ShellExecuteA(nullptr, "open", "help_start.topic.bat", "/com.x.doc\\topics\\a.htm \"two words\"",
                              "C:\\Prod\\doc", SW_SHOW);
  ASSERT_GT(reinterpret_cast<intptr_t>(r), 32) << "ShellExecuteA gave " << reinterpret_cast<intptr_t>(r);
  ASSERT_TRUE(wait_for_file(out_)) << "the program never ran";
  Echo e = read_echo(out_);
  EXPECT_EQ(e.args, (Args{"C:\\Prod\\doc\\help_start.topic.bat", "/com.x.doc\\topics\\a.htm", "two words"}))
      << show(e.args);
  EXPECT_EQ(canonical(e.cwd), canonical(win::drive_folder('C') + "/Prod/doc"));
  EXPECT_TRUE(journal_has("CreateProcess show=5 \"C:\\Prod\\doc\\help_start.topic.bat\" "
                          "/com.x.doc\\topics\\a.htm \"two words\""));
}

TEST_F(Process, ShellOpensOnlyExistingDocuments) {
  ASSERT_TRUE(make_dir("C:\\Docs"));
  ASSERT_TRUE(win::write_file("C:\\Docs\\Read Me.txt", "text"));
  struct Case {
    const char* operation;
    const char* file;
    const char* directory;
    intptr_t result;  // 0: any success
  };
  for (const Case& c : {Case{nullptr, "read me.TXT", "C:\\Docs", 0}, Case{"open", "C:\\Docs\\Read Me.txt", nullptr, 0},
                        Case{"open", "missing.txt", "C:\\Docs", SE_ERR_FNF},
                        Case{"open", "C:\\Nowhere\\a.txt", nullptr, SE_ERR_PNF},
                        Case{"open", "a.txt", "C:\\Nowhere", SE_ERR_PNF},
                        Case{"print", "C:\\Docs\\Read Me.txt", nullptr, SE_ERR_NOASSOC}}) {
    intptr_t r = reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, c.operation, c.file, nullptr, c.directory, SW_SHOW));
    if (c.result == 0) {
      EXPECT_GT(r, 32) << c.file;
    } else {
      EXPECT_EQ(r, c.result) << c.file;
    }
  }
  auto calls = win::recorded_calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "ShellExecute open C:\\Docs\\Read Me.txt"), 2)
      << "each opened document is journaled with its path as on disk";
  EXPECT_FALSE(journal_mentions("CreateProcess")) << "a document was run as a program";
}

}  // namespace
