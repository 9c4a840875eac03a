// Making and finding the product's installation.
#include "vdstore/installation.h"

#include <sys/stat.h>

#include <mutex>

#include "fileio.h"
#include "win/hostfile.h"
#include "win/machine.h"
#include "win/winreg.h"

namespace vdstore {

namespace {

class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  PHKEY out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

std::string reg_error(const char* what, const char* key, LSTATUS rc) {
  return std::string(what) + " " + key + ": registry error " + std::to_string(rc);
}

Status create_key(HKEY root, const char* path, Key& key) {
  LSTATUS rc = RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.out(), nullptr);
  if (rc != ERROR_SUCCESS) return Status::failure(ErrorKind::Io, reg_error("cannot create the registry key", path, rc));
  return {};
}

Status set_string(HKEY root, const char* path, const char* name, const std::string& value) {
  Key key;
  if (Status s = create_key(root, path, key); !s) return s;
  LSTATUS rc = RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>(value.size() + 1));
  if (rc != ERROR_SUCCESS) return Status::failure(ErrorKind::Io, reg_error("cannot write the value of", path, rc));
  return {};
}

std::string host_below(const std::string& host_home, const char* below) {
  std::string p = host_home + "/" + below;
  for (auto& c : p)
    if (c == '\\') c = '/';
  return p;
}

// Files of the installation that a person may have changed are written only when missing.
Status write_if_missing(const std::string& host, const std::string& content, mode_t mode) {
  struct stat st;
  if (::stat(host.c_str(), &st) == 0) return {};
  std::string error;
  if (!io::write_file_atomic(host, content, mode, error)) return Status::failure(ErrorKind::Io, error);
  return {};
}

const char* kMakeFileText =
    "# Rules for IDE builds with vbuild (VBUILDOPTS=-f <home>\\bin\\vcmake.mak).\n"
    "# CFG, INCLUDE and LIB come from the IDE's environment.\n"
    ".SUFFIXES: .c .cpp .obj\n"
    "CC = cl\n"
    "CFLAGS = /nologo /W3\n"
    "\n"
    ".c.obj:\n"
    "\t$(CC) $(CFLAGS) /c $<\n"
    "\n"
    ".cpp.obj:\n"
    "\t$(CC) $(CFLAGS) /c $<\n";

const char* kHelpPlaceholder =
    "@echo off\r\n"
    "rem Vandrel help launcher: shows the help topic given as the first argument.\r\n";

const char* kJarPlaceholder = "Vandrel JBuilder configurator (placeholder)\n";

}  // namespace

Result<Installation> Installation::create(const InstallOptions& options) {
  std::string home = win::full_windows_path(options.home);
  while (home.size() > 3 && home.back() == '\\') home.pop_back();
  std::string host = home.empty() ? std::string() : win::to_host_path(home);
  if (host.empty())
    return Status::failure(ErrorKind::Invalid, "no folder of this machine plays the product home \"" + options.home + "\"");
  std::string error;
  for (const char* below : {kBinFolder, kDocFolder, kLogFolder, kStoreFolder}) {
    if (!io::make_dirs(host_below(host, below), error)) return Status::failure(ErrorKind::Io, error);
  }
  std::string store = host_below(host, kStoreFolder);
  for (const char* sub : {"/vobs", "/views"}) {
    if (!io::make_dirs(store + sub, error)) return Status::failure(ErrorKind::Io, error);
  }
  if (!io::make_dirs(win::drive_folder(kDynamicViewDrive), error)) return Status::failure(ErrorKind::Io, error);

  std::string launcher = host_below(host, kHelpLauncherFile);
  if (!options.help_launcher.empty()) {
    std::string content;
    if (!io::read_file(options.help_launcher, content, error) || !io::write_file_atomic(launcher, content, 0755, error))
      return Status::failure(ErrorKind::Io, "cannot install the help launcher: " + error);
  } else if (Status s = write_if_missing(launcher, kHelpPlaceholder, 0755); !s) {
    return s;
  }
  if (Status s = write_if_missing(host_below(host, kJBuilderConfiguratorFile), kJarPlaceholder, 0644); !s) return s;
  if (Status s = write_if_missing(host_below(host, kMakeFile), kMakeFileText, 0644); !s) return s;

  if (Status s = set_string(HKEY_LOCAL_MACHINE, kProductKey, kProductHomeValue, home); !s) return s;
  if (Status s = set_string(HKEY_LOCAL_MACHINE, kProductKey, kProductVersionValue, kProductVersion); !s) return s;
  for (const char* path : {kUserProductKey, kCommonKey, kApplicationParametersKey}) {
    Key key;
    if (Status s = create_key(HKEY_CURRENT_USER, path, key); !s) return s;
  }
  return Installation(home);
}

Result<Installation> Installation::open() {
  std::string home = installed_product_home();
  if (home.empty()) return Status::failure(ErrorKind::NotFound, "the product is not installed (no ProductHome in the registry)");
  return Installation(home);
}

namespace {
std::string read_product_home() {
  Key key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_QUERY_VALUE, key.out()) != ERROR_SUCCESS) return {};
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key.get(), kProductHomeValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0 ||
      type != REG_SZ)
    return {};
  std::string value(size, '\0');
  if (RegQueryValueExA(key.get(), kProductHomeValue, nullptr, &type, reinterpret_cast<LPBYTE>(value.data()), &size) !=
      ERROR_SUCCESS)
    return {};
  value.resize(std::min<size_t>(size, value.size()));
  while (!value.empty() && value.back() == '\0') value.pop_back();
  return value;
}
}  // namespace

std::string installed_product_home() {
  // Asked on every status question: the machine's change counter tells whether the registry was
  // written since the last look; when it cannot, the hive file's identity does (it is replaced
  // whole at every write).
  static std::mutex mu;
  static std::string root, home;
  static io::Stamp stamp;
  static uint64_t changes = win::host::ChangeCounter::kUnknown;
  static bool valid = false;
  const uint64_t now_changes = win::machine_changes();
  const std::string now_root = win::machine_root();
  std::lock_guard<std::mutex> lock(mu);
  if (valid && now_changes != win::host::ChangeCounter::kUnknown && now_changes == changes && now_root == root)
    return home;
  io::Stamp now;
  const bool seen = io::stamp_of(win::registry_folder() + "/hklm.hive", now);
  if (!(valid && seen && now == stamp && now_root == root)) home = read_product_home();
  root = now_root;
  stamp = now;
  changes = now_changes;
  valid = seen;
  return home;
}

}  // namespace vdstore
