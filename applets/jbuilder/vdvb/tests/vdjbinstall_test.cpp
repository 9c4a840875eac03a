// vdjbinstall: the configurator's command line from the registry's installations, the choice of
// the launcher, and the process it starts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "Form1.h"
#include "testsupport/machine_root.h"
#include "testsupport/programs.h"
#include "win/machine.h"
#include "windows.h"

namespace {

const char kJar[] = " -jar \"C:\\P\\bin\\vdjbconfig.jar\"  \"C:\\P\" ";

void SetString(const std::string& key, const char* name, const std::string& value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

void MakeKey(const std::string& key) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

void Installation(const std::string& name, const std::string& path) {
  SetString("Software\\Borland\\JBuilder\\" + name, "PathName", path);
}

void Launcher(const std::string& folder) {
  const std::string host = win::to_host_path(folder + "\\bin\\javaw.exe");
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::filesystem::copy_file(testsupport::build_bin_dir() + "/vdjb_test_javaw", host,
                             std::filesystem::copy_options::overwrite_existing);
}

class Vdjbinstall : public testing::Test {
 protected:
  void SetUp() override { SetString("Software\\Ulmora\\Vandrel\\CurrentVersion", "ProductHome", "C:\\P"); }
};

TEST_F(Vdjbinstall, WithoutJBuilderTheProductFolderGoesAloneToThePathsJavaw) {
  EXPECT_EQ(Form1::CommandLine(), std::string("javaw") + kJar);
  MakeKey("Software\\Borland\\JBuilder");
  EXPECT_EQ(Form1::CommandLine(), std::string("javaw") + kJar);
}

TEST_F(Vdjbinstall, EveryInstallationIsPassedAndTheLastOneWithALauncherChoosesIt) {
  Installation("JBuilder4", "C:\\JB4");
  Installation("JBuilder7", "C:\\JB7");
  Installation("JBuilder9", "C:\\JB9");
  Launcher("C:\\JB4\\jdk1.3");
  Launcher("C:\\JB7\\jdk1.5");
  Launcher("C:\\JB7\\jdk1.3");
  EXPECT_EQ(Form1::CommandLine(),
            "C:\\JB7\\jdk1.3\\bin\\javaw.exe" + std::string(kJar) + " \"C:\\JB4\"  \"C:\\JB7\"  \"C:\\JB9\" ")
      << "jdk1.3 before jdk1.5; JB9 has none and keeps JB7's";
}

TEST_F(Vdjbinstall, LaunchersAreProbedInTheirOrder) {
  Installation("JB", "C:\\JB");
  const char* expected[] = {"jdk1.3.1", "jdk1.4", "jdk1.5", "jdk1.3"};
  for (const char* jdk : expected) {
    Launcher(std::string("C:\\JB\\") + jdk);
    EXPECT_EQ(Form1::CommandLine(), "C:\\JB\\" + std::string(jdk) + "\\bin\\javaw.exe" + kJar + " \"C:\\JB\" ") << jdk;
  }
}

TEST_F(Vdjbinstall, InstallationKeysWithSubkeysAndMissingOrUnsafePaths) {
  SetString("Software\\Borland\\JBuilder\\A\\7.0", "PathName", "C:\\Program Files\\JBuilder");
  SetString("Software\\Borland\\JBuilder\\A\\7.0\\deeper", "PathName", "C:\\Nested");
  MakeKey("Software\\Borland\\JBuilder\\B");
  Installation("C", "");
  Installation("D", "C:\\With\"Quote");
  Installation("E", "C:\\Ctrl\nLine");
  Installation("F", "C:\\Trailing\\");
  Launcher("C:\\Program Files\\JBuilder\\jdk1.4");
  EXPECT_EQ(Form1::CommandLine(), "\"C:\\Program Files\\JBuilder\\jdk1.4\\bin\\javaw.exe\"" + std::string(kJar) +
                                      " \"C:\\Program Files\\JBuilder\"  \"C:\\Trailing\\\\\" ")
      << "the first subkey's PathName; none from B, C, D, E; a trailing backslash doubled before the quote";
}

TEST_F(Vdjbinstall, NoProductHomeOrAnUnsafeOneStartsNothing) {
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Ulmora\\Vandrel\\CurrentVersion", 0, KEY_ALL_ACCESS, &k),
            ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueA(k, "ProductHome"), ERROR_SUCCESS);
  RegCloseKey(k);
  Installation("JB", "C:\\JB");
  EXPECT_EQ(Form1::CommandLine(), "");
  for (const char* home : {"", "C:\\P\" -evil \"x", "C:\\P\r\n"}) {
    SetString("Software\\Ulmora\\Vandrel\\CurrentVersion", "ProductHome", home);
    EXPECT_EQ(Form1::CommandLine(), "") << home;
  }
  win::clear_recorded_calls();
  Form1::Form_Load();
  for (const std::string& call : win::recorded_calls()) EXPECT_EQ(call.rfind("CreateProcess", 0), std::string::npos) << call;
}

TEST_F(Vdjbinstall, TheProgramStartsTheConfiguratorAndDoesNotWait) {
  Installation("JB", "C:\\JB");
  Launcher("C:\\JB\\jdk1.3");
  const std::string out = testsupport::machine_root().scratch("javaw") + "/args";
  setenv("VDJB_TEST_OUT", out.c_str(), 1);
  testsupport::ProgramResult r = testsupport::run_build_program("vdjbinstall", {});
  EXPECT_EQ(r.code, 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(testsupport::read_host_file(out), "-jar\nC:\\P\\bin\\vdjbconfig.jar\nC:\\P\nC:\\JB\n");
}

}  // namespace
