// The answer-list user of the hosts' command lines: answers in order, then cancel.
#include <gtest/gtest.h>

#include <cstdio>

#include "fake_dialog.h"
#include "ui/answer_user.h"
#include "ui/winui.h"

namespace {

TEST(AnswerUser, AnswersInOrderAndCancelsOnceTheListIsOut) {
  std::FILE* out = std::tmpfile();
  ui::AnswerUser user({"no", "C:\\work\\a.doc", "check:1002,ok", "check:1002,uncheck:1002,ok"}, out);
  ui::Prompt box;
  box.kind = ui::PromptKind::MessageBox;
  box.style = MB_YESNOCANCEL;
  EXPECT_EQ(user.ask(box).button, IDNO);
  ui::Prompt save;
  save.kind = ui::PromptKind::FileSave;
  ui::Answer chosen = user.ask(save);
  EXPECT_TRUE(chosen.ok);
  EXPECT_EQ(chosen.path, "C:\\work\\a.doc");
  uitest::FakeDialog form;
  user.drive(form);
  EXPECT_EQ(form.result, IDOK);
  EXPECT_EQ(form.reserved, 1) << "the box was ticked before OK";
  uitest::FakeDialog cleared;
  user.drive(cleared);
  EXPECT_EQ(cleared.result, IDOK);
  EXPECT_EQ(cleared.reserved, 0) << "the box was cleared again";
  EXPECT_EQ(user.ask(box).button, IDCANCEL) << "an exhausted list cancels";
  EXPECT_FALSE(user.ask(save).ok);
  uitest::FakeDialog unanswered;
  user.drive(unanswered);
  EXPECT_EQ(unanswered.result, IDCANCEL);
  std::fclose(out);
}

}  // namespace
