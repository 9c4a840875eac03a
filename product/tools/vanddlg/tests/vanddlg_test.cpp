// vanddlg run as a child process, its dialogs answered from the test's script.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testsupport/machine_root.h"
#include "testsupport/programs.h"
#include "testsupport/scripted_user.h"
#include "testsupport/winfiles.h"
#include "ui/winui.h"
#include "tooljournal/journal.h"
#include "vanddlg/vanddlg.h"
#include "vdcmndlg/fileoplist.h"
#include "vdstore/installation.h"
#include "vdstore/store.h"

namespace {

using testsupport::ProgramResult;
using testsupport::read_windows_file;
using testsupport::windows_path_exists;
using ui::Step;

const std::string kA = "M:\\dev\\src\\dir\\a.c";
const std::string kPrivate = "M:\\dev\\src\\dir\\new.c";
const std::string kDir = "M:\\dev\\src\\dir";

class VanddlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vdstore::Result<vdstore::Installation> inst = vdstore::Installation::create();
    ASSERT_TRUE(inst.ok()) << inst.message();
    home = inst->home();
    vdstore::Result<vdstore::Store> s = vdstore::Store::open(home);
    ASSERT_TRUE(s.ok()) << s.message();
    store.emplace(*s);
    ASSERT_TRUE(store->make_vob("src").ok());
    ASSERT_TRUE(store->make_view("dev").ok());
    ASSERT_TRUE(store->add_files("src", {{"dir\\a.c", "alpha\n"}}, "first").ok());
  }
  void TearDown() override { user.expect_done(); }

  ProgramResult vanddlg(std::vector<std::string> args) { return testsupport::run_build_program("vanddlg", args); }

  vdstore::PathInfo describe(const std::string& path) {
    vdstore::Result<vdstore::PathInfo> r = store->describe(path);
    EXPECT_TRUE(r.ok()) << path << ": " << r.message();
    return r.ok() ? *r : vdstore::PathInfo{};
  }
  std::string last_version_comment(const std::string& path) {
    vdstore::Result<vdstore::History> h = store->history(path);
    return h.ok() && !h->versions.empty() ? h->versions.back().comment : "<none>";
  }
  void check_out_in_store(const std::string& path) {
    ASSERT_TRUE(store->checkout(path, {}).ok()) << path;
  }
  std::vector<std::string> journal() {
    std::vector<std::string> lines;
    for (const auto& e : tooljournal::read_journal(home)) lines.push_back(e.command_line);
    return lines;
  }
  // The tool's own error box, answered OK.
  void expect_error(const std::string& text_part) {
    ui::Expectation e;
    e.kind = ui::PromptKind::MessageBox;
    e.text = text_part;
    e.answer.button = IDOK;
    user->expect(e);
  }

  std::string home;
  std::optional<vdstore::Store> store;
  testsupport::ScriptedUserScope user;
};

TEST_F(VanddlgTest, CheckOutAsksItsDialogAndChecksOutAsAnswered) {
  user->expect_dialog(vanddlg::IDD_CHECKOUT, {Step::set_text(vanddlg::IDC_CO_COMMENT, "fix the greeting"),
                                              Step::set_check(vanddlg::IDC_CO_RESERVED, 0), Step::press(IDOK)});
  ProgramResult r = vanddlg({"/checkout", kA});
  EXPECT_EQ(r.code, vanddlg::kDone) << r.err;
  EXPECT_NE(r.out.find("Checked out \"" + kA + "\" from version \"\\main\\1\". (unreserved)"), std::string::npos) << r.out;
  vdstore::PathInfo info = describe(kA);
  EXPECT_TRUE(info.checked_out);
  EXPECT_FALSE(info.reserved);
  auto cos = store->checkouts(kA);
  ASSERT_TRUE(cos.ok() && cos->size() == 1u);
  EXPECT_EQ((*cos)[0].comment, "fix the greeting");
  EXPECT_EQ(journal(), std::vector<std::string>{"vanddlg /checkout " + kA});
}

TEST_F(VanddlgTest, EachElementOperationCancelledChangesNothing) {
  struct Case {
    const char* option;
    int dialog;
    bool checked_out_before;
    int code;
  };
  const std::vector<Case> cases = {
      {"/checkout", vanddlg::IDD_CHECKOUT, false, vanddlg::kCancelled},
      {"/checkin", vanddlg::IDD_CHECKIN, true, vanddlg::kCancelled},
      {"/uncheckout", vanddlg::IDD_UNCHECKOUT, true, vanddlg::kCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    if (c.checked_out_before && !describe(kA).checked_out) {
      check_out_in_store(kA);
    } else if (!c.checked_out_before && describe(kA).checked_out) {
      ASSERT_TRUE(store->uncheckout(kA, {}).ok());
    }
    user->expect_dialog(c.dialog, {Step::press(IDCANCEL)});
    ProgramResult r = vanddlg({c.option, kA});
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(describe(kA).checked_out, c.checked_out_before);
    EXPECT_EQ(describe(kA).version.text(), "\\main\\1");
  }
  user->expect_dialog(CFileOperationList::IDD_ADD_TO_SOURCE, {Step::press(IDCANCEL)});
  testsupport::write_host_file(win::to_host_path(kPrivate), "new\n");
  ProgramResult r = vanddlg({"/addtosrc", kPrivate});
  EXPECT_EQ(r.code, vanddlg::kNotAdded) << r.err;
  EXPECT_FALSE(describe(kPrivate).element);
  EXPECT_EQ(journal().size(), 4u);
}

TEST_F(VanddlgTest, CheckInMakesTheNewVersionWithTheComment) {
  user->expect_dialog(vanddlg::IDD_CHECKOUT, {Step::press(IDOK)});
  ASSERT_EQ(vanddlg({"/checkout", kA}).code, vanddlg::kDone);
  testsupport::write_host_file(win::to_host_path(kA), "alpha, edited\n");
  user->expect_dialog(vanddlg::IDD_CHECKIN, {Step::set_text(vanddlg::IDC_CI_COMMENT, "edited"), Step::press(IDOK)});
  ProgramResult r = vanddlg({"/checkin", kA});
  EXPECT_EQ(r.code, vanddlg::kDone) << r.err;
  vdstore::PathInfo info = describe(kA);
  EXPECT_FALSE(info.checked_out);
  EXPECT_EQ(info.version.text(), "\\main\\2");
  EXPECT_EQ(read_windows_file(kA), "alpha, edited\n");
  EXPECT_EQ(last_version_comment(kA), "edited");
}

TEST_F(VanddlgTest, CheckInOfAnIdenticalFileNeedsItsOption) {
  check_out_in_store(kA);
  // Without the option the repository refuses, and the common dialogs say so.
  user->expect_dialog(vanddlg::IDD_CHECKIN, {Step::press(IDOK)});
  expect_error("identical to its predecessor");
  EXPECT_EQ(vanddlg({"/checkin", kA}).code, vanddlg::kFailed);
  EXPECT_TRUE(describe(kA).checked_out);

  user->expect_dialog(vanddlg::IDD_CHECKIN, {Step::set_check(vanddlg::IDC_CI_IDENTICAL, 1), Step::press(IDOK)});
  EXPECT_EQ(vanddlg({"/checkin", kA}).code, vanddlg::kDone);
  EXPECT_EQ(describe(kA).version.text(), "\\main\\2");
}

TEST_F(VanddlgTest, UndoCheckOutKeepsACopyOnlyWhenAsked) {
  for (int keep : {0, 1}) {
    SCOPED_TRACE(keep);
    check_out_in_store(kA);
    testsupport::write_host_file(win::to_host_path(kA), "scratch\n");
    user->expect_dialog(vanddlg::IDD_UNCHECKOUT, {Step::set_check(vanddlg::IDC_UNCO_KEEP, keep), Step::press(IDOK)});
    ProgramResult r = vanddlg({"/uncheckout", kA});
    EXPECT_EQ(r.code, vanddlg::kDone) << r.err;
    EXPECT_FALSE(describe(kA).checked_out);
    EXPECT_EQ(read_windows_file(kA), "alpha\n");
    EXPECT_EQ(windows_path_exists(kA + ".keep"), keep == 1);
  }
}

TEST_F(VanddlgTest, AddToSourceExitsOneWhenAddedAndZeroWhenNot) {
  testsupport::write_host_file(win::to_host_path(kPrivate), "new\n");
  user->expect_dialog(CFileOperationList::IDD_ADD_TO_SOURCE,
                      {Step::set_text(CFileOperationList::IDC_ADD_COMMENT, "a new file"), Step::press(IDOK)});
  ProgramResult r = vanddlg({"/addtosrc", kPrivate});
  EXPECT_EQ(r.code, vanddlg::kAdded) << r.err;
  vdstore::PathInfo info = describe(kPrivate);
  EXPECT_TRUE(info.element);
  EXPECT_FALSE(info.checked_out);
  EXPECT_EQ(read_windows_file(kPrivate), "new\n");

  // What is not added: already an element, outside every view, missing.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {kA, "is already a Vandrel element."},
      {"C:\\outside.txt", "Cannot use \"C:\\outside.txt\""},
      {"M:\\dev\\src\\dir\\missing.c", "Cannot use \"M:\\dev\\src\\dir\\missing.c\""},
  };
  testsupport::write_host_file(win::to_host_path("C:\\outside.txt"), "x\n");
  for (const auto& [path, error] : refused) {
    SCOPED_TRACE(path);
    expect_error(error);
    EXPECT_EQ(vanddlg({"/addtosrc", path}).code, vanddlg::kNotAdded);
  }
}

TEST_F(VanddlgTest, ElementOperationsRefuseFilesInTheWrongState) {
  testsupport::write_host_file(win::to_host_path(kPrivate), "new\n");
  struct Case {
    const char* option;
    std::string path;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"/checkout", kPrivate, "is not a Vandrel element."},
      {"/checkin", kA, "is not checked out in this view."},
      {"/uncheckout", kA, "is not checked out in this view."},
      {"/checkin", "M:\\dev\\src\\dir\\missing.c", "it does not exist"},
      {"/uncheckout", "C:\\nowhere\\x.c", "Cannot use \"C:\\nowhere\\x.c\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.path);
    expect_error(c.error);
    ProgramResult r = vanddlg({c.option, c.path});
    EXPECT_EQ(r.code, vanddlg::kFailed);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  check_out_in_store(kA);
  expect_error("is already checked out in this view.");
  EXPECT_EQ(vanddlg({"/checkout", kA}).code, vanddlg::kFailed);
}

TEST_F(VanddlgTest, WrongArgumentsAreAUsageError) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* error;
  };
  const std::vector<Case> cases = {
      {{}, vanddlg::kUsage, "No operation was given."},
      {{"/explode", kA}, vanddlg::kUsage, "No operation \"/explode\"."},
      {{"/checkout"}, vanddlg::kUsage, "/checkout takes one file."},
      {{"/checkin", kA, kA}, vanddlg::kUsage, "/checkin takes one file."},
      {{"/addtosrc"}, vanddlg::kNotAdded, "/addtosrc takes one file."},
      {{"/viewprop", kDir, kDir}, vanddlg::kUsage, "/viewprop takes at most one folder."},
      {{"/mount", "src"}, vanddlg::kUsage, "/mount takes no file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    expect_error(c.error);
    ProgramResult r = vanddlg(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.err.find("Usage: vanddlg"), std::string::npos) << r.err;
  }
  // Each start is in the journal, as started.
  EXPECT_EQ(journal().size(), cases.size());
  EXPECT_EQ(journal()[1], "vanddlg /explode " + kA);
}

TEST_F(VanddlgTest, ViewOperationsRecordTheirCommandLineAndShowTheirWindow) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
    const char* shows;
  };
  const std::vector<Case> cases = {
      {{"/viewprop", kDir}, "vanddlg /viewprop M:\\dev\\src\\dir", "the properties of the view of \"M:\\dev\\src\\dir\""},
      {{"/viewprop", "M:\\dev\\my dir"}, "vanddlg /viewprop \"M:\\dev\\my dir\"", "the view of \"M:\\dev\\my dir\""},
      {{"/viewprop"}, "vanddlg /viewprop", "the properties of a view"},
      {{"/startview"}, "vanddlg /startview", "the views to start"},
      {{"/stopview"}, "vanddlg /stopview", "the views to stop"},
      {{"/mount"}, "vanddlg /mount", "the repositories to mount"},
      {{"/UNMOUNT"}, "vanddlg /UNMOUNT", "the repositories to unmount"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ProgramResult r = vanddlg(c.args);
    EXPECT_EQ(r.code, vanddlg::kDone) << r.err;
    EXPECT_NE(r.out.find(c.shows), std::string::npos) << r.out;
    ASSERT_FALSE(journal().empty());
    EXPECT_EQ(journal().back(), c.line);
  }
}

TEST(VanddlgWithoutProduct, SaysSoAndRecordsNothing) {
  testsupport::ScriptedUserScope user;
  user->expect_message("The product is not installed", IDOK);
  ProgramResult r = testsupport::run_build_program("vanddlg", {"/checkout", "M:\\dev\\src\\a.c"});
  EXPECT_EQ(r.code, vanddlg::kFailed);
  EXPECT_NE(r.err.find("no ProductHome in the registry"), std::string::npos) << r.err;
  user->expect_message("The product is not installed", IDOK);
  EXPECT_EQ(testsupport::run_build_program("vanddlg", {"/addtosrc", "M:\\dev\\src\\a.c"}).code, vanddlg::kNotAdded);
  user.expect_done();
}

}  // namespace
