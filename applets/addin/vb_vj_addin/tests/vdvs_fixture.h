// An installation with a repository "src" holding a Basic form and Java sources, a dynamic view
// "dev"; the automation component and the add-in registered by their own DllRegisterServer; the
// Basic IDE's add-in entry written as the Add-In Manager does; a scripted user.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "com/com.h"
#include "testsupport/machine_root.h"
#include "testsupport/scripted_user.h"
#include "tooljournal/journal.h"
#include "ui/winui.h"
#include "vbide/ide.h"
#include "vdstore/installation.h"
#include "vdstore/store.h"
#include "win/machine.h"
#include "win/winfile.h"
#include "win/winmodule.h"
#include "win/winreg.h"

namespace vdvs_test {

inline constexpr const char* kProgId = "vdvsaddin.Connect";
inline constexpr const char* kElementFile = "M:\\dev\\src\\app\\Form1.frm";
inline constexpr const char* kPrivateFile = "M:\\dev\\src\\app\\notes.txt";
inline constexpr const char* kJavaFile = "M:\\dev\\src\\java\\A.java";
inline constexpr const char* kJavaFile2 = "M:\\dev\\src\\java\\B.java";
inline constexpr const char* kOtherFile = "M:\\dev\\src\\app\\main.c";

inline void set_hklm_dword(const std::string& key, const char* name, DWORD value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
  RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(k);
}

// The add-in's error box, exactly: its text, its title and its stop icon.
inline ui::Expectation error_box(int number, const std::string& description, const std::string& procedure,
                                 const std::string& source) {
  ui::Expectation e;
  e.kind = ui::PromptKind::MessageBox;
  const std::string text = "Error #" + std::to_string(number) + " -- " + description + "\r\nin " + procedure + ".";
  e.text = text;
  e.answer.button = IDOK;
  e.inspect = [text, source](const ui::Prompt& p) {
    EXPECT_EQ(p.text, text);
    EXPECT_EQ(p.caption, "Error in " + source);
    EXPECT_EQ(p.style, MB_ICONSTOP | MB_OK);
  };
  return e;
}

class VdvsTest : public ::testing::Test {
 protected:
  static std::string lib(const char* name) { return win::to_windows_path(testsupport::build_lib_dir() + "/" + name); }

  void SetUp() override {
    // The product's tools are found through the search path; the help launcher is the built one.
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (testsupport::build_bin_dir() + (path ? std::string(":") + path : std::string())).c_str(), 1);
    vdstore::InstallOptions options;
    options.help_launcher = testsupport::build_bin_dir() + "/vandhelp";
    auto inst = vdstore::Installation::create(options);
    ASSERT_TRUE(inst.ok()) << inst.message();
    home = inst->home();
    auto s = vdstore::Store::open(inst->home());
    ASSERT_TRUE(s.ok()) << s.message();
    store.emplace(*s);
    ASSERT_TRUE(store->make_vob("src").ok());
    ASSERT_TRUE(store->make_view("dev").ok());
    vdstore::Status added = store->add_files(
        "src", {{"app\\Form1.frm", "form\n"}, {"app\\main.c", "int main;\n"}, {"java\\A.java", "class A {}\n"},
                {"java\\B.java", "class B {}\n"}},
        "first");
    ASSERT_TRUE(added.ok()) << added.message();
    testsupport::write_host_file(win::to_host_path(kPrivateFile), "private\n");

    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    initialized_ = true;
    for (const char* name : {"libvdautomation.so", "libvdvsaddin.so"}) {
      HMODULE m = LoadLibraryA(lib(name).c_str());
      ASSERT_NE(m, nullptr) << "cannot load " << name;
      auto reg = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(m, "DllRegisterServer")));
      ASSERT_NE(reg, nullptr);
      ASSERT_EQ(reg(), S_OK) << name;
    }
    HKEY k = nullptr;
    const std::string key = std::string(vbide::kVbeAddinsKey) + "\\" + kProgId;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
    DWORD one = 1;
    RegSetValueExA(k, "LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegCloseKey(k);
    win::clear_recorded_calls();
  }

  void TearDown() override {
    if (ide) ide->quit();
    ide.reset();
    if (initialized_) CoUninitialize();
  }

  // The environment with a Java project, a C project and an open solution.
  vbide::Ide& start(vbide::Kind kind) {
    ide = std::make_unique<vbide::Ide>(kind);
    if (kind == vbide::Kind::DTE) {
      ide->solution = "M:\\dev\\src\\java\\java.sln";
      ide->add_project({"J", vbide::kJavaProjectKind, {}});
      ide->add_item("J", kJavaFile);
      ide->add_item("J", kJavaFile2);
      ide->add_project({"C", "{8BC9CEB8-8B4A-11D0-8D11-00A0C91BC942}", {}});
      ide->add_item("C", kOtherFile);
    }
    ide->start();
    return *ide;
  }

  vbide::CommandBar* toolbar() { return ide->bar("Vandrel Tools"); }
  vbide::Control* popup() {
    vbide::CommandBar* tools = ide->bar("Tools");
    vbide::Control* found = nullptr;
    for (auto& c : tools->controls())
      if (c->caption == "Vandrel &Tools") found = c.get();
    return found;
  }
  int popups() {
    int n = 0;
    for (auto& c : ide->bar("Tools")->controls()) n += c->caption == "Vandrel &Tools";
    return n;
  }
  // The captions of the toolbar's buttons and the popup's items, checked to be the same.
  std::vector<std::string> offered() {
    std::vector<std::string> buttons, items;
    if (vbide::CommandBar* bar = toolbar())
      for (auto& c : bar->controls()) buttons.push_back(c->caption);
    if (vbide::Control* p = popup())
      for (auto& c : p->sub_bar()->controls()) items.push_back(c->caption);
    EXPECT_EQ(buttons, items);
    return buttons;
  }
  std::vector<std::string> addin_errors() { return ide ? ide->addin_errors() : std::vector<std::string>{}; }

  // The lines CreateProcess recorded since the last look.
  std::vector<std::string> started() {
    std::vector<std::string> lines;
    for (const auto& c : win::recorded_calls())
      if (c.rfind("CreateProcess ", 0) == 0) lines.push_back(c);
    win::clear_recorded_calls();
    return lines;
  }
  // Waits (a few seconds at most) until the tool journal holds n entries.
  std::vector<tooljournal::JournalEntry> journal(size_t n) {
    std::vector<tooljournal::JournalEntry> entries;
    for (int i = 0; i < 200; ++i) {
      entries = tooljournal::read_journal(home);
      if (entries.size() >= n) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return entries;
  }

  std::string home;
  std::optional<vdstore::Store> store;
  std::unique_ptr<vbide::Ide> ide;
  testsupport::ScriptedUserScope user;

 private:
  bool initialized_ = false;
};

inline const std::vector<std::string> kAllCaptions = {
    "Version &Tree",    "&Project Checkouts", "&Create View", "&Edit View Properties", "Up&date View",
    "Setup Pr&ivate Branch", "Finish Priv&ate Branch", "De&liver Stream", "Re&base Stream", "Start &View",
    "&Stop View",       "&Mount VOB",         "&Unmount VOB", "Mer&ge Manager",        "Vandrel &Help"};

}  // namespace vdvs_test
