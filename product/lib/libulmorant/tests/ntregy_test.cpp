#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "nt/nt.h"
#include "nt/ntregy.h"
#include "testsupport/machine_root.h"
#include "vdstore/installation.h"
#include "win/machine.h"
#include "win/winfile.h"
#include "win/winmodule.h"
#include "win/winreg.h"

namespace {

bool key_exists(HKEY root, const std::string& path) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

TEST(AppParams, NumberAndTextRoundTripAndAbsentFails) {
  const DWORD three = 3;
  ASSERT_EQ(ntregy_set_app_param("SCC", "DebugTrace", NTREGY_PARAM_NUMBER, &three, 0), 0u);
  ASSERT_EQ(ntregy_set_app_param("SCC", "GetEnabled", NTREGY_PARAM_TEXT, "0", 0), 0u);

  DWORD number = 0;
  DWORD type = 0;
  EXPECT_EQ(ntregy_get_app_param("SCC", "DebugTrace", sizeof number, &number, &type), 0u);
  EXPECT_EQ(number, 3u);
  EXPECT_EQ(type, static_cast<DWORD>(NTREGY_PARAM_NUMBER));
  char text[10];
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(ntregy_get_app_param("SCC", "GetEnabled", sizeof text, text, nullptr), 0u);
  EXPECT_STREQ(text, "0");

  EXPECT_NE(ntregy_get_app_param("SCC", "PopulateList", sizeof text, text, nullptr), 0u) << "absent value";
  EXPECT_NE(ntregy_get_app_param("Other", "DebugTrace", sizeof number, &number, nullptr), 0u)
      << "parameters are per application";
  EXPECT_TRUE(key_exists(HKEY_CURRENT_USER, std::string(vdstore::kApplicationParametersKey) + "\\SCC"));
}

TEST(AppParams, TextThatDoesNotFitIsNotTruncated) {
  ASSERT_EQ(ntregy_set_app_param("SCC", "Long", NTREGY_PARAM_TEXT, "0123456789", 0), 0u);
  char text[10] = "keep";
  EXPECT_EQ(ntregy_get_app_param("SCC", "Long", sizeof text, text, nullptr), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_STREQ(text, "keep");
  const DWORD one = 1;
  EXPECT_EQ(ntregy_set_app_param("SCC", "Bad", 7, &one, 0), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CommonKey, IsTheProductsPerUserKey) {
  EXPECT_STREQ(ntregy_get_common_key(), vdstore::kCommonKey);
}

TEST(Values, CreateReadDeleteAndDeleteKeyWithEverythingInIt) {
  const std::string key = std::string(ntregy_get_common_key()) + "\\SCC\\CHECKEDOUT_FILES";
  HKEY h = nullptr;
  const char name[] = "C:\\Proj\\a.c";
  ASSERT_EQ(ntregy_create_value(HKEY_CURRENT_USER, key.c_str(), "filename0", name, sizeof name, REG_SZ, &h), 0u);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ntregy_close_key(h), 0u);
  const DWORD status = 7;
  ASSERT_EQ(ntregy_create_value(HKEY_CURRENT_USER, (key + "\\Sub").c_str(), "co_status0", &status, 4, REG_DWORD, &h),
            0u);
  ntregy_close_key(h);

  char text[260];
  ASSERT_EQ(ntregy_get_value(HKEY_CURRENT_USER, key.c_str(), "filename0", text, sizeof text, &h), 0u);
  EXPECT_STREQ(text, name);
  ASSERT_NE(h, nullptr) << "a successful read hands out the key";
  ntregy_close_key(h);
  EXPECT_NE(ntregy_get_value(HKEY_CURRENT_USER, key.c_str(), "missing", text, sizeof text, &h), 0u);
  EXPECT_EQ(h, nullptr) << "a failed read leaves nothing open";

  EXPECT_EQ(ntregy_del_value(HKEY_CURRENT_USER, key.c_str(), "filename0"), 0u);
  EXPECT_NE(ntregy_get_value(HKEY_CURRENT_USER, key.c_str(), "filename0", text, sizeof text, &h), 0u);

  EXPECT_EQ(ntregy_del_key(HKEY_CURRENT_USER, key.c_str()), 0u);
  EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, key)) << "the key and its subkeys are gone";
  EXPECT_TRUE(key_exists(HKEY_CURRENT_USER, std::string(ntregy_get_common_key()) + "\\SCC"));
  EXPECT_EQ(ntregy_del_key(HKEY_CURRENT_USER, key.c_str()), 0u) << "a missing key counts as deleted";
  EXPECT_NE(ntregy_del_key(HKEY_CURRENT_USER, ""), 0u) << "never the whole root";
}

// An installation as far as the Windows layer sees it: ProductHome and the home folder.
class Installed : public testing::Test {
 protected:
  const std::string home = "C:\\Ulmora\\Vandrel";
  void SetUp() override {
    HKEY h = nullptr;
    ASSERT_EQ(ntregy_create_value(HKEY_LOCAL_MACHINE, vdstore::kProductKey, vdstore::kProductHomeValue,
                                  home.c_str(), static_cast<DWORD>(home.size() + 1), REG_SZ, &h),
              0u);
    ntregy_close_key(h);
    for (const char* d : {"C:\\Ulmora", "C:\\Ulmora\\Vandrel", "C:\\Ulmora\\Vandrel\\bin",
                          "C:\\Ulmora\\Vandrel\\bin\\res"})
      ASSERT_TRUE(CreateDirectoryA(d, nullptr)) << d;
  }
};

TEST(InstallFolder, FailsWithoutInstallation) {
  char buf[260];
  EXPECT_NE(ntregy_get_param(NTREGY_INSTALL_DIR, sizeof buf, buf, 0), 0u);
  EXPECT_EQ(nt_load_resource_dll(GetModuleHandleA(nullptr), 0), nullptr);
  char name[1024];
  EXPECT_EQ(nt_find_vb_resource_app_name("vdmsoaddin", name), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Installed, InstallFolderIsProductHome) {
  char buf[260];
  ASSERT_EQ(ntregy_get_param(NTREGY_INSTALL_DIR, sizeof buf, buf, 0), 0u);
  EXPECT_EQ(buf, home);
  char small[8] = "keep";
  EXPECT_NE(ntregy_get_param(NTREGY_INSTALL_DIR, sizeof small, small, 0), 0u);
  EXPECT_STREQ(small, "keep");
  EXPECT_NE(ntregy_get_param(7, sizeof buf, buf, 0), 0u);
}

TEST_F(Installed, ResourceComponentIsModuleItselfUnlessNamed) {
  char name[1024];
  ASSERT_EQ(nt_find_vb_resource_app_name("vdmsoaddin", name), 0u);
  EXPECT_STREQ(name, "vdmsoaddin");

  const std::string key = std::string(vdstore::kProductKey) + "\\" + kNtVbResourcesSubkey;
  HKEY h = nullptr;
  ASSERT_EQ(ntregy_create_value(HKEY_LOCAL_MACHINE, key.c_str(), "vdvsaddin", "vdres", 6, REG_SZ, &h), 0u);
  ntregy_close_key(h);
  ASSERT_EQ(nt_find_vb_resource_app_name("vdvsaddin", name), 0u);
  EXPECT_STREQ(name, "vdres");

  const std::string too_long(1024, 'm');
  EXPECT_EQ(nt_find_vb_resource_app_name(too_long.c_str(), name), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(nt_find_vb_resource_app_name("", name), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Installed, ResourceLibraryLoadedOnlyWhenInstalled) {
  HMODULE self = GetModuleHandleA(nullptr);
  EXPECT_EQ(nt_load_resource_dll(self, 0), nullptr) << "no resource library installed";

  char file[1024];
  ASSERT_GT(GetModuleFileNameA(self, file, sizeof file), 0u);
  std::string base = file;
  base = base.substr(base.find_last_of("\\/") + 1);
  base = base.substr(0, base.find('.'));
  const std::string res_dir = win::to_host_path("C:\\Ulmora\\Vandrel\\bin\\res");
  std::filesystem::copy_file(testsupport::build_lib_dir() + "/libulmorant.so", res_dir + "/" + base + "res.so");

  HMODULE res = nt_load_resource_dll(self, 0);
  ASSERT_NE(res, nullptr) << "resource library " << base << "res.so";
  EXPECT_TRUE(FreeLibrary(res));
}

TEST(FileAccess, ExistsAndWritable) {
  ASSERT_TRUE(win::write_file("C:\\a.sln", "x"));
  EXPECT_EQ(unix_nt_access("C:\\a.sln", 0), 0);
  EXPECT_EQ(unix_nt_access("c:\\A.SLN", 2), 0);
  EXPECT_EQ(unix_nt_access("C:\\a.vdscc", 0), -1);
  ASSERT_TRUE(SetFileAttributesA("C:\\a.sln", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(unix_nt_access("C:\\a.sln", 2), -1);
  EXPECT_EQ(unix_nt_access("C:\\a.sln", 4), 0);
}

}  // namespace
