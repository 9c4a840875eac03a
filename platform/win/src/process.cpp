// Child processes: real host programs started without a shell, waited on as kernel objects.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <mutex>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "kobject.h"
#include "paths_internal.h"
#include "win/machine.h"
#include "win/winenv.h"
#include "win/winproc.h"
#include "win/winsync.h"

namespace win {
namespace {

class ChildProcess : public KernelObject {
 public:
  explicit ChildProcess(pid_t pid) : pid(pid) {}
  bool waitable() const override { return true; }
  bool signalled() const override { return exited; }

  const pid_t pid;
  // The rest is guarded by wait_mutex().
  bool exited = false;
  DWORD exit_code = STILL_ACTIVE;
  bool terminated = false;
  DWORD terminate_code = 0;
};

// The thread handle of PROCESS_INFORMATION: it ends when its process does.
class PrimaryThread : public KernelObject {
 public:
  explicit PrimaryThread(std::shared_ptr<ChildProcess> process) : process_(std::move(process)) {}
  bool waitable() const override { return true; }
  bool signalled() const override { return process_->exited; }

 private:
  std::shared_ptr<ChildProcess> process_;
};

// Runs on its own thread for the whole life of the child, whether or not a handle is still open,
// so that no child is left a zombie.
void reap(std::shared_ptr<ChildProcess> child) {
  // Waiting without reaping first keeps the pid ours while TerminateProcess may signal it.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(child->pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  std::lock_guard<std::mutex> guard(wait_mutex());
  int status = 0;
  pid_t r;
  do {
    r = waitpid(child->pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  DWORD code = static_cast<DWORD>(-1);  // reaped elsewhere: the code is lost
  if (r == child->pid) {
    if (WIFEXITED(status)) {
      code = static_cast<DWORD>(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
      int sig = WTERMSIG(status);
      code = (child->terminated && sig == SIGKILL) ? child->terminate_code : static_cast<DWORD>(128 + sig);
    }
  }
  child->exit_code = code;
  child->exited = true;
  wait_cv().notify_all();
}

bool is_regular_file(const std::string& host) {
  struct stat st;
  return !host.empty() && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_executable_file(const std::string& host) { return is_regular_file(host) && access(host.c_str(), X_OK) == 0; }

std::vector<std::string> name_variants(std::string_view name) {
  std::vector<std::string> names{std::string(name)};
  if (name.size() > 4 && iequals(name.substr(name.size() - 4), ".exe")) {
    names.emplace_back(name.substr(0, name.size() - 4));
  } else {
    names.push_back(std::string(name) + ".exe");
  }
  return names;
}

bool is_windows_path(std::string_view name) {
  return name.find_first_of("\\/") != std::string_view::npos || (name.size() >= 2 && name[1] == ':');
}

// NAME=value entries of an environment block, up to its empty entry.
std::vector<std::string> block_entries(const char* block) {
  std::vector<std::string> entries;
  for (const char* p = block; p && *p; p += entries.back().size() + 1) entries.emplace_back(p);
  return entries;
}

// The value of a variable, its exact spelling first, then by the Windows rule (any case).
std::optional<std::string> entry_value(const std::vector<std::string>& entries, std::string_view name) {
  std::optional<std::string> loose;
  for (const auto& e : entries) {
    size_t eq = e.find('=', 1);
    if (eq == std::string::npos) continue;
    std::string_view n(e.data(), eq);
    if (n == name) return e.substr(eq + 1);
    if (!loose && iequals(n, name)) loose = e.substr(eq + 1);
  }
  return loose;
}

// Host path of the program, or empty when there is none.
std::string find_program(std::string_view name, std::string_view search_path) {
  if (name.empty()) return {};
  if (is_windows_path(name)) {
    for (const auto& candidate : name_variants(name)) {
      std::string host = to_host_path(candidate);
      if (is_regular_file(host)) return host;  // one that cannot run fails in the start, with its reason
    }
    return {};
  }
  std::string_view dirs = search_path;
  while (!dirs.empty()) {
    size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (dir.empty()) continue;
    for (const auto& candidate : name_variants(name)) {
      std::string host = std::string(dir) + "/" + candidate;
      if (is_executable_file(host)) return host;
    }
  }
  return {};
}

// A copy of this process's environment, taken under the environment calls' own lock.
std::vector<std::string> own_environment() {
  std::unique_ptr<CHAR, BOOL (*)(LPCH)> block(GetEnvironmentStringsA(), FreeEnvironmentStringsA);
  return block_entries(block.get());
}

std::mutex& child_source_mutex() {
  static std::mutex m;
  return m;
}

std::function<std::vector<ChildVariable>()>& child_source() {
  static std::function<std::vector<ChildVariable>()> source;
  return source;
}

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

struct SpawnAttributes {
  posix_spawnattr_t attr;
  SpawnAttributes() { posix_spawnattr_init(&attr); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

BOOL fail(DWORD error, LPPROCESS_INFORMATION info) {
  if (info) *info = PROCESS_INFORMATION{};
  SetLastError(error);
  return FALSE;
}

}  // namespace

void set_child_variables_source(std::function<std::vector<ChildVariable>()> source) {
  std::lock_guard lock(child_source_mutex());
  child_source() = std::move(source);
}

std::vector<std::string> child_environment(std::vector<std::string> entries) {
  std::function<std::vector<ChildVariable>()> source;
  {
    std::lock_guard lock(child_source_mutex());
    source = child_source();
  }
  if (!source) return entries;
  for (const ChildVariable& v : source()) {
    std::erase_if(entries, [&](const std::string& e) {
      size_t eq = e.find('=', 1);
      return eq != std::string::npos && iequals(std::string_view(e).substr(0, eq), v.name);
    });
    if (v.value) entries.push_back(v.name + "=" + *v.value);
  }
  return entries;
}

std::vector<std::string> child_environment() { return child_environment(own_environment()); }

}  // namespace win

extern "C" {

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD, LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation) {
  using namespace win;
  if (!processInformation || !startupInfo) return fail(ERROR_INVALID_PARAMETER, processInformation);
  if ((!applicationName || !*applicationName) && (!commandLine || !*commandLine))
    return fail(ERROR_INVALID_PARAMETER, processInformation);
  try {
    std::string line = (commandLine && *commandLine) ? commandLine : applicationName;
    std::vector<std::string> args = split_command_line(line);
    // The program is looked up in the caller's PATH, not in the one given to the child.
    std::vector<std::string> own = own_environment();
    std::string program_host = find_program((applicationName && *applicationName) ? applicationName : args[0],
                                            entry_value(own, "PATH").value_or(""));
    if (program_host.empty()) return fail(ERROR_FILE_NOT_FOUND, processInformation);

    FileActions actions;
    if (currentDirectory && *currentDirectory) {
      std::string dir = to_host_path(currentDirectory);
      struct stat st;
      if (dir.empty() || stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(ERROR_DIRECTORY, processInformation);
      posix_spawn_file_actions_addchdir_np(&actions.actions, dir.c_str());
    } else {
      // Otherwise the caller's current folder.
      std::string dir = to_host_path(current_directory());
      if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions.actions, dir.c_str());
    }

    // A child starts as a fresh program would: nothing blocked, nothing ignored.
    SpawnAttributes attributes;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes.attr, &none);
    posix_spawnattr_setsigdefault(&attributes.attr, &all);
    posix_spawnattr_setflags(&attributes.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> env_entries =
        environment ? block_entries(static_cast<const char*>(environment)) : std::move(own);
    if (environment) {
      // Every process of a machine sees the same machine, whatever environment it was given.
      std::string prefix = std::string(kMachineRootVariable) + "=";
      bool named = false;
      for (const auto& e : env_entries) named = named || e.compare(0, prefix.size(), prefix) == 0;
      auto root = entry_value(own, kMachineRootVariable);
      if (!named && root) env_entries.push_back(prefix + *root);
    }
    env_entries = child_environment(std::move(env_entries));
    std::vector<char*> envp;
    for (auto& e : env_entries) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, program_host.c_str(), &actions.actions, &attributes.attr, argv.data(), envp.data());
    if (rc != 0) return fail(error_from_errno(rc), processInformation);

    auto child = std::make_shared<ChildProcess>(pid);
    try {
      std::thread(reap, child).detach();
    } catch (const std::system_error&) {
      // Without a reaper the child would be lost to us: end it now rather than leave a zombie.
      kill(pid, SIGKILL);
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return fail(ERROR_NOT_ENOUGH_MEMORY, processInformation);
    }

    DWORD show = SW_SHOWDEFAULT;
    if (startupInfo->dwFlags & STARTF_USESHOWWINDOW) show = startupInfo->wShowWindow;
    record_call("CreateProcess show=" + std::to_string(show) + " " + line);

    processInformation->hProcess = add_handle(child);
    processInformation->hThread = add_handle(std::make_shared<PrimaryThread>(child));
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
    return TRUE;
  } catch (const std::bad_alloc&) {
    return fail(ERROR_NOT_ENOUGH_MEMORY, processInformation);
  } catch (...) {
    return fail(ERROR_INVALID_FUNCTION, processInformation);
  }
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  auto child = win::find_handle_as<win::ChildProcess>(process);
  if (!child) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(win::wait_mutex());
  *exitCode = child->exited ? child->exit_code : STILL_ACTIVE;
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  auto child = win::find_handle_as<win::ChildProcess>(process);
  if (!child) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(win::wait_mutex());
  // Until the reaper has marked it exited, the pid is still this child's (a zombie at worst).
  if (child->exited) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (kill(child->pid, SIGKILL) != 0) {
    SetLastError(win::error_from_errno(errno));
    return FALSE;
  }
  child->terminated = true;
  child->terminate_code = exitCode;
  return TRUE;
}

DWORD GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

DWORD GetProcessId(HANDLE process) {
  auto child = win::find_handle_as<win::ChildProcess>(process);
  if (!child) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(child->pid);
}

}  // extern "C"
