// The machine that the system runs on here: a folder of the host plays a Windows machine.
// These are our own helpers behind the Windows calls; the system's code uses the Windows names.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// The environment variable that names the machine root (a host folder).
inline constexpr const char* kMachineRootVariable = "VD_MACHINE_ROOT";

// Host path of the machine root: the variable above, else the per-user default
// ($HOME/.vandrel-machine). The folder and its layout are created on first use. The text is
// this thread's and holds until its next call here.
const std::string& machine_root();
// The per-user default root, whether or not it is in use.
std::string default_machine_root();
// Why the machine root cannot be used (it names something that is not a folder, or it cannot be
// made), for a program to report before it starts; empty when it can be used.
std::string machine_root_problem();
// Host folder that plays a drive ('C', 'M', ...); 'Z' is the host's "/".
std::string drive_folder(char letter);
// Host folder of the registry hive files.
std::string registry_folder();
// A number that moves, in every process of the machine root, at each change of the registry or
// of the fault switch made through these calls (a hand edit of their files does not move it);
// ~0 when it cannot be had. Equal values: nothing changed in between.
uint64_t machine_changes();
// The two at once, with the current CallScope::current(): what a call looks at first.
// `root_serial` stands for the root's text in this process: equal numbers, the same root.
struct MachineLook {
  uint64_t scope;
  const std::string& root;
  uint64_t changes;
  uint64_t root_serial;
};
MachineLook look_at_machine();

// ---- Case folding: the one comparison without regard to case of the whole system. ----
// Folds UTF-8 text to upper case (ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic), whatever
// the C locale is.
std::string fold_case(std::string_view text);
bool iequals(std::string_view a, std::string_view b);
// <0, 0, >0 as the folded texts compare byte-wise.
int icompare(std::string_view a, std::string_view b);
struct ILess {
  bool operator()(std::string_view a, std::string_view b) const { return icompare(a, b) < 0; }
};

// ---- Text encodings (the "ANSI code page" is UTF-8). ----
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);
bool is_valid_utf8(std::string_view text);
bool is_valid_utf16(std::u16string_view text);  // no lone surrogates

// ---- Windows paths. ----
// True for "C:\..." style absolute paths and UNC paths.
bool is_absolute_windows_path(std::string_view path);
// Full path by Windows rules against the process's current folder ("." and ".." resolved, never
// above a drive root; "/" read as "\"; a trailing backslash kept). Empty when it cannot be made.
std::string full_windows_path(std::string_view path);
// True when full_windows_path(path) is the path itself but for its drive letter's case: a drive
// path with backslashes only, no empty, "." or ".." component and no device leaf.
bool is_full_windows_path(std::string_view path);
// Host path for a Windows path: made full first, each existing component matched without regard
// to case (the spelling on disk wins), the rest kept as given. Empty for a path that no host
// folder plays (an unknown drive, a UNC path).
std::string to_host_path(std::string_view windows_path);
// As to_host_path, with what the resolution saw of the file itself: true with `entry` its lstat
// when the path exists as spelt; false when the caller must look for itself.
bool to_host_path(std::string_view windows_path, std::string& host, struct stat& entry);
// Windows path for a host path: under a drive folder of the machine root "X:\...", else "Z:\...".
std::string to_windows_path(std::string_view host_path);
// The Windows path with every existing component spelt as on disk; empty when it does not exist.
std::string true_case_path(std::string_view windows_path);

// ---- Command lines by the Windows rules. ----
// Splits a command line into arguments as the Windows C runtime does.
std::vector<std::string> split_command_line(std::string_view line);
// Quotes one argument so that split_command_line gives it back exactly.
std::string quote_argument(std::string_view arg);
// Joins arguments into a command line with quote_argument.
std::string build_command_line(const std::vector<std::string>& args);
// A path in double quotes, or nothing when it cannot be quoted safely (it holds a double quote
// or a control character).
std::optional<std::string> quote_path(std::string_view path);

// ---- What a child process gets besides the parent's environment. ----
// A variable that children get from the parent's state rather than from its environment; no
// value: the child gets no such variable.
struct ChildVariable {
  std::string name;
  std::optional<std::string> value;
};
// Installs the one source of such variables (the user layer names its user for children this
// way); it is asked at every child start, outside any lock of ours.
void set_child_variables_source(std::function<std::vector<ChildVariable>()> source);
// NAME=value entries as a child gets them: `entries` with the source's variables applied.
std::vector<std::string> child_environment(std::vector<std::string> entries);
// This process's environment as a child of it gets it.
std::vector<std::string> child_environment();

// ---- Fault switch: makes a named call fail, per machine root. ----
bool fault_active(std::string_view call_name);
void set_fault(std::string_view call_name, bool on);
// While one exists on a thread (the outermost of nested ones counts: one exported call), the
// machine root and the fault switch's file are looked at once; the calls made inside see them as
// they were at its start.
class CallScope {
 public:
  CallScope();
  ~CallScope();
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;
  // A number that changes at each outermost scope of this thread; 0 outside any scope.
  static uint64_t current();
};

// ---- Recorded calls (sounds, icons, window show flags): a journal for tests, of the newest 10,000. ----
void record_call(std::string_view text);
std::vector<std::string> recorded_calls();
void clear_recorded_calls();

// ---- Process-wide clock behind GetTickCount, GetLocalTime, Sleep and timed waits. ----
struct LocalTime {
  int year, month, day_of_week, day, hour, minute, second, millisecond;
};
class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds on a monotonic scale; GetTickCount is its low 32 bits.
  virtual uint64_t now_ms() = 0;
  virtual LocalTime local_time() = 0;
  // Blocks until pred() is true or now_ms() >= deadline_ms; returns pred(). Called with `lock`
  // held; the clock may release it while it waits (as a condition variable does). The mutex and
  // `cv` must live as long as the process: the test clock may lock and notify them after the
  // wait has returned.
  virtual bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                          uint64_t deadline_ms, const std::function<bool()>& pred) = 0;
};
Clock& clock();
// Installs a hand-driven clock for tests: it starts at `start_ms` and moves only by advance_clock.
void use_test_clock(uint64_t start_ms, LocalTime start_time = {2026, 1, 4, 1, 12, 0, 0, 0});
void advance_clock(uint64_t ms);
bool test_clock_in_use();

}  // namespace win
