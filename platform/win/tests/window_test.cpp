// Windows, recorded sounds and icons, the fault switch, global memory and the clipboard shared
// with a second process.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/machine_root.h"
#include "win/machine.h"
#include "windows.h"

extern char** environ;

namespace {

struct ChildResult {
  int exit_code = -1;
  std::string output;
};

// Runs the helper program that plays a second process of the machine.
ChildResult run_second_process(std::vector<std::string> args) {
  std::string program = testsupport::build_bin_dir() + "/winplat_sharedstate";
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipefd[2];
  ChildResult r;
  if (pipe(pipefd) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipefd[0]);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipefd[1]);
  if (rc == 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) r.output.append(buf, static_cast<size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  close(pipefd[0]);
  return r;
}

std::string class_of(HWND w, int size = 64) {
  std::string buffer(static_cast<size_t>(size > 0 ? size : 1), '\x7f');
  int n = GetClassNameA(w, buffer.data(), size);
  return buffer.substr(0, static_cast<size_t>(n));
}

// ---- Windows ----

TEST(Windows, TreeOfParentsAndDestroyTakesTheChildren) {
  HWND top = win::create_window("Frame", nullptr, "Main");
  HWND child = win::create_window("Edit", top, "");
  HWND grandchild = win::create_window("Button", child, "OK");
  HWND other = win::create_window("Frame", GetDesktopWindow(), "Other");
  ASSERT_TRUE(top && child && grandchild && other);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetParent(grandchild), child);
  EXPECT_EQ(GetParent(top), nullptr);
  EXPECT_EQ(GetParent(other), nullptr) << "a child of the desktop is a top-level window";
  EXPECT_EQ(class_of(GetDesktopWindow()), "#32769");

  EXPECT_EQ(SetActiveWindow(child), nullptr);
  ASSERT_TRUE(DestroyWindow(top));
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(grandchild));
  EXPECT_TRUE(IsWindow(other));
  EXPECT_EQ(GetActiveWindow(), nullptr) << "a destroyed window stayed active";

  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(win::create_window("Edit", top, ""), nullptr) << "a window was made under a destroyed parent";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(DestroyWindow(GetDesktopWindow()));
  EXPECT_TRUE(IsWindow(GetDesktopWindow()));
}

TEST(Windows, ClassNameAndTextFollowBufferRules) {
  HWND w = win::create_window("Frame", nullptr, "Title");
  struct Case {
    int size;
    const char* expected;
  };
  for (const Case& c : {Case{64, "Frame"}, Case{6, "Frame"}, Case{5, "Fram"}, Case{1, ""}, Case{0, ""}})
    EXPECT_EQ(class_of(w, c.size), c.expected) << "size " << c.size;

  char text[16];
  EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 5);
  EXPECT_STREQ(text, "Title");
  ASSERT_TRUE(SetWindowTextA(w, "Vandrel - a.c"));
  EXPECT_EQ(GetWindowTextA(w, text, 8), 7);
  EXPECT_STREQ(text, "Vandrel");
  EXPECT_EQ(GetWindowTextA(reinterpret_cast<HWND>(0x4), text, sizeof text), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(Windows, ActiveWindowAndEnabledState) {
  HWND a = win::create_window("Frame", nullptr, "A");
  HWND b = win::create_window("Frame", nullptr, "B");
  EXPECT_EQ(SetActiveWindow(a), nullptr);
  EXPECT_EQ(SetActiveWindow(b), a);
  EXPECT_EQ(GetActiveWindow(), b);

  EXPECT_TRUE(IsWindowEnabled(a));
  EXPECT_FALSE(EnableWindow(a, FALSE)) << "reported the window as disabled before";
  EXPECT_FALSE(IsWindowEnabled(a));
  EXPECT_TRUE(EnableWindow(a, TRUE)) << "did not report the window as disabled before";
  EXPECT_TRUE(IsWindowEnabled(a));
}

// ---- Recorded calls ----

TEST(RecordedCalls, SoundsAndIconsGoToTheJournal) {
  win::clear_recorded_calls();
  EXPECT_TRUE(MessageBeep(0x40));
  EXPECT_TRUE(PlaySoundA("SystemAsterisk", nullptr, SND_ALIAS | SND_ASYNC));
  EXPECT_TRUE(PlaySoundA("C:\\ding.wav", nullptr, SND_FILENAME | SND_NODEFAULT | 0x100000));
  EXPECT_TRUE(PlaySoundA(nullptr, nullptr, SND_PURGE));
  EXPECT_NE(LoadIconA(nullptr, IDI_ASTERISK), nullptr);
  HICON information = LoadIconA(nullptr, IDI_INFORMATION);
  EXPECT_NE(information, LoadIconA(nullptr, IDI_HAND));
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(7)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(win::recorded_calls(),
            (std::vector<std::string>{"MessageBeep(0x40)", "PlaySoundA(SystemAsterisk, null, SND_ALIAS|SND_ASYNC)",
                                      "PlaySoundA(C:\\ding.wav, null, SND_FILENAME|SND_NODEFAULT|0x100000)",
                                      "PlaySoundA(null, null, SND_PURGE)", "LoadIconA(null, IDI_ASTERISK)",
                                      "LoadIconA(null, IDI_ASTERISK)", "LoadIconA(null, IDI_HAND)",
                                      "LoadIconA(null, #7)"}));
  win::clear_recorded_calls();
  EXPECT_TRUE(win::recorded_calls().empty());
}

TEST(RecordedCalls, ModuleIconsComeFromItsResources) {
  HMODULE a = LoadLibraryA("resdll_a.dll");
  ASSERT_TRUE(a);
  win::clear_recorded_calls();
  EXPECT_NE(LoadIconA(a, MAKEINTRESOURCEA(1)), nullptr);
  EXPECT_EQ(LoadIconA(a, MAKEINTRESOURCEA(2)), nullptr);
  EXPECT_EQ(win::recorded_calls(),
            (std::vector<std::string>{"LoadIconA(libresdll_a.so, #1)", "LoadIconA(libresdll_a.so, #2)"}));
  FreeLibrary(a);
}

TEST(RecordedCalls, AreSafeFromManyThreads) {
  win::clear_recorded_calls();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 500; ++i) win::record_call("call");
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(win::recorded_calls().size(), 2000u);
}

TEST(RecordedCalls, KeepOnlyTheNewestSoALongRunningHostDoesNotGrow) {
  win::clear_recorded_calls();
  for (int i = 0; i < 10005; ++i) win::record_call("call " + std::to_string(i));
  const std::vector<std::string> calls = win::recorded_calls();
  ASSERT_EQ(calls.size(), 10000u);
  EXPECT_EQ(calls.front(), "call 5") << "the oldest calls are the ones dropped";
  EXPECT_EQ(calls.back(), "call 10004");
  win::clear_recorded_calls();
  win::record_call("after");
  win::record_call("clearing");
  EXPECT_EQ(win::recorded_calls(), (std::vector<std::string>{"after", "clearing"}))
      << "a journal cleared after it was full keeps its calls out of order";
}

// ---- Fault switch ----

TEST(FaultSwitch, NamedCallsFailAlsoForChildProcesses) {
  EXPECT_FALSE(win::fault_active("RegOpenKeyExA"));
  win::set_fault("RegOpenKeyExA", true);
  win::set_fault("CreateProcessA", true);
  win::set_fault("RegOpenKeyExA", true);  // twice on is still on
  EXPECT_TRUE(win::fault_active("RegOpenKeyExA"));
  EXPECT_FALSE(win::fault_active("RegOpenKeyEx")) << "names match whole";
  EXPECT_EQ(run_second_process({"fault", "CreateProcessA"}).exit_code, 0) << "a child did not see the fault";
  win::set_fault("RegOpenKeyExA", false);
  EXPECT_FALSE(win::fault_active("RegOpenKeyExA"));
  EXPECT_TRUE(win::fault_active("CreateProcessA"));
  EXPECT_EQ(run_second_process({"fault", "RegOpenKeyExA"}).exit_code, 1) << "a child saw a fault turned off";
}

// This process keeps what it read; each change another process makes is seen at the next call,
// also when the list keeps its size.
TEST(FaultSwitch, ChangesByAnotherProcessAreSeenAtOnce) {
  EXPECT_FALSE(win::fault_active("FaultA"));
  for (int round = 0; round < 5; ++round) {
    for (const char* on : {"FaultA", "FaultB"}) {
      const char* off = on[5] == 'A' ? "FaultB" : "FaultA";
      ASSERT_EQ(run_second_process({"set-fault", off, "0"}).exit_code, 0);
      ASSERT_EQ(run_second_process({"set-fault", on, "1"}).exit_code, 0);
      EXPECT_TRUE(win::fault_active(on)) << "round " << round << ": " << on << " was switched on";
      EXPECT_FALSE(win::fault_active(off)) << "round " << round << ": " << off << " was switched off";
    }
  }
  ASSERT_EQ(run_second_process({"set-fault", "FaultB", "0"}).exit_code, 0);
  EXPECT_FALSE(win::fault_active("FaultB"));
}

// Each thread keeps its own copy of the list: a switch made by another thread is seen at once,
// in a new call and inside one that was already running.
TEST(FaultSwitch, ASwitchByOneThreadIsSeenByTheOthersAtOnce) {
  constexpr int kThreads = 4;
  std::promise<void> switched_on, switched_off;
  std::shared_future<void> on = switched_on.get_future().share(), off = switched_off.get_future().share();
  std::vector<std::promise<void>> looked(kThreads), rechecked(kThreads);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      {
        win::CallScope running;
        if (win::fault_active("ThreadFault")) ++wrong;
        looked[static_cast<size_t>(i)].set_value();
        on.wait();
        if (!win::fault_active("ThreadFault")) ++wrong;  // inside the running call
      }
      {
        win::CallScope next;
        if (!win::fault_active("ThreadFault")) ++wrong;
      }
      rechecked[static_cast<size_t>(i)].set_value();
      off.wait();
      win::CallScope last;
      if (win::fault_active("ThreadFault")) ++wrong;
    });
  for (auto& p : looked) p.get_future().wait();
  win::set_fault("ThreadFault", true);
  switched_on.set_value();
  for (auto& p : rechecked) p.get_future().wait();
  win::set_fault("ThreadFault", false);
  switched_off.set_value();
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

// The machine's change counter, damaged before a process first maps it: it is mended then, and
// another process's switch is still seen at the next call.
TEST(FaultSwitch, ADamagedChangeCounterIsMended) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {{"empty", ""},
                        {"cut short", std::string("\x02\x00\x00", 3)},
                        {"left odd by a writer that died", std::string("\x05\0\0\0\0\0\0\0", 8)},
                        {"all ones", std::string(8, '\xff')},
                        {"longer than a word", "twelve bytes"}};
  const char* before = std::getenv(win::kMachineRootVariable);
  ASSERT_NE(before, nullptr);
  const std::string restore = before;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = testsupport::machine_root().scratch("damaged-counter-" + std::to_string(++n));
    {
      std::ofstream out(root + "/changes", std::ios::binary);
      out << c.bytes;
    }
    setenv(win::kMachineRootVariable, root.c_str(), 1);
    const uint64_t first = win::machine_changes();
    EXPECT_NE(first, ~uint64_t(0)) << "not mended";
    EXPECT_FALSE(win::fault_active("Damaged"));
    EXPECT_EQ(run_second_process({"set-fault", "Damaged", "1"}).exit_code, 0);
    EXPECT_NE(win::machine_changes(), first);
    EXPECT_TRUE(win::fault_active("Damaged"));
    setenv(win::kMachineRootVariable, restore.c_str(), 1);
  }
}

// Two roots whose change counters stand at the same value: a thread's kept fault list belongs to
// the root it was read under.
TEST(FaultSwitch, AListReadUnderOneRootIsNotUsedUnderAnother) {
  const std::string restore = std::getenv(win::kMachineRootVariable);
  const std::string a = testsupport::machine_root().scratch("root-a");
  const std::string b = testsupport::machine_root().scratch("root-b");
  setenv(win::kMachineRootVariable, a.c_str(), 1);
  win::set_fault("OnlyInA", true);
  const uint64_t in_a = win::machine_changes();
  EXPECT_TRUE(win::fault_active("OnlyInA"));
  setenv(win::kMachineRootVariable, b.c_str(), 1);
  for (int i = 0; i < 100 && win::machine_changes() < in_a; ++i) win::set_fault("Other", i % 2 == 0);
  ASSERT_EQ(win::machine_changes(), in_a) << "the counters could not be brought level";
  EXPECT_FALSE(win::fault_active("OnlyInA")) << "the list read under the other root was used";
  setenv(win::kMachineRootVariable, a.c_str(), 1);
  EXPECT_TRUE(win::fault_active("OnlyInA"));
  setenv(win::kMachineRootVariable, restore.c_str(), 1);
}

// With no root variable the root follows HOME.
TEST(MachineRoot, TheDefaultRootFollowsHome) {
  const std::string restore = std::getenv(win::kMachineRootVariable);
  const char* home = std::getenv("HOME");
  const std::string restore_home = home ? home : "";
  unsetenv(win::kMachineRootVariable);
  for (const char* name : {"home-1", "home-2", "home-1"}) {
    const std::string dir = testsupport::machine_root().scratch(name);
    setenv("HOME", dir.c_str(), 1);
    EXPECT_EQ(win::machine_root(), dir + "/.vandrel-machine");
  }
  setenv("HOME", restore_home.c_str(), 1);
  setenv(win::kMachineRootVariable, restore.c_str(), 1);
}

// ---- Global memory ----

TEST(GlobalMemory, LocksCountAndFreeGivesNull) {
  HGLOBAL h = GlobalAlloc(GHND, 10);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 10u);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[9], 0) << "GMEM_ZEROINIT";
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalFree(h), h) << "freed twice";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 4);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(GlobalLock(fixed), fixed) << "fixed memory is its own pointer";
  EXPECT_EQ(GlobalFree(fixed), nullptr);
}

// ---- Clipboard ----

HGLOBAL global_bytes(const std::string& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

std::string clipboard_bytes(UINT format) {
  HANDLE h = GetClipboardData(format);
  if (!h) return "<none>";
  std::string s(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
  GlobalUnlock(h);
  return s;
}

TEST(Clipboard, CallsThatNeedItOpenFailWhenItIsNot) {
  HGLOBAL h = global_bytes("x");
  struct Case {
    const char* name;
    std::function<bool()> fails;
  };
  const Case cases[] = {{"EmptyClipboard", [] { return !EmptyClipboard(); }},
                        {"SetClipboardData", [h] { return SetClipboardData(CF_TEXT, h) == nullptr; }},
                        {"GetClipboardData", [] { return GetClipboardData(CF_TEXT) == nullptr; }},
                        {"EnumClipboardFormats", [] { return EnumClipboardFormats(0) == 0; }},
                        {"CloseClipboard", [] { return !CloseClipboard(); }}};
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_TRUE(c.fails()) << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN)) << c.name;
  }
  EXPECT_EQ(GlobalFree(h), nullptr) << "memory that the clipboard did not take stays the caller's";
}

TEST(Clipboard, KeepsEveryFormatUntilEmptied) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL text = global_bytes(std::string("hello", 6));
  ASSERT_EQ(SetClipboardData(CF_TEXT, text), text);
  EXPECT_EQ(GlobalFree(text), text) << "memory the clipboard took was freed by the caller";
  ASSERT_TRUE(SetClipboardData(CF_BITMAP, global_bytes("BM\x01\x02")));
  ASSERT_TRUE(SetClipboardData(CF_UNICODETEXT, global_bytes(std::string("h\0i\0\0\0", 6))));
  ASSERT_TRUE(SetClipboardData(CF_BITMAP, global_bytes("BM\x03")));  // replaces the first bitmap
  ASSERT_TRUE(CloseClipboard());

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_EQ(CountClipboardFormats(), 3);
  ASSERT_TRUE(OpenClipboard(nullptr));
  std::vector<UINT> formats;
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) formats.push_back(f);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "the end of the formats is not an error";
  EXPECT_EQ(formats, (std::vector<UINT>{CF_TEXT, CF_BITMAP, CF_UNICODETEXT}));
  EXPECT_EQ(clipboard_bytes(CF_TEXT), std::string("hello", 6));
  EXPECT_EQ(clipboard_bytes(CF_BITMAP), "BM\x03");
  EXPECT_EQ(GetClipboardData(CF_TEXT), GetClipboardData(CF_TEXT)) << "one open clipboard gives one handle";
  EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);

  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(CountClipboardFormats(), 0);
  ASSERT_TRUE(CloseClipboard());
}

TEST(Clipboard, IsSharedWithASecondProcess) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_TRUE(SetClipboardData(CF_TEXT, global_bytes("from the first")));
  // While this process has it open, the other cannot open it.
  EXPECT_EQ(run_second_process({"clipboard-open"}).exit_code, 5) << "two processes had the clipboard open";
  ASSERT_TRUE(CloseClipboard());

  ChildResult read = run_second_process({"clipboard-read", std::to_string(CF_TEXT)});
  EXPECT_EQ(read.exit_code, 0);
  EXPECT_EQ(read.output, "from the first");
  ASSERT_EQ(run_second_process({"clipboard-write", std::to_string(CF_BITMAP), "BM from the second"}).exit_code, 0);

  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(clipboard_bytes(CF_BITMAP), "BM from the second");
  EXPECT_EQ(clipboard_bytes(CF_TEXT), "from the first") << "the second process lost a format it did not set";
  ASSERT_TRUE(CloseClipboard());
}

TEST(Clipboard, OneThreadAtATimeHasItOpen) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(OpenClipboard(nullptr)) << "the thread that has it open can open it again";
  BOOL other = TRUE;
  DWORD error = 0;
  std::thread([&] {
    other = OpenClipboard(nullptr);
    error = GetLastError();
  }).join();
  EXPECT_FALSE(other);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(CloseClipboard());
  std::thread([&] {
    other = OpenClipboard(nullptr) && CloseClipboard();
  }).join();
  EXPECT_TRUE(other) << "the clipboard stayed taken after CloseClipboard";
}

TEST(Clipboard, OwnerMustBeAWindow) {
  EXPECT_FALSE(OpenClipboard(reinterpret_cast<HWND>(0x8)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  HWND w = win::create_window("Frame", nullptr, "");
  EXPECT_TRUE(OpenClipboard(w));
  EXPECT_TRUE(CloseClipboard());
}

}  // namespace
