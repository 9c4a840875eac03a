// Path resolution shared by the file, process and module calls. Internal to the platform library.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace win {

struct HostResolution {
  std::string host;      // host path; empty when no host folder plays the path
  std::string windows;   // full Windows path, existing components spelt as on disk
  bool exists = false;   // every component was found
  size_t components = 0;
  size_t missing_from = 0;  // index of the first component not found
  bool looked = false;      // `entry` holds the lstat of `host`, taken while resolving
  struct stat entry {};
};

HostResolution resolve_path(std::string_view windows_path);

// The process's current folder as a Windows path (initially the host's, seen through the machine).
std::string current_directory();
void set_current_directory_record(const std::string& windows_path);

}  // namespace win
