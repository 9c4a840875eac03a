#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "fake_dialog.h"
#include "ui/user.h"
#include "ui/winui.h"

using namespace ui;
using uitest::FakeDialog;

namespace {

// A console: typed input from a string, the output kept.
class Console {
 public:
  explicit Console(const std::string& typed) : typed_(typed) {
    // fmemopen refuses an empty buffer; an empty temporary file is at its end at once.
    in_ = typed_.empty() ? std::tmpfile() : fmemopen(typed_.data(), typed_.size(), "r");
    out_ = open_memstream(&buffer_, &size_);
  }
  ~Console() {
    if (in_) std::fclose(in_);
    if (out_) std::fclose(out_);
    std::free(buffer_);
  }
  ConsoleUser user() { return ConsoleUser(in_, out_); }
  std::string output() {
    std::fflush(out_);
    return std::string(buffer_, size_);
  }

 private:
  std::string typed_;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  char* buffer_ = nullptr;
  size_t size_ = 0;
};

Prompt message(unsigned style) {
  Prompt p;
  p.caption = "Vandrel Warning";
  p.text = "The file is checked out.";
  p.style = style;
  return p;
}

}  // namespace

TEST(ConsoleUser, ShowsMessageBoxAndReadsButtonWordOrNumber) {
  struct Case {
    const char* typed;
    unsigned style;
    int answer;
  };
  const Case cases[] = {
      {"yes\n", MB_YESNOCANCEL, IDYES},
      {"  No \r\n", MB_YESNO, IDNO},
      {"maybe\nok\nretry\n", MB_RETRYCANCEL, IDRETRY},  // words the box does not offer are asked again
      {"4\n", MB_RETRYCANCEL, IDRETRY},
      {"", MB_YESNO, IDNO},              // end of input: as the default user
      {"maybe\n", MB_OKCANCEL, IDCANCEL},
  };
  for (const auto& c : cases) {
    Console console(c.typed);
    EXPECT_EQ(console.user().ask(message(c.style)).button, c.answer) << "typed: " << c.typed;
    std::string out = console.output();
    EXPECT_NE(out.find("Vandrel Warning"), std::string::npos) << out;
    EXPECT_NE(out.find("The file is checked out."), std::string::npos) << out;
  }
  Console console("maybe\nyes\n");
  console.user().ask(message(MB_YESNO));
  std::string out = console.output();
  EXPECT_NE(out.find("[yes, no]"), std::string::npos) << out;
  EXPECT_NE(out.find("Answer one of: yes, no"), std::string::npos) << out;
}

TEST(ConsoleUser, DrivesDialogFromCommandsAndListsItsControls) {
  Console console("set 1001 my project\nbogus\ncheck 1002 1\ncheck 1001 1\npress ok\nset 1001 never read\n");
  FakeDialog dialog;
  console.user().drive(dialog);
  EXPECT_EQ(dialog.result, IDOK);
  EXPECT_EQ(dialog.name, "my project");
  EXPECT_EQ(dialog.reserved, 1);
  std::string out = console.output();
  EXPECT_NE(out.find("== Dialog 129 \"Options\""), std::string::npos) << out;
  EXPECT_NE(out.find("1001 edit \"old name\""), std::string::npos) << out;
  EXPECT_NE(out.find("1002 check [ ] \"&Reserved\""), std::string::npos) << out;
  EXPECT_NE(out.find("1002 check [x]"), std::string::npos) << "the changed control is shown again\n" << out;
  EXPECT_NE(out.find("Commands:"), std::string::npos) << "an unknown command shows the commands\n" << out;
  EXPECT_NE(out.find("Cannot do that: check 1001 1"), std::string::npos) << out;
}

TEST(ConsoleUser, DialogIsCancelledByCommandOrAtEndOfInput) {
  for (const char* typed : {"set 1001 x\npress cancel\n", "set 1001 x\npress 2\n", "set 1001 x\n"}) {
    Console console(typed);
    FakeDialog dialog;
    console.user().drive(dialog);
    EXPECT_EQ(dialog.result, IDCANCEL) << typed;
    EXPECT_EQ(dialog.name, "old name") << typed;
  }
}

TEST(ConsoleUser, BrowserTakesAPathOrEmptyToCancel) {
  Prompt browser;
  browser.kind = PromptKind::FolderBrowser;
  browser.text = "Select Tolvar Vandrel View Folder";
  {
    Console console("M:\\view\\vob\n");
    Answer a = console.user().ask(browser);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.path, "M:\\view\\vob");
  }
  for (const char* typed : {"\n", ""}) {
    Console console(typed);
    EXPECT_FALSE(console.user().ask(browser).ok) << "typed: \"" << typed << "\"";
  }
}

TEST(ConsoleUser, MenuTakesAnOfferedCommandId) {
  Prompt menu;
  menu.kind = PromptKind::PopupMenu;
  menu.items = {"Check Out", "", "Check In"};
  menu.item_ids = {108, 0, 110};
  Console console("0\n999\n110\n");
  EXPECT_EQ(console.user().ask(menu).button, 110) << "a separator or unknown id is asked again";
  EXPECT_NE(console.output().find("108 Check Out"), std::string::npos);
}
