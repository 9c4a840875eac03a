// Small file helpers for tests, on Windows paths of the machine root. Header-only.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "win/machine.h"
#include "windows.h"

namespace testsupport {

// A file's content, or "<unreadable>".
inline std::string read_windows_file(const std::string& path) {
  std::string content;
  return win::read_file(path.c_str(), content) ? content : "<unreadable>";
}

inline bool windows_path_exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The modification time in seconds, or -1.
inline int64_t modification_time(const std::string& path) {
  struct stat st;
  return ::stat(win::to_host_path(path).c_str(), &st) == 0 ? st.st_mtim.tv_sec : -1;
}

inline bool set_modification_time(const std::string& path, int64_t seconds) {
  struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
  return ::utimensat(AT_FDCWD, win::to_host_path(path).c_str(), times, 0) == 0;
}

}  // namespace testsupport
