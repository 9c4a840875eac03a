#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "testsupport/scripted_user.h"

namespace {

class FolderBrowserTest : public ::testing::Test {
 protected:
  testsupport::ScriptedUserScope user;
  char display[MAX_PATH] = "untouched";
  BROWSEINFOA bi{};
  LPMALLOC malloc_ = nullptr;
  void SetUp() override {
    ASSERT_EQ(SHGetMalloc(&malloc_), S_OK);
    bi.pszDisplayName = display;
    bi.lpszTitle = "Select View Folder";
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_RETURNFSANCESTORS;
  }
  void TearDown() override {
    malloc_->Release();
    user.expect_done();
  }
};

TEST_F(FolderBrowserTest, AChosenFolderGivesItsPathAndName) {
  ui::Expectation e;
  e.kind = ui::PromptKind::FolderBrowser;
  e.text = "Select View Folder";
  e.answer.ok = true;
  e.answer.path = "M:\\view\\vob\\proj";
  e.inspect = [](const ui::Prompt& p) { EXPECT_EQ(p.style, 13u) << "the flags reach the prompt as they were given"; };
  user->expect(e);
  LPITEMIDLIST pidl = SHBrowseForFolderA(&bi);
  ASSERT_NE(pidl, nullptr);
  EXPECT_STREQ(display, "proj");
  char path[MAX_PATH];
  EXPECT_TRUE(SHGetPathFromIDListA(pidl, path));
  EXPECT_STREQ(path, "M:\\view\\vob\\proj");
  malloc_->Free(pidl);
}

TEST_F(FolderBrowserTest, CancelGivesNoItem) {
  user->expect_folder("");
  EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
  EXPECT_STREQ(display, "");
}

TEST_F(FolderBrowserTest, APathLongerThanTheBufferIsRefusedNotCut) {
  std::string deep = "C:\\" + std::string(200, 'a') + "\\" + std::string(100, 'b');
  user->expect_folder(deep);
  LPITEMIDLIST pidl = SHBrowseForFolderA(&bi);
  ASSERT_NE(pidl, nullptr) << "the folder's own name fits";
  EXPECT_EQ(std::string(display), std::string(100, 'b'));
  char path[MAX_PATH] = "previous";
  EXPECT_FALSE(SHGetPathFromIDListA(pidl, path));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_STREQ(path, "");
  malloc_->Free(pidl);
}

TEST_F(FolderBrowserTest, ANameLongerThanTheDisplayBufferGivesNoItem) {
  user->expect_folder("C:\\" + std::string(MAX_PATH, 'n'));
  EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
  EXPECT_STREQ(display, "");
}

}  // namespace
