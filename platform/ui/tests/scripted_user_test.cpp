#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "fake_dialog.h"
#include "testsupport/scripted_user.h"
#include "ui/user.h"
#include "ui/winui.h"

using namespace ui;
using uitest::Captured;
using uitest::FakeDialog;
using uitest::kName;
using uitest::kReserved;

namespace {


}  // namespace

TEST(ScriptedUser, AnswersMessageBoxAndSeesItAsShown) {
  testsupport::ScriptedUserScope scope;
  Expectation e;
  e.kind = PromptKind::MessageBox;
  e.text = "must be in a view";
  e.answer.button = IDOK;
  e.inspect = [](const Prompt& p) {
    EXPECT_EQ(p.caption, "Tolvar Vandrel AddProject Error");
    EXPECT_EQ(p.style, MB_OK | MB_ICONERROR);
  };
  scope->expect(e);
  EXPECT_EQ(MessageBoxA(nullptr, "Project must be in a view.", "Tolvar Vandrel AddProject Error",
                        MB_OK | MB_ICONERROR),
            IDOK);
  scope.expect_done();
  EXPECT_EQ(scope->shown(),
            std::vector<std::string>{"MessageBox \"Tolvar Vandrel AddProject Error\": Project must be in a view."});
}

TEST(ScriptedUser, DrivesDialogThroughEditsAndOk) {
  testsupport::ScriptedUserScope scope;
  scope->expect_dialog(129, {Step::set_text(kName, "proj"), Step::set_check(kReserved, 1), Step::press(IDOK)});
  FakeDialog dialog;
  current_user().drive(dialog);
  EXPECT_EQ(dialog.result, IDOK);
  EXPECT_EQ(dialog.name, "proj");
  EXPECT_EQ(dialog.reserved, 1);
  scope.expect_done();
}

TEST(ScriptedUser, DrivesDialogThroughCancelKeepingNothing) {
  testsupport::ScriptedUserScope scope;
  scope->expect_dialog(129, {Step::set_text(kName, "proj"), Step::press(IDCANCEL)});
  FakeDialog dialog;
  current_user().drive(dialog);
  EXPECT_EQ(dialog.result, IDCANCEL);
  EXPECT_EQ(dialog.name, "old name") << "a cancelled dialog must not keep its edits";
}

TEST(ScriptedUser, DuringRunsWhileDialogShowsAndItsNestedPromptIsAnsweredFromTheQueue) {
  testsupport::ScriptedUserScope scope;
  int nested = 0;
  Expectation dialog_step;
  dialog_step.kind = PromptKind::Dialog;
  dialog_step.id = 129;
  dialog_step.during = [&](const Prompt& p) {
    EXPECT_EQ(p.caption, "Options");
    nested = MessageBoxA(nullptr, "Replace the activity?", "Vandrel Warning", MB_YESNO | MB_ICONWARNING);
  };
  dialog_step.steps = {Step::press(IDOK)};
  scope->expect(dialog_step).expect_message("Replace the activity?", IDYES);

  FakeDialog dialog;
  current_user().drive(dialog);
  EXPECT_EQ(nested, IDYES);
  EXPECT_EQ(dialog.result, IDOK);
  auto shown = scope->shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "Dialog 129 \"Options\"");
  EXPECT_EQ(shown[1], "MessageBox \"Vandrel Warning\": Replace the activity?");
  scope.expect_done();
}

struct MismatchCase {
  const char* name;
  std::vector<Expectation> queue;
  const char* expected_part;  // what the complaint must say was expected
};

class ScriptedUserMismatch : public ::testing::TestWithParam<MismatchCase> {};

TEST_P(ScriptedUserMismatch, IsReportedByNameAndAnsweredAsTheDefaultUserWould) {
  Captured c;
  for (const auto& e : GetParam().queue) c.user->expect(e);
  int answer = MessageBoxA(nullptr, "Check out foo.c?", "Vandrel", MB_YESNO | MB_ICONQUESTION);

  EXPECT_EQ(answer, IDNO);
  ASSERT_EQ(c.failures.size(), 1u);
  const std::string& m = c.failures[0];
  EXPECT_NE(m.find("MessageBox \"Vandrel\": Check out foo.c?"), std::string::npos) << m;
  EXPECT_NE(m.find(GetParam().expected_part), std::string::npos) << m;
  EXPECT_EQ(c.user->remaining(), GetParam().queue.size()) << "a mismatch must not use up the expectation";
}

Expectation expectation(PromptKind kind, int id, std::string text) {
  Expectation e;
  e.kind = kind;
  e.id = id;
  e.text = std::move(text);
  e.answer.button = IDYES;
  return e;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptedUserMismatch,
    ::testing::Values(MismatchCase{"EmptyQueue", {}, "no more prompts"},
                      MismatchCase{"WrongKind", {expectation(PromptKind::Dialog, 129, "")}, "Dialog 129"},
                      MismatchCase{"WrongId", {expectation(PromptKind::MessageBox, 23, "")}, "MessageBox 23"},
                      MismatchCase{"WrongText",
                                   {expectation(PromptKind::MessageBox, 0, "Check in")},
                                   "MessageBox with \"Check in\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptedUser, TextMatchesCaptionToo) {
  Captured c;
  c.user->expect_message("Vandrel Error", IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "Could not start.", "Vandrel Error", MB_OK), IDOK);
  EXPECT_TRUE(c.failures.empty()) << c.failures[0];
}

TEST(ScriptedUser, AnswerThatIsNoButtonOfTheBoxIsReported) {
  Captured c;
  c.user->expect_message("Save", IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, "Saved.", "Vandrel", MB_OKCANCEL), IDCANCEL);
  ASSERT_EQ(c.failures.size(), 1u);
  EXPECT_NE(c.failures[0].find("no button"), std::string::npos) << c.failures[0];
}

TEST(ScriptedUser, StepsThatCannotBeDoneAreReportedAndTheDialogIsCancelled) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    const char* complaint;
  };
  const Case cases[] = {
      {"missing control", {Step::set_text(4242, "x"), Step::press(IDOK)}, "step 1 (set text of 4242"},
      {"check on an edit box", {Step::set_check(kName, 1)}, "could not be done"},
      {"button that is not there", {Step::press(4243)}, "step 1 (press 4243)"},
      {"never closed", {Step::set_text(kName, "proj")}, "still open after the last step"},
      {"step after closing", {Step::press(IDOK), Step::set_text(kName, "late")}, "already closed"},
  };
  for (const auto& k : cases) {
    Captured c;
    c.user->expect_dialog(129, k.steps);
    FakeDialog dialog;
    current_user().drive(dialog);
    EXPECT_TRUE(dialog.closed()) << k.what << ": the dialog must never be left open";
    ASSERT_EQ(c.failures.size(), 1u) << k.what;
    EXPECT_NE(c.failures[0].find(k.complaint), std::string::npos) << k.what << ": " << c.failures[0];
    EXPECT_NE(c.failures[0].find("Dialog 129 \"Options\""), std::string::npos) << c.failures[0];
  }
}

TEST(ScriptedUser, UnexpectedDialogIsCancelled) {
  Captured c;
  FakeDialog dialog;
  current_user().drive(dialog);
  EXPECT_EQ(dialog.result, IDCANCEL);
  ASSERT_EQ(c.failures.size(), 1u);
  EXPECT_NE(c.failures[0].find("Dialog 129 \"Options\""), std::string::npos) << c.failures[0];
}

TEST(ScriptedUserScope, CountsRemainingAndExpectDoneFailsWhileSomeAreLeft) {
  testsupport::ScriptedUserScope scope;
  scope->expect_message("first", IDOK).expect_folder("C:\\proj");
  EXPECT_EQ(scope->remaining(), 2u);
  MessageBoxA(nullptr, "first", "Vandrel", MB_OK);
  EXPECT_EQ(scope->remaining(), 1u);
  EXPECT_NONFATAL_FAILURE(scope.expect_done(), "never shown");

  Prompt browser;
  browser.kind = PromptKind::FolderBrowser;
  browser.text = "Select Tolvar Vandrel View Folder";
  Answer a = current_user().ask(browser);
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.path, "C:\\proj");
  scope.expect_done();
}

TEST(ScriptedUserScope, FailsTheTestOnAnUnexpectedPromptAndRestoresThePreviousUser) {
  auto before = current_user_ptr();
  {
    testsupport::ScriptedUserScope scope;
    EXPECT_NE(current_user_ptr(), before);
    EXPECT_NONFATAL_FAILURE(MessageBoxA(nullptr, "Surprise", "Vandrel", MB_OK), "unexpected prompt MessageBox");
  }
  EXPECT_EQ(current_user_ptr(), before);
}
