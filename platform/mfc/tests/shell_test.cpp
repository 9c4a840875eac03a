#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "testsupport/scripted_user.h"
#include "win/winfile.h"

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

namespace {

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST_F(FolderBrowserTest, TheDesktopParsesAnExistingFolderIntoTheBrowsersRoot) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Work", nullptr));
  ASSERT_TRUE(CreateDirectoryA("C:\\Work\\Shop", nullptr));
  ASSERT_TRUE(win::write_file("C:\\Work\\a.txt", "text"));
  LPSHELLFOLDER desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  struct Case {
    const char* path;
    bool parsed;
  };
  const Case cases[] = {{"C:\\Work\\Shop\\", true}, {"C:\\Work\\Shop", true}, {"C:\\Work\\a.txt", false},
                        {"C:\\Work\\Missing\\", false}, {"", false}};
  for (const Case& c : cases) {
    std::u16string wide = Wide(c.path);
    LPITEMIDLIST pidl = reinterpret_cast<LPITEMIDLIST>(&wide);
    ULONG eaten = 0;
    const HRESULT hr = desktop->ParseDisplayName(nullptr, nullptr, wide.data(), &eaten, &pidl, nullptr);
    EXPECT_EQ(hr == S_OK, c.parsed) << c.path;
    if (!c.parsed) {
      EXPECT_EQ(pidl, nullptr) << c.path;
      continue;
    }
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListA(pidl, path));
    EXPECT_STREQ(path, "C:\\Work\\Shop") << c.path;
    // As the browser's root, the folder is where the user starts.
    ui::Expectation e;
    e.kind = ui::PromptKind::FolderBrowser;
    e.answer.ok = false;
    e.inspect = [](const ui::Prompt& p) { EXPECT_EQ(p.initial, "C:\\Work\\Shop"); };
    user->expect(e);
    bi.pidlRoot = pidl;
    EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
    malloc_->Free(pidl);
  }
  desktop->Release();
}

}  // namespace
