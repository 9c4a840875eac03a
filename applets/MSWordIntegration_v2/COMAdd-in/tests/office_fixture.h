// An installation with a repository "src" holding documents for each host, a dynamic view "dev"
// and a snapshot view; the automation component and the add-in registered by their own
// DllRegisterServer; Word's template vandrel.dot in its template folder; a scripted user.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "com/com.h"
#include "office/host.h"
#include "testsupport/machine_root.h"
#include "testsupport/scripted_user.h"
#include "vdstore/installation.h"
#include "vdstore/store.h"
#include "win/machine.h"
#include "win/winfile.h"
#include "win/winmodule.h"
#include "win/winreg.h"

namespace office_test {

using office::App;

inline constexpr const char* kSwitchKey = "Software\\Ulmora\\Vandrel\\CurrentVersion";
inline constexpr const char* kWordKey = "Software\\Ulmora\\Vandrel\\CurrentVersion\\Word";
inline constexpr const char* kSnapRoot = "C:\\snap\\dev_sv";

// A checked-in element per host, a view-private file and a file outside every view.
inline std::string element(App app) {
  switch (app) {
    case App::Word: return "M:\\dev\\src\\docs\\report.doc";
    case App::Excel: return "M:\\dev\\src\\docs\\sheet.xls";
    case App::PowerPoint: return "M:\\dev\\src\\docs\\slides.ppt";
  }
  return {};
}
inline std::string private_file(App app) {
  switch (app) {
    case App::Word: return "M:\\dev\\src\\docs\\notes.doc";
    case App::Excel: return "M:\\dev\\src\\docs\\notes.xls";
    case App::PowerPoint: return "M:\\dev\\src\\docs\\notes.ppt";
  }
  return {};
}
inline const char* host_name(App app) { return office::app_key_name(app); }

inline void set_dword(const std::string& key, const char* name, DWORD value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
  RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(k);
}
inline std::optional<DWORD> get_dword(HKEY root, const std::string& key, const char* name) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return std::nullopt;
  DWORD value = 0, type = 0, size = 4;
  LSTATUS rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
  return value;
}
inline std::string get_string(HKEY root, const std::string& key, const char* name = "") {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<missing>";
  char buf[1024] = {};
  DWORD size = sizeof buf - 1, type = 0;
  LSTATUS rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS ? std::string(buf) : "<missing>";
}

inline void write_file(const std::string& windows_path, const std::string& content) {
  testsupport::write_host_file(win::to_host_path(windows_path), content);
}

class OfficeTest : public ::testing::Test {
 protected:
  static std::string lib(const char* name) { return win::to_windows_path(testsupport::build_lib_dir() + "/" + name); }

  void SetUp() override {
    auto inst = vdstore::Installation::create();
    ASSERT_TRUE(inst.ok()) << inst.message();
    auto s = vdstore::Store::open(inst->home());
    ASSERT_TRUE(s.ok()) << s.message();
    store.emplace(*s);
    ASSERT_TRUE(store->make_vob("src").ok());
    ASSERT_TRUE(store->make_view("dev").ok());
    vdstore::Status added = store->add_files(
        "src", {{"docs\\report.doc", "report v1\n"}, {"docs\\sheet.xls", "sheet v1\n"}, {"docs\\slides.ppt", "slides v1\n"}},
        "first");
    ASSERT_TRUE(added.ok()) << added.message();
    vdstore::MakeViewOptions snap;
    snap.kind = vdstore::ViewKind::Snapshot;
    snap.root = kSnapRoot;
    ASSERT_TRUE(store->make_view("dev_sv", snap).ok());
    ASSERT_TRUE(store->update(kSnapRoot).ok());
    for (App a : {App::Word, App::Excel, App::PowerPoint}) write_file(private_file(a), "private\n");
    write_file(std::string(office::kWordTemplateFolder) + "\\vandrel.dot", "");

    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    initialized_ = true;
    for (const char* name : {"libvdautomation.so", "libvdmsoaddin.so"}) {
      HMODULE m = LoadLibraryA(lib(name).c_str());
      ASSERT_NE(m, nullptr) << "cannot load " << name;
      auto reg = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(m, "DllRegisterServer")));
      ASSERT_NE(reg, nullptr);
      ASSERT_EQ(reg(), S_OK) << name;
      modules_.push_back(m);
    }
    win::clear_recorded_calls();
  }

  void TearDown() override {
    if (host) host->quit();
    host.reset();
    if (initialized_) CoUninitialize();
  }

  // Starts the host as Office does; the add-in is loaded from its registry entry.
  office::Host& start(App app) {
    host = std::make_unique<office::Host>(app);
    host->start();
    return *host;
  }

  office::Application& application() { return host->application(); }
  std::string bar_name() const { return host->app() == App::Excel ? "Worksheet Menu Bar" : "Menu Bar"; }
  // The add-in's popup on the host's menu bar; null when there is none.
  office::Control* popup() {
    office::CommandBar* bar = application().bar(bar_name());
    return bar ? bar->find_tag("Vandrel Menu", false) : nullptr;
  }
  int popups() {
    int n = 0;
    for (auto& c : application().bar(bar_name())->controls()) n += c->tag == "Vandrel Menu";
    return n;
  }
  office::Control* button(int i) {
    office::Control* p = popup();
    if (!p || static_cast<size_t>(i) >= p->sub_bar()->controls().size()) return nullptr;
    return p->sub_bar()->controls()[static_cast<size_t>(i)].get();
  }
  // "+" enabled, "-" disabled, for buttons 0 to 14.
  std::string states() {
    std::string s;
    for (int i = 0; i < 15; ++i) s += button(i) && button(i)->enabled ? '+' : '-';
    return s;
  }
  std::string caption() {
    office::Document* d = application().active();
    return d ? d->window().caption() : "<no window>";
  }
  std::vector<std::string> addin_errors() { return host ? host->addin_errors() : std::vector<std::string>{}; }

  std::optional<vdstore::Store> store;
  std::unique_ptr<office::Host> host;
  testsupport::ScriptedUserScope user;

 private:
  std::vector<HMODULE> modules_;
  bool initialized_ = false;
};

// The read-only warning as the scripted user sees it, answered with OK (and the box ticked).
inline ui::Expectation read_only_warning(bool tick = false) {
  ui::Expectation e;
  e.kind = ui::PromptKind::Form;
  e.text = "This file is checked-in under version control and has read-only attributes.";
  if (tick) e.steps.push_back(ui::Step::set_check(102, 1));
  e.steps.push_back(ui::Step::press(1));
  return e;
}

}  // namespace office_test
