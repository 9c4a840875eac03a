// The system's file-system object, activated by its ProgID on a machine whose registry never named it.
#include <gtest/gtest.h>

#include <string>

#include "com/com.h"
#include "com/scripting.h"
#include "testsupport/winfiles.h"
#include "win/machine.h"
#include "windows.h"

namespace {

class FileSystemObjectTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(init_.result()));
    CreateDirectoryA("C:\\fso", nullptr);
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\fso"));
    fso_ = com::Dispatch::create(kFileSystemObjectProgID);
  }
  static void write(const std::string& path, const std::string& text) { ASSERT_TRUE(win::write_file(path.c_str(), text)); }
  // The error number a call raised, or S_OK.
  template <class F>
  static HRESULT error_of(F&& call) {
    try {
      call();
      return S_OK;
    } catch (const com::Error& e) {
      return e.number();
    }
  }

  com::ScopedInit init_;
  com::Dispatch fso_;
};

TEST_F(FileSystemObjectTest, ProgIdAndClsidNameEachOtherWithoutRegistration) {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"scripting.filesystemobject", &clsid), S_OK) << "ProgIDs match without regard to case";
  EXPECT_EQ(clsid, CLSID_FileSystemObject);
  LPOLESTR progid = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_FileSystemObject, &progid), S_OK);
  EXPECT_EQ(win::utf16_to_utf8(progid), kFileSystemObjectProgID);
  CoTaskMemFree(progid);
  EXPECT_EQ(CLSIDFromProgID(u"Scripting.NoSuchObject", &clsid), CO_E_CLASSSTRING);
}

TEST_F(FileSystemObjectTest, AbsolutePathNamesFollowTheCurrentFolder) {
  struct Case {
    const char* given;
    const char* expected;
  } cases[] = {
      {"", "C:\\fso"},           {"a.pol", "C:\\fso\\a.pol"}, {"..\\x\\.\\y.pbl", "C:\\x\\y.pbl"},
      {"C:\\dir\\", "C:\\dir"},  {"C:\\", "C:\\"},            {"C:/a/b", "C:\\a\\b"},
  };
  for (const Case& c : cases) EXPECT_EQ(fso_.call("GetAbsolutePathName", {c.given}).to_string(), c.expected) << c.given;
}

TEST_F(FileSystemObjectTest, FileExistsOnlyForFiles) {
  write("C:\\fso\\lib.pol", "x");
  EXPECT_TRUE(fso_.call("FileExists", {"C:\\fso\\LIB.POL"}).to_bool());
  EXPECT_TRUE(fso_.call("FileExists", {"lib.pol"}).to_bool()) << "relative to the current folder";
  EXPECT_FALSE(fso_.call("FileExists", {"C:\\fso"}).to_bool()) << "a folder is no file";
  EXPECT_FALSE(fso_.call("FileExists", {"C:\\fso\\missing.pol"}).to_bool());
  EXPECT_FALSE(fso_.call("FileExists", {"C:\\fso\\*.pol"}).to_bool());
  EXPECT_FALSE(fso_.call("FileExists", {""}).to_bool());
}

TEST_F(FileSystemObjectTest, DeleteFileRefusesReadOnlyFilesUnlessForced) {
  write("C:\\fso\\ro.pbl", "library");
  ASSERT_TRUE(SetFileAttributesA("C:\\fso\\ro.pbl", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(error_of([&] { fso_.call("DeleteFile", {"C:\\fso\\ro.pbl"}); }), CTL_E_PERMISSIONDENIED);
  EXPECT_EQ(error_of([&] { fso_.call("DeleteFile", {"C:\\fso\\ro.pbl", false}); }), CTL_E_PERMISSIONDENIED);
  EXPECT_EQ(testsupport::read_windows_file("C:\\fso\\ro.pbl"), "library") << "a refused delete keeps the file";
  EXPECT_EQ(error_of([&] { fso_.call("DeleteFile", {"C:\\fso\\ro.pbl", true}); }), S_OK);
  EXPECT_FALSE(testsupport::windows_path_exists("C:\\fso\\ro.pbl"));

  write("C:\\fso\\rw.pbl", "library");
  EXPECT_EQ(error_of([&] { fso_.call("DeleteFile", {"rw.pbl"}); }), S_OK);
  EXPECT_FALSE(testsupport::windows_path_exists("C:\\fso\\rw.pbl"));
}

TEST_F(FileSystemObjectTest, DeleteFileReportsWhatItCannotDelete) {
  write("C:\\fso\\keep.pbl", "library");
  struct Case {
    const char* spec;
    HRESULT number;
  } cases[] = {
      {"C:\\fso\\missing.pbl", CTL_E_FILENOTFOUND},
      {"C:\\fso", CTL_E_FILENOTFOUND},
      {"C:\\fso\\*.pbl", CTL_E_ILLEGALFUNCTIONCALL},
      {"", CTL_E_ILLEGALFUNCTIONCALL},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of([&] { fso_.call("DeleteFile", {c.spec}); }), c.number) << c.spec;
  EXPECT_TRUE(testsupport::windows_path_exists("C:\\fso\\keep.pbl")) << "no pattern is matched";
  try {
    fso_.call("DeleteFile", {"C:\\fso\\missing.pbl"});
  } catch (const com::Error& e) {
    EXPECT_EQ(e.description(), "File not found");
    EXPECT_EQ(e.source(), kFileSystemObjectProgID);
  }
}

}  // namespace
