#include <gtest/gtest.h>

#include <cstring>

#include "testsupport/scripted_user.h"
#include "ui/user.h"
#include "ui/winui.h"
#include "win/winfile.h"

using namespace ui;

namespace {

struct OpenFile {
  char file[64] = "";
  OPENFILENAMEA ofn{};
  explicit OpenFile(DWORD size = sizeof(file)) {
    ofn.lStructSize = sizeof(ofn);
    ofn.lpstrFile = file;
    ofn.nMaxFile = size;
    ofn.lpstrFilter = "Documents\0*.doc\0All files\0*.*\0";
  }
};

Expectation file_answer(PromptKind kind, const std::string& path) {
  Expectation e;
  e.kind = kind;
  e.answer.ok = !path.empty();
  e.answer.path = path;
  return e;
}

void make_file(const char* path) {
  CreateDirectoryA("C:\\docs", nullptr);
  ASSERT_TRUE(win::write_file(path, "text")) << path << ": " << GetLastError();
}

}  // namespace

TEST(FileDialog, ReturnsChosenPathWithOffsetsAndShowsFiltersAndTitle) {
  testsupport::ScriptedUserScope scope;
  Expectation e = file_answer(PromptKind::FileOpen, "C:\\docs\\report.doc");
  e.inspect = [](const Prompt& p) {
    EXPECT_EQ(p.caption, "Open");
    EXPECT_EQ(p.items, (std::vector<std::string>{"Documents", "*.doc", "All files", "*.*"}));
    EXPECT_EQ(p.initial, "start.doc");
  };
  scope->expect(e);
  OpenFile f;
  std::strcpy(f.file, "start.doc");
  ASSERT_TRUE(GetOpenFileNameA(&f.ofn)) << CommDlgExtendedError();
  EXPECT_STREQ(f.file, "C:\\docs\\report.doc");
  EXPECT_EQ(f.ofn.nFileOffset, 8);
  EXPECT_EQ(f.ofn.nFileExtension, 15);
  scope.expect_done();
}

TEST(FileDialog, RefusesAPathThatDoesNotFitTheBufferWithoutTouchingIt) {
  const std::string path = "C:\\docs\\report.doc";  // 18 characters and the zero
  struct Case {
    DWORD size;
    bool fits;
  };
  for (Case c : {Case{19, true}, Case{18, false}, Case{1, false}}) {
    testsupport::ScriptedUserScope scope;
    scope->expect(file_answer(PromptKind::FileOpen, path));
    OpenFile f(c.size);
    EXPECT_EQ(GetOpenFileNameA(&f.ofn), c.fits ? TRUE : FALSE) << "buffer of " << c.size;
    if (c.fits) {
      EXPECT_EQ(f.file, path);
    } else {
      EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
      EXPECT_STREQ(f.file, "") << "a path that does not fit must not be cut into the buffer";
    }
  }
}

TEST(FileDialog, CancelReturnsFalseWithNoError) {
  OpenFile f;  // the default user cancels
  EXPECT_FALSE(GetOpenFileNameA(&f.ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  f.ofn.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileNameA(&f.ofn));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST(FileDialog, FileMustExistComplainsAndAsksAgain) {
  make_file("C:\\docs\\a.txt");
  testsupport::ScriptedUserScope scope;
  scope->expect(file_answer(PromptKind::FileOpen, "C:\\docs\\missing.txt"))
      .expect_message("File not found.", IDOK)
      .expect(file_answer(PromptKind::FileOpen, "C:\\nowhere\\a.txt"))
      .expect_message("Path does not exist.", IDOK)
      .expect(file_answer(PromptKind::FileOpen, "c:\\docs\\a.txt"));
  OpenFile f;
  f.ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  ASSERT_TRUE(GetOpenFileNameA(&f.ofn));
  EXPECT_STREQ(f.file, "C:\\docs\\a.txt");
  scope.expect_done();
}

TEST(FileDialog, SaveAsksBeforeReplacingAnExistingFile) {
  make_file("C:\\docs\\a.txt");
  testsupport::ScriptedUserScope scope;
  scope->expect(file_answer(PromptKind::FileSave, "C:\\docs\\a.txt"))
      .expect_message("already exists", IDNO)
      .expect(file_answer(PromptKind::FileSave, "C:\\docs\\a.txt"))
      .expect_message("already exists", IDYES);
  OpenFile f;
  f.ofn.Flags = OFN_OVERWRITEPROMPT;
  f.ofn.lpstrTitle = "Save Report";
  ASSERT_TRUE(GetSaveFileNameA(&f.ofn));
  EXPECT_STREQ(f.file, "C:\\docs\\a.txt");
  EXPECT_EQ(scope->shown()[1], "MessageBox \"Save Report\": C:\\docs\\a.txt already exists. Do you want to replace it?");
  scope.expect_done();
}

TEST(MessageBox, RefusesAStyleThatIsNoMessageBox) {
  testsupport::ScriptedUserScope scope;  // nothing may be shown
  SetLastError(0);
  EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", 0x0000000Fu), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MSGBOX_STYLE));
}

TEST(PopupMenu, OffersEntriesAndReturnsOnlyAnEnabledChoice) {
  HMENU menu = CreatePopupMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 108, "Check Out"));
  ASSERT_TRUE(AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuA(menu, MF_STRING | MF_GRAYED, 110, "Check In"));

  auto choose = [&](int id) {
    testsupport::ScriptedUserScope scope;
    Expectation e;
    e.kind = PromptKind::PopupMenu;
    e.answer.button = id;
    e.inspect = [](const Prompt& p) {
      EXPECT_EQ(p.items, (std::vector<std::string>{"Check Out", "", "Check In"}));
      EXPECT_EQ(p.item_ids, (std::vector<int>{108, 0, 110}));
    };
    scope->expect(e);
    return TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, 0, nullptr, nullptr);
  };
  EXPECT_EQ(choose(108), 108);
  EXPECT_EQ(choose(110), 0) << "a grayed entry cannot be chosen";
  EXPECT_EQ(choose(0), 0);

  EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, nullptr, nullptr)) << "only TPM_RETURNCMD is supported";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
  EXPECT_FALSE(AppendMenuA(menu, 0x10 /* MF_POPUP */, 0, "Sub"));
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(DestroyMenu(menu));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
  EXPECT_FALSE(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr));
}

TEST(HelpAndTooltips, AreShownAsPrompts) {
  testsupport::ScriptedUserScope scope;
  auto shown = [](PromptKind kind, int id, const char* text, int button = 0) {
    Expectation e;
    e.kind = kind;
    e.id = id;
    e.text = text;
    e.answer.button = button;
    return e;
  };
  scope->expect(shown(PromptKind::Help, 42, "vandrel.hlp"))
      .expect(shown(PromptKind::Help, 0, "vandrel.chm"))
      .expect(shown(PromptKind::Tooltip, 0, "name of the version"))
      .expect(shown(PromptKind::ProductWindow, 0, "Activity Browser", IDOK));
  EXPECT_TRUE(WinHelpA(nullptr, "vandrel.hlp", HELP_CONTEXT, 42));
  EXPECT_TRUE(WinHelpA(nullptr, "vandrel.hlp", HELP_QUIT, 0)) << "closing help shows nothing";
  EXPECT_NE(HtmlHelpA(nullptr, "vandrel.chm", HH_DISPLAY_TOPIC, 0), nullptr);
  show_tooltip("This is the name of the version to which you will merge");
  EXPECT_EQ(show_product_window("Activity Browser", "view_a").button, IDOK);
  scope.expect_done();
}
