#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fake_dialog.h"
#include "ui/user.h"
#include "ui/winui.h"

using namespace ui;

struct StyleAnswer {
  const char* name;
  unsigned style;
  int answer;
};

class DefaultUserMessageBox : public ::testing::TestWithParam<StyleAnswer> {};

TEST_P(DefaultUserMessageBox, AnswersCancelElseNoElseOk) {
  EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", GetParam().style | MB_ICONQUESTION), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Styles, DefaultUserMessageBox,
                         ::testing::Values(StyleAnswer{"Ok", MB_OK, IDOK},
                                           StyleAnswer{"OkCancel", MB_OKCANCEL, IDCANCEL},
                                           StyleAnswer{"YesNo", MB_YESNO, IDNO},
                                           StyleAnswer{"YesNoCancel", MB_YESNOCANCEL, IDCANCEL},
                                           StyleAnswer{"RetryCancel", MB_RETRYCANCEL, IDCANCEL},
                                           StyleAnswer{"AbortRetryIgnore", MB_ABORTRETRYIGNORE, IDABORT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultUser, CancelsBrowsersMenusAndDialogsAndRecordsEveryPrompt) {
  DefaultUser user;
  Prompt browser;
  browser.kind = PromptKind::FolderBrowser;
  browser.text = "Select Tolvar Vandrel View Folder";
  Answer a = user.ask(browser);
  EXPECT_FALSE(a.ok);
  EXPECT_TRUE(a.path.empty());

  Prompt menu;
  menu.kind = PromptKind::PopupMenu;
  menu.items = {"Check Out"};
  menu.item_ids = {108};
  EXPECT_EQ(user.ask(menu).button, 0);

  Prompt help;
  help.kind = PromptKind::Help;
  help.text = "vandrel.hlp";
  user.ask(help);

  uitest::FakeDialog dialog;
  user.drive(dialog);
  EXPECT_EQ(dialog.result, IDCANCEL);

  EXPECT_EQ(user.shown(), (std::vector<std::string>{"FolderBrowser: Select Tolvar Vandrel View Folder", "PopupMenu",
                                                    "Help: vandrel.hlp", "Dialog 129 \"Options\""}));
}

TEST(CurrentUser, IsTheDefaultUserUntilAnotherIsInstalledAndNullPutsItBack) {
  auto fallback = default_user();
  EXPECT_EQ(current_user_ptr(), fallback);
  MessageBoxA(nullptr, "recorded", nullptr, MB_OK);
  EXPECT_EQ(fallback->shown().back(), "MessageBox \"Error\": recorded") << "a null caption is \"Error\"";

  auto scripted = std::make_shared<ScriptedUser>(nullptr);
  EXPECT_EQ(set_user(scripted), fallback);
  EXPECT_EQ(&current_user(), scripted.get());
  EXPECT_EQ(set_user(nullptr), scripted);
  EXPECT_EQ(current_user_ptr(), fallback);
}

// A user that is replaced while threads are inside it must stay alive until they leave.
TEST(CurrentUser, SwappingUsersWhilePromptsShowIsSafe) {
  struct Answering : User {
    Answer ask(const Prompt&) override { return Answer{IDOK, false, {}}; }
    void drive(DialogSurface& s) override { s.press(IDOK); }
  };
  std::atomic<bool> bad{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        int r = MessageBoxA(nullptr, "x", "y", MB_OKCANCEL);
        if (r != IDOK && r != IDCANCEL) bad = true;
      }
    });
  for (int i = 0; i < 300; ++i) set_user(i % 2 ? nullptr : std::make_shared<Answering>());
  for (auto& t : threads) t.join();
  set_user(nullptr);
  EXPECT_FALSE(bad);
}

TEST(Prompt, DescribeNamesKindIdCaptionAndTheStartOfTheText) {
  struct Case {
    Prompt prompt;
    std::string line;
  };
  Prompt box;
  box.caption = "Tolvar Vandrel AddProject Error";
  box.text = "Project must be in a view.";
  Prompt dialog;
  dialog.kind = PromptKind::Dialog;
  dialog.id = 129;
  dialog.caption = "Options";
  Prompt multiline;
  multiline.caption = "Vandrel";
  multiline.text = "Could not check out.\r\n\r\ncleartext: no such element";
  Prompt longtext;
  longtext.kind = PromptKind::Tooltip;
  longtext.text = std::string(100, 'a');
  const Case cases[] = {
      {box, "MessageBox \"Tolvar Vandrel AddProject Error\": Project must be in a view."},
      {dialog, "Dialog 129 \"Options\""},
      {multiline, "MessageBox \"Vandrel\": Could not check out. cleartext: no such element"},
      {longtext, "Tooltip: " + std::string(80, 'a') + "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.prompt.describe(), c.line);
}

TEST(Prompt, KindNamesAndPageFind) {
  EXPECT_STREQ(kind_name(PromptKind::PropertySheet), "PropertySheet");
  EXPECT_STREQ(kind_name(PromptKind::ProductWindow), "ProductWindow");
  Page page;
  page.controls = {uitest::control(1002, "check", "&Reserved"), uitest::control(1013, "check", "&Unreserved")};
  ASSERT_NE(page.find(1013), nullptr);
  EXPECT_EQ(page.find(1013)->text, "&Unreserved");
  EXPECT_EQ(std::as_const(page).find(7), nullptr);
}
