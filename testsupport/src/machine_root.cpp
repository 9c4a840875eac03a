#include "testsupport/machine_root.h"

#include "win/hostfile.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "win/machine.h"

namespace testsupport {
namespace fs = std::filesystem;

namespace {
const TempMachineRoot* g_root = nullptr;
}

TempMachineRoot::TempMachineRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vdmachine-XXXXXX";
  std::string buf = pattern;
  if (!mkdtemp(buf.data())) throw std::runtime_error("cannot create a temporary machine root");
  path_ = buf;
  const char* old = std::getenv(win::kMachineRootVariable);
  if (old) {
    had_old_ = true;
    old_value_ = old;
  }
  setenv(win::kMachineRootVariable, (path_ + "/machine").c_str(), 1);
  // A test's machine lives as long as the test: its writes need not reach the disk.
  setenv(win::host::kVolatileMachineVariable, "1", 1);
  if (fs::weakly_canonical(win::machine_root()) == fs::weakly_canonical(win::default_machine_root()))
    throw std::runtime_error("tests refuse to run against the per-user machine root");
  if (!g_root) g_root = this;
}

TempMachineRoot::~TempMachineRoot() {
  if (g_root == this) g_root = nullptr;
  if (had_old_) {
    setenv(win::kMachineRootVariable, old_value_.c_str(), 1);
  } else {
    unsetenv(win::kMachineRootVariable);
  }
  if (!std::getenv("VD_KEEP_TEST_ROOT")) {
    // Files a test made read-only must not keep the folder from going.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
  }
}

std::string TempMachineRoot::scratch(const std::string& name) const {
  std::string p = path_ + "/scratch/" + name;
  fs::create_directories(p);
  return p;
}

const TempMachineRoot& machine_root() {
  if (!g_root) throw std::logic_error("no test machine root");
  return *g_root;
}

std::string build_bin_dir() { return VD_BUILD_BIN_DIR; }
std::string build_lib_dir() { return VD_BUILD_LIB_DIR; }

void write_host_file(const std::string& host_path, const std::string& content) {
  fs::create_directories(fs::path(host_path).parent_path());
  std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + host_path);
  out << content;
}

std::string read_host_file(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + host_path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace testsupport
