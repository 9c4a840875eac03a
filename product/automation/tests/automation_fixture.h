// An installation with a repository "src" (dir\a.c, dir\b.c), a dynamic view "dev" and a loaded
// snapshot view "dev_sv" in C:\snap\dev_sv, and the component registered by its own
// DllRegisterServer, loaded as a host loads it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "com/com.h"
#include "testsupport/machine_root.h"
#include "testsupport/programs.h"
#include "vdautomation/automation.h"
#include "vdstore/installation.h"
#include "vdstore/store.h"
#include "win/machine.h"
#include "win/winfile.h"
#include "win/winmodule.h"
#include "win/winreg.h"

namespace automation_test {

inline const char* kDevFile = "M:\\dev\\src\\dir\\a.c";
inline const char* kDevOther = "M:\\dev\\src\\dir\\b.c";
inline const char* kSnapRoot = "C:\\snap\\dev_sv";
inline const char* kSnapFile = "C:\\snap\\dev_sv\\src\\dir\\a.c";

// Runs a program of the build with the test's machine root; its exit code, or -1.
inline int run_program(const std::string& name, const std::vector<std::string>& args) {
  return testsupport::run_build_program(name, args).code;
}

inline bool program_built(const std::string& name) { return testsupport::build_program_exists(name); }

// A string value under HKEY_CLASSES_ROOT; "<missing>" when the key or value is not there.
inline std::string classes_value(const std::string& subkey, const char* name = "") {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
  char buf[1024] = {};
  DWORD size = sizeof buf - 1, type = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(buf) : "<missing>";
}

// Whether the object answers QueryInterface for the identifier.
inline bool offers(IUnknown* object, const IID& iid) {
  void* p = nullptr;
  if (!object || object->QueryInterface(iid, &p) != S_OK || !p) return false;
  static_cast<IUnknown*>(p)->Release();
  return true;
}

inline bool read_only(const std::string& path) {
  DWORD attrs = GetFileAttributesA(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY);
}

// The raised error of a late-bound call, or a failure when the call succeeded.
template <class F>
std::optional<com::Error> raised(F&& call) {
  try {
    call();
  } catch (const com::Error& e) {
    return e;
  }
  return std::nullopt;
}

class AutomationTest : public ::testing::Test {
 protected:
  static std::string library_path() {
    return win::to_windows_path(testsupport::build_lib_dir() + "/libvdautomation.so");
  }

  void SetUp() override {
    auto inst = vdstore::Installation::create();
    ASSERT_TRUE(inst.ok()) << inst.message();
    auto s = vdstore::Store::open(inst->home());
    ASSERT_TRUE(s.ok()) << s.message();
    store.emplace(*s);
    ASSERT_TRUE(store->make_vob("src").ok());
    ASSERT_TRUE(store->make_view("dev").ok());
    vdstore::Status added = store->add_files("src", {{"dir\\a.c", "alpha\n"}, {"dir\\b.c", "beta\n"}}, "first");
    ASSERT_TRUE(added.ok()) << added.message();
    vdstore::MakeViewOptions snap;
    snap.kind = vdstore::ViewKind::Snapshot;
    snap.root = kSnapRoot;
    ASSERT_TRUE(store->make_view("dev_sv", snap).ok());
    auto updated = store->update(kSnapRoot);
    ASSERT_TRUE(updated.ok()) << updated.message();

    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    initialized_ = true;
    module_ = LoadLibraryA(library_path().c_str());
    ASSERT_NE(module_, nullptr) << "cannot load " << library_path() << ", error " << GetLastError();
    ASSERT_EQ(export_call("DllRegisterServer"), S_OK);
  }

  void TearDown() override {
    if (module_) {
      EXPECT_EQ(export_call("DllCanUnloadNow"), S_OK)
          << "objects of the component still alive: a reference count does not balance";
      FreeLibrary(module_);
    }
    if (initialized_) CoUninitialize();
  }

  HRESULT export_call(const char* name) {
    FARPROC proc = GetProcAddress(module_, name);
    if (!proc) return E_FAIL;
    return reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(proc))();
  }

  static com::Dispatch application() { return com::Dispatch::create(vdautomation::CLSID_Application); }

  std::optional<vdstore::Store> store;
  HMODULE module_ = nullptr;
  bool initialized_ = false;
};

}  // namespace automation_test
