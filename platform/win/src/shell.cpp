// The shell's "open": programs are started, documents only journaled (no associations here).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "win/machine.h"
#include "win/winproc.h"
#include "win/winsync.h"

namespace {

HINSTANCE shell_result(intptr_t code) { return reinterpret_cast<HINSTANCE>(code); }

// Anything above 32 means success to the caller.
constexpr intptr_t kOpened = 42;

intptr_t shell_error_from(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return SE_ERR_FNF;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY: return SE_ERR_PNF;
    case ERROR_ACCESS_DENIED: return SE_ERR_ACCESSDENIED;
    case ERROR_BAD_EXE_FORMAT: return ERROR_BAD_FORMAT;
    default: return 0;  // out of resources, in the shell's terms
  }
}

bool is_folder(const std::string& host) {
  struct stat st;
  return !host.empty() && stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool names_its_own_folder(const std::string& file) {
  return win::is_absolute_windows_path(file) || file[0] == '\\' || file[0] == '/' ||
         (file.size() >= 2 && file[1] == ':');
}

intptr_t open_with_shell(LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show) {
  if (!file || !*file) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return SE_ERR_FNF;
  }
  std::string path = file;
  bool has_directory = directory && *directory;
  if (has_directory) {
    if (!is_folder(win::to_host_path(directory))) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return SE_ERR_PNF;
    }
    if (!names_its_own_folder(path)) path = std::string(directory) + "\\" + path;
  }
  std::string full = win::full_windows_path(path);
  std::string host = win::to_host_path(full);
  struct stat st;
  if (full.empty() || host.empty() || stat(host.c_str(), &st) != 0) {
    size_t slash = full.find_last_of('\\');
    bool folder_exists = slash != std::string::npos && is_folder(win::to_host_path(full.substr(0, slash + 1)));
    SetLastError(folder_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return folder_exists ? SE_ERR_FNF : SE_ERR_PNF;
  }

  if (S_ISREG(st.st_mode) && access(host.c_str(), X_OK) == 0) {
    auto quoted = win::quote_path(full);
    if (!quoted) {
      SetLastError(ERROR_INVALID_NAME);
      return SE_ERR_FNF;
    }
    std::string line = *quoted;
    if (parameters && *parameters) line += std::string(" ") + parameters;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(full.c_str(), line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                        has_directory ? directory : nullptr, &startup, &info))
      return shell_error_from(GetLastError());
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return kOpened;
  }

  std::string on_disk = win::true_case_path(full);
  win::record_call("ShellExecute open " + (on_disk.empty() ? full : on_disk));
  return kOpened;
}

}  // namespace

extern "C" {

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT showCommand) {
  if (operation && *operation && !win::iequals(operation, "open")) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return shell_result(SE_ERR_NOASSOC);
  }
  try {
    return shell_result(open_with_shell(file, parameters, directory, showCommand));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return shell_result(0);
  }
}

}  // extern "C"
