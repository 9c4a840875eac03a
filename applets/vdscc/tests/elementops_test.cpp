// Element operations on file nodes against the emulated product: the option word reaches the
// repository, comments arrive as the user meant them, results and cached status are right on
// success and failure, and the library's own errors do not reach the IDE twice.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/winfiles.h"
#include "../../../product/lib/libulmoracmd/tests/fixture.h"
#include "CmdRunner.h"
#include "FileNode.h"
#include "IdleTimer.h"
#include "testsupport/scripted_user.h"
#include "ui/winui.h"
#include "vdcmndlg/fileoplist.h"

namespace {

using statelibs_test::kSnapRoot;
using statelibs_test::write_over;
using ui::Step;
using L = CFileOperationList;

const std::string kDir = "M:\\dev\\src\\dir";
const std::string kA = kDir + "\\a.c";
const std::string kE = kDir + "\\e.c";
const int64_t kOldTime = 1000000000;

std::string ReadWin(const std::string& path) { return testsupport::read_windows_file(path); }
bool Exists(const std::string& path) { return testsupport::windows_path_exists(path); }
int64_t Mtime(const std::string& path) { return testsupport::modification_time(path); }
void SetMtime(const std::string& path, int64_t seconds) {
  ASSERT_TRUE(testsupport::set_modification_time(path, seconds)) << path;
}

std::vector<std::string> Drain(const char* (CCmdRunner::*next)()) {
  std::vector<std::string> lines;
  while (const char* line = (g_CmdRunner->*next)()) lines.emplace_back(line);
  return lines;
}
bool AnyContains(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// The shared repository fixture with an engine session and a scripted user.
class ElementOps : public statelibs_test::PathsTest {
 protected:
  void SetUp() override {
    PathsTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(StartEngineSession(), 1);
    ASSERT_NE(g_CmdRunner, nullptr);
    DiscardEngineOutput();
  }
  void TearDown() override {
    EndEngineSession();
    g_IdleTimer.Stop();
    user.expect_done();
  }

  vdstore::PathInfo Describe(const std::string& path) {
    vdstore::Result<vdstore::PathInfo> r = store->describe(path);
    EXPECT_TRUE(r.ok()) << path << ": " << r.message();
    return r.ok() ? *r : vdstore::PathInfo{};
  }
  vdstore::VersionInfo Latest(const std::string& path) {
    vdstore::Result<vdstore::History> h = store->history(path);
    EXPECT_TRUE(h.ok() && !h->versions.empty()) << path;
    return h.ok() && !h->versions.empty() ? h->versions.back() : vdstore::VersionInfo{};
  }
  // A new element dir\<leaf> with one version.
  std::string NewElement(const std::string& leaf) {
    EXPECT_TRUE(store->add_files("src", {{"dir\\" + leaf, leaf + "\n"}}).ok()) << leaf;
    return kDir + "\\" + leaf;
  }
  void CheckoutInStore(const std::string& path) {
    vdstore::Status s = store->checkout(path);
    ASSERT_TRUE(s.ok()) << path << ": " << s.message();
  }
  // The product's error box, answered OK; its text must name every part.
  void ExpectErrorBox(std::vector<std::string> parts) {
    ui::Expectation e;
    e.kind = ui::PromptKind::MessageBox;
    e.text = L::kErrorCaption;
    e.answer.button = IDOK;
    e.inspect = [parts](const ui::Prompt& p) {
      for (const auto& part : parts) EXPECT_NE(p.text.find(part), std::string::npos) << part << " not in: " << p.text;
    };
    user->expect(e);
  }

  testsupport::ScriptedUserScope user;
};

// ---- Check-out ----

struct CheckoutCase {
  const char* name;
  unsigned word;
  bool otherHoldsReserved;
  bool list;
  bool done;
  bool reservedAfter;
};
void PrintTo(const CheckoutCase& c, std::ostream* os) { *os << c.name; }

class CheckoutWords : public ElementOps, public ::testing::WithParamInterface<CheckoutCase> {};

TEST_P(CheckoutWords, DecideTheReservationAndTheResult) {
  const CheckoutCase& c = GetParam();
  const std::string path = NewElement(std::string(c.name) + ".c");
  if (c.otherHoldsReserved) CheckoutInStore("M:\\other\\src\\dir\\" + std::string(c.name) + ".c");
  if (!c.done) ExpectErrorBox({path, "reserved in view other"});

  CVDFnode node(path.c_str());
  ASSERT_FALSE(node.IsCheckedOut());
  int result;
  if (c.list) {
    CVDFnodeList list;
    list.AddTail(node);
    result = list.Checkout("work", c.word);
    EXPECT_FALSE(node.Rep()->m_StatusKnown) << "a list forgets its nodes' status whatever happened";
  } else {
    result = node.Checkout("work", c.word);
    EXPECT_EQ(node.Rep()->m_StatusKnown, !c.done) << "one file forgets its status only when done";
  }
  EXPECT_EQ(result, c.done ? 1 : 0);
  vdstore::PathInfo info = Describe(path);
  EXPECT_EQ(info.checked_out, c.done);
  EXPECT_EQ(info.reserved, c.reservedAfter);
  EXPECT_EQ(node.IsCheckedOut(), c.done) << "asked again after the operation";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckoutWords,
    ::testing::Values(CheckoutCase{"Reserved", 0x2, false, false, true, true},
                      CheckoutCase{"Unreserved", 0x0, false, false, true, false},
                      CheckoutCase{"UnreservedIfReservedElsewhere", 0x6, true, false, true, false},
                      CheckoutCase{"ReservedElsewhereRefused", 0x2, true, false, false, false},
                      CheckoutCase{"ListReserved", 0x2, false, true, true, true},
                      CheckoutCase{"ListReservedElsewhereRefused", 0x2, true, true, false, false}),
    [](const ::testing::TestParamInfo<CheckoutCase>& info) { return std::string(info.param.name); });

TEST_F(ElementOps, CheckoutNonmasteredOnlyWith0x4000) {
  vdstore::MakeVobOptions o;
  o.replicas = {"here", "there"};
  ASSERT_TRUE(store->make_vob("shared", o).ok());
  ASSERT_TRUE(store->add_files("shared", {{"s.c", "s\n"}}).ok());
  const std::string file = "M:\\dev\\shared\\s.c";
  ASSERT_TRUE(store->set_master(file, "main", "there").ok());
  CVDFnode node(file.c_str());

  ExpectErrorBox({file, "mastered by replica \"there\""});
  EXPECT_EQ(node.Checkout(nullptr, 0x2), 0);
  EXPECT_EQ(node.Checkout(nullptr, 0x4002), 1);
  vdstore::PathInfo i = Describe(file);
  EXPECT_TRUE(i.checked_out && i.nonmastered && !i.reserved);
}

TEST_F(ElementOps, CheckoutKeepsTheFileTimeOnlyWith0x1000) {
  const int64_t start = ::time(nullptr);
  const std::string kept = NewElement("kept.c");
  const std::string touched = NewElement("touched.c");
  SetMtime(kept, kOldTime);
  SetMtime(touched, kOldTime);
  EXPECT_EQ(CVDFnode(kept.c_str()).Checkout(nullptr, 0x1002), 1);
  EXPECT_EQ(Mtime(kept), kOldTime);
  EXPECT_EQ(CVDFnode(touched.c_str()).Checkout(nullptr, 0x2), 1);
  EXPECT_GE(Mtime(touched), start);
}

TEST_F(ElementOps, AnEmptyListCheckoutIsDone) {
  CVDFnodeList empty;
  EXPECT_EQ(empty.Checkout("x", 0x2), 1);
  EXPECT_TRUE(Drain(&CCmdRunner::NextOutputLine).empty());
  EXPECT_TRUE(Drain(&CCmdRunner::NextErrorLine).empty());
}

TEST_F(ElementOps, AnEmptyHandleFailsEveryOneFileOperation) {
  CVDFnode empty;
  EXPECT_EQ(empty.Checkout("x", 0x2), 0);
  EXPECT_EQ(empty.Uncheckout(0), 0);
  EXPECT_EQ(empty.Checkin("x", 0x1), 0);
  EXPECT_EQ(empty.RemoveName(nullptr), 0);
  EXPECT_EQ(empty.Move(CVDFnode(kA.c_str())), 0);
  EXPECT_EQ(empty.Update(), 0);
}

// ---- Check-in ----

TEST_F(ElementOps, CheckinCommentArrivesWithLoneLineFeedsOrIsLeftOut) {
  struct Case {
    const char* name;
    const char* comment;
    unsigned word;
    const char* expected;
  };
  const Case cases[] = {
      {"crlf", "first line\r\nsecond line", 0x0, "first line\nsecond line"},
      {"null keeps the check-out's", nullptr, 0x0, "from checkout"},
      {"empty keeps the check-out's", "", 0x0, "from checkout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = NewElement(std::string("ci") + std::to_string(&c - cases) + ".c");
    vdstore::CheckoutOptions co;
    co.comment = "from checkout";
    ASSERT_TRUE(store->checkout(path, co).ok());
    ASSERT_TRUE(write_over(path, "changed\n"));
    EXPECT_EQ(CVDFnode(path.c_str()).Checkin(c.comment, c.word), 1);
    EXPECT_EQ(Latest(path).comment, c.expected);
  }
}

TEST_F(ElementOps, QueryPerFileAsksInsteadOfPassingTheComment) {
  const std::string p1 = NewElement("q1.c");
  const std::string p2 = NewElement("q2.c");
  CVDFnodeList list;
  for (const std::string& p : {p1, p2}) {
    CheckoutInStore(p);
    ASSERT_TRUE(write_over(p, "changed\n"));
    list.AddTail(CVDFnode(p.c_str()));
    ui::Expectation e;
    e.kind = ui::PromptKind::Dialog;
    e.id = L::IDD_CHECKIN_COMMENT;
    e.inspect = [p](const ui::Prompt& prompt) {
      ASSERT_EQ(prompt.pages.size(), 1u);
      EXPECT_EQ(prompt.pages[0].find(L::IDC_CHECKIN_FILE)->text, p);
    };
    e.steps = {Step::set_text(L::IDC_CHECKIN_COMMENT, "typed for " + p), Step::press(IDOK)};
    user->expect(e);
  }
  EXPECT_EQ(list.Checkin("not passed", 0x0600 | 0x2000), 1);
  EXPECT_EQ(Latest(p1).comment, "typed for " + p1);
  EXPECT_EQ(Latest(p2).comment, "typed for " + p2);
}

TEST_F(ElementOps, IdenticalCheckinRefusedUnless0x8) {
  CheckoutInStore(kA);
  CVDFnode node(kA.c_str());
  ASSERT_TRUE(node.IsCheckedOut());
  ExpectErrorBox({kA, "identical"});
  EXPECT_EQ(node.Checkin("same", 0x0), 0) << "a refused check-in is not reported as done";
  EXPECT_TRUE(node.Rep()->m_StatusKnown) << "the failed file keeps its cached status";
  EXPECT_TRUE(Describe(kA).checked_out);
  EXPECT_EQ(node.Checkin("same", 0x8), 1);
  EXPECT_EQ(Describe(kA).version.text(), "\\main\\2");
  EXPECT_FALSE(node.IsCheckedOut());
}

TEST_F(ElementOps, CheckinKeepsTheFileTimeOnlyWith0x1000) {
  const int64_t start = ::time(nullptr);
  const std::string kept = NewElement("tkept.c");
  const std::string now = NewElement("tnow.c");
  for (const std::string& p : {kept, now}) {
    CheckoutInStore(p);
    ASSERT_TRUE(write_over(p, "new\n"));
    SetMtime(p, kOldTime);
  }
  EXPECT_EQ(CVDFnode(kept.c_str()).Checkin("c", 0x1000), 1);
  EXPECT_EQ(Latest(kept).mtime, kOldTime);
  EXPECT_EQ(CVDFnode(now.c_str()).Checkin("c", 0x0), 1);
  EXPECT_GE(Latest(now).mtime, start);
}

TEST_F(ElementOps, KeepCheckedOutChecksOutAgainReservedAfterACheckin) {
  const std::string one = NewElement("k1.c");
  const std::string two = NewElement("k2.c");
  const std::string three = NewElement("k3.c");
  for (const std::string& p : {one, two, three}) {
    CheckoutInStore(p);
    ASSERT_TRUE(write_over(p, "version 2 of " + p + "\n"));
    SetMtime(p, kOldTime);
  }
  CVDFnode node(one.c_str());
  EXPECT_EQ(node.Checkin("kept", 0x1001), 1);
  CVDFnodeList list;
  list.AddTail(CVDFnode(two.c_str()));
  list.AddTail(CVDFnode(three.c_str()));
  EXPECT_EQ(list.Checkin("kept", 0x1001), 1);
  for (const std::string& p : {one, two, three}) {
    vdstore::PathInfo i = Describe(p);
    EXPECT_EQ(i.version.text(), "\\main\\2") << p << ": checked in first";
    EXPECT_EQ(Latest(p).comment, "kept") << p;
    EXPECT_TRUE(i.checked_out && i.reserved) << p << ": checked out again reserved";
    EXPECT_EQ(Mtime(p), kOldTime) << p << ": 0x1000 carried to the check-out";
    EXPECT_EQ(ReadWin(p), "version 2 of " + p + "\n");
  }
}

TEST_F(ElementOps, AFailedCheckinAttemptsNoCheckout) {
  const std::string changed = NewElement("f1.c");
  const std::string same = NewElement("f2.c");
  CheckoutInStore(changed);
  CheckoutInStore(same);
  ASSERT_TRUE(write_over(changed, "changed\n"));
  // Exactly one error box: a check-out attempted afterwards would show another.
  ExpectErrorBox({same, "identical"});
  CVDFnodeList list;
  list.AddTail(CVDFnode(changed.c_str()));
  list.AddTail(CVDFnode(same.c_str()));
  EXPECT_EQ(list.Checkin("c", 0x1001), 0);
  EXPECT_FALSE(Describe(changed).checked_out) << "the one done stays checked in";
  EXPECT_FALSE(AnyContains(Drain(&CCmdRunner::NextOutputLine), "Checked out")) << "no check-out was attempted";

  CVDFnode node(same.c_str());
  ExpectErrorBox({same, "identical"});
  EXPECT_EQ(node.Checkin("c", 0x1), 0);
  EXPECT_TRUE(Describe(same).checked_out);
}

// ---- Undo check-out ----

TEST_F(ElementOps, UncheckoutKeepsACopyOnlyWith0x800) {
  const std::string keep = NewElement("u1.c");
  const std::string drop = NewElement("u2.c");
  const std::string listed = NewElement("u3.c");
  for (const std::string& p : {keep, drop, listed}) {
    CheckoutInStore(p);
    ASSERT_TRUE(write_over(p, "my edit\n"));
  }
  EXPECT_EQ(CVDFnode(keep.c_str()).Uncheckout(0x2C00), 1);
  EXPECT_EQ(ReadWin(keep + ".keep"), "my edit\n");
  EXPECT_EQ(CVDFnode(drop.c_str()).Uncheckout(0x2000), 1);
  EXPECT_FALSE(Exists(drop + ".keep"));
  CVDFnodeList list;
  list.AddTail(CVDFnode(listed.c_str()));
  EXPECT_EQ(list.Uncheckout(0x0800), 1);
  EXPECT_EQ(ReadWin(listed + ".keep"), "my edit\n");
  for (const std::string& p : {keep, drop, listed}) {
    EXPECT_FALSE(Describe(p).checked_out) << p;
    EXPECT_EQ(ReadWin(p), "u" + p.substr(p.size() - 3, 1) + ".c\n") << p;
  }
}

// ---- Add ----

TEST_F(ElementOps, AddWithOptionsOrAskingTheUser) {
  const std::string kept = kDir + "\\new_kept.c";
  const std::string in = kDir + "\\new_in.c";
  const std::string asked = kDir + "\\new_asked.c";
  for (const std::string& p : {kept, in, asked}) ASSERT_TRUE(write_over(p, "new\n"));

  CVDFnodeList keepList;
  keepList.AddTail(CVDFnode(kept.c_str()));
  EXPECT_EQ(keepList.AddToSourceControl("one\r\ntwo", 0x1, 1), 1) << "a comment goes without asking";
  EXPECT_TRUE(Describe(kept).element && Describe(kept).checked_out);

  CVDFnodeList inList;
  inList.AddTail(CVDFnode(in.c_str()));
  EXPECT_EQ(inList.AddToSourceControl(nullptr, 0x0, 0), 1) << "not interactive: no dialog";
  EXPECT_TRUE(Describe(in).element);
  EXPECT_FALSE(Describe(in).checked_out);

  user->expect_dialog(L::IDD_ADD_TO_SOURCE, {Step::set_text(L::IDC_ADD_COMMENT, "asked for"),
                                             Step::set_check(L::IDC_ADD_KEEP_CHECKED_OUT, 0), Step::press(IDOK)});
  CVDFnodeList askedList;
  askedList.AddTail(CVDFnode(asked.c_str()));
  EXPECT_EQ(askedList.AddToSourceControl("", 0x1, 1), 1);
  EXPECT_TRUE(Describe(asked).element);
  EXPECT_FALSE(Describe(asked).checked_out) << "the dialog's answer, not the word";
  EXPECT_EQ(Latest(asked).comment, "asked for");

  ExpectErrorBox({kA, "already an element"});
  CVDFnodeList again;
  again.AddTail(CVDFnode(kA.c_str()));
  EXPECT_EQ(again.AddToSourceControl("x", 0, 0), 0);
}

// ---- Command-runner operations ----

TEST_F(ElementOps, RemoveNameMoveAndUpdateRunTheirSubcommands) {
  ASSERT_TRUE(store->add_files("src", {{"dir\\a2.c", "a2\n"}}).ok());
  CheckoutInStore(kDir);
  CVDFnode removed(kA.c_str());
  ASSERT_TRUE(removed.IsControlled());
  EXPECT_EQ(removed.RemoveName(""), 1) << ::testing::PrintToString(Drain(&CCmdRunner::NextErrorLine));
  EXPECT_FALSE(Describe(kA).element);
  EXPECT_FALSE(removed.Rep()->m_StatusKnown);
  EXPECT_TRUE(AnyContains(Drain(&CCmdRunner::NextOutputLine), "Removed \"" + kA + "\"."));

  CVDFnode withComment((kDir + "\\a2.c").c_str());
  EXPECT_EQ(withComment.RemoveName("gone\r\nfor good"), 1);
  EXPECT_FALSE(Describe(kDir + "\\a2.c").element);

  const std::string moved = kDir + "\\moved.c";
  CVDFnode from(kE.c_str());
  CVDFnode to(moved.c_str());
  EXPECT_EQ(from.Move(to), 1) << ::testing::PrintToString(Drain(&CCmdRunner::NextErrorLine));
  EXPECT_TRUE(Describe(moved).element);
  EXPECT_FALSE(Describe(kE).element);
  EXPECT_EQ(to.Rep()->m_RefCount, 1) << "the operation's copy of the target is released";

  EXPECT_EQ(CVDFnode(kE.c_str()).Move(CVDFnode((kDir + "\\x.c").c_str())), 0) << "no such element";
  EXPECT_FALSE(Drain(&CCmdRunner::NextErrorLine).empty()) << "the failure is queued for the IDE";

  CVDFnode bad("M:\\dev\\src\\dir\\missing.c");
  EXPECT_EQ(bad.RemoveName(nullptr), 0);
  EXPECT_FALSE(Drain(&CCmdRunner::NextErrorLine).empty());
}

TEST_F(ElementOps, UpdateLoadsTheSelectedVersionIntoASnapshotView) {
  CheckoutInStore(kA);
  ASSERT_TRUE(write_over(kA, "alpha 2\n"));
  ASSERT_TRUE(store->checkin(kA).ok());
  const std::string snapA = std::string(kSnapRoot) + "\\src\\dir\\a.c";
  CVDFnode node(snapA.c_str());
  ASSERT_TRUE(node.IsControlled());
  EXPECT_EQ(node.Update(), 1) << ::testing::PrintToString(Drain(&CCmdRunner::NextErrorLine));
  EXPECT_EQ(ReadWin(snapA), "alpha 2\n");
  EXPECT_FALSE(node.Rep()->m_StatusKnown);
  EXPECT_EQ(g_IdleTimer.Uses(), 0);
}

// ---- Error capture ----

TEST_F(ElementOps, LibraryErrorsAreNotQueuedForTheIdeButItsOutputIs) {
  const std::string mine = NewElement("mine.c");
  const std::string theirs = NewElement("theirs.c");
  CheckoutInStore("M:\\other\\src\\dir\\theirs.c");
  ExpectErrorBox({theirs, "reserved in view other"});
  EXPECT_EQ(CVDFnode(theirs.c_str()).Checkout(nullptr, 0x2), 0);
  ExpectErrorBox({theirs, "reserved in view other"});
  CVDFnodeList list;
  list.AddTail(CVDFnode(mine.c_str()));
  list.AddTail(CVDFnode(theirs.c_str()));
  EXPECT_EQ(list.Checkout(nullptr, 0x2), 0);

  const std::vector<std::string> errors = Drain(&CCmdRunner::NextErrorLine);
  EXPECT_TRUE(errors.empty()) << "the library showed these itself: " << ::testing::PrintToString(errors);
  EXPECT_TRUE(AnyContains(Drain(&CCmdRunner::NextOutputLine), "Checked out \"" + mine + "\""));
  EXPECT_TRUE(g_CmdRunner->m_CaptureErrors) << "capture is back on after a failed operation";

  // Every other path turns it back on as well.
  user->expect_dialog(L::IDD_ADD_TO_SOURCE, {Step::press(IDCANCEL)});
  ASSERT_TRUE(write_over(kDir + "\\cancelled.c", "x\n"));
  CVDFnodeList add;
  add.AddTail(CVDFnode((kDir + "\\cancelled.c").c_str()));
  EXPECT_EQ(add.AddToSourceControl(nullptr, 0, 1), 0) << "a cancelled add is not done";
  EXPECT_TRUE(g_CmdRunner->m_CaptureErrors);
  imsg_puts(IMSG_ERROR, "after\n");
  EXPECT_EQ(Drain(&CCmdRunner::NextErrorLine), std::vector<std::string>{"after"});
  EXPECT_EQ(g_IdleTimer.Uses(), 0) << "every idle-timer use ended";
}

}  // namespace
