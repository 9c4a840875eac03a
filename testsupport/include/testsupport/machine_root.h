// A machine root of its own for a test process, in a temporary folder that goes away at the end.
#pragma once

#include <string>

namespace testsupport {

class TempMachineRoot {
 public:
  // Makes a fresh root and names it in the machine-root variable of this process (children
  // inherit it). Refuses (throws) when the result would be the per-user default.
  TempMachineRoot();
  ~TempMachineRoot();
  TempMachineRoot(const TempMachineRoot&) = delete;
  TempMachineRoot& operator=(const TempMachineRoot&) = delete;

  const std::string& host_path() const { return path_; }
  // A fresh host folder inside the temporary folder (not inside a drive), for scratch files.
  std::string scratch(const std::string& name) const;

 private:
  std::string path_;
  std::string old_value_;
  bool had_old_ = false;
};

// The root that the test main made for this process.
const TempMachineRoot& machine_root();

// Host folder of the build's programs and libraries (for starting helper programs).
std::string build_bin_dir();
std::string build_lib_dir();

// Writes a host file, creating its folders.
void write_host_file(const std::string& host_path, const std::string& content);
std::string read_host_file(const std::string& host_path);

}  // namespace testsupport
