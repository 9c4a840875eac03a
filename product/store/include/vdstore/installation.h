// The product's installation: where it lives, its registry keys and files. Every library of the
// product and every tool takes these places from here.
#pragma once

#include <string>

#include "vdstore/result.h"

namespace vdstore {

// ---- Places in the file system (Windows paths). ----
inline constexpr const char* kDefaultProductHome = "C:\\Ulmora\\Vandrel";
// Below the product home.
inline constexpr const char* kBinFolder = "bin";
inline constexpr const char* kDocFolder = "doc";
inline constexpr const char* kLogFolder = "var\\log";
inline constexpr const char* kStoreFolder = "var\\store";
inline constexpr const char* kHelpLauncherFile = "doc\\help_start.topic.bat";
inline constexpr const char* kJBuilderConfiguratorFile = "bin\\vdjbconfig.jar";
inline constexpr const char* kMakeFile = "bin\\vcmake.mak";
// The GUI tools record their command lines here.
inline constexpr const char* kToolJournalFile = "var\\log\\tools.journal";
// Dynamic views appear as M:\<view tag>\<repository tag>\...
inline constexpr char kDynamicViewDrive = 'M';

// ---- Registry. ----
// HKEY_LOCAL_MACHINE: the installation.
inline constexpr const char* kProductKey = "Software\\Ulmora\\Vandrel\\CurrentVersion";
inline constexpr const char* kProductHomeValue = "ProductHome";  // REG_SZ
inline constexpr const char* kProductVersionValue = "Version";   // REG_SZ
inline constexpr const char* kProductVersion = "1.0";
// HKEY_CURRENT_USER: the per-user common key, and the per-application parameter store below it
// (<common key>\Applications\<application>, one value per parameter).
inline constexpr const char* kUserProductKey = "Software\\Ulmora\\Vandrel\\CurrentVersion";
inline constexpr const char* kCommonKey = "Software\\Ulmora\\Vandrel\\CurrentVersion\\Common";
inline constexpr const char* kApplicationParametersKey =
    "Software\\Ulmora\\Vandrel\\CurrentVersion\\Common\\Applications";

// ---- Environment. ----
// Names the user of the store's records; else USER, else "unknown".
inline constexpr const char* kUserVariable = "USERNAME";

struct InstallOptions {
  std::string home = kDefaultProductHome;  // Windows path
  // Host path of a built help launcher to install as doc\help_start.topic.bat; empty: a
  // placeholder script.
  std::string help_launcher;
};

// An installation in the current machine root (win::machine_root()).
class Installation {
 public:
  // Makes the folders, files and registry keys; an existing installation is kept (its store and
  // views stay as they are) and its files and keys are brought up to date.
  static Result<Installation> create(const InstallOptions& options = {});
  // The installation that the registry names (ProductHome).
  static Result<Installation> open();

  const std::string& home() const { return home_; }
  // Windows paths of the places above.
  std::string path(const char* below_home) const { return home_ + "\\" + below_home; }
  std::string store_folder() const { return path(kStoreFolder); }

 private:
  explicit Installation(std::string home) : home_(std::move(home)) {}
  std::string home_;
};

// The product home from the registry; empty when it is not installed.
std::string installed_product_home();

}  // namespace vdstore
