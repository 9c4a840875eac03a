#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/imsg_capture.h"
#include "testsupport/winfiles.h"
#include "ks/imsg.h"
#include "testsupport/scripted_user.h"
#include "ui/winui.h"
#include "vdcmndlg/fileoplist.h"
#include "vdstore/installation.h"
#include "vdstore/store.h"
#include "win/machine.h"
#include "win/winfile.h"

namespace {

using ui::Step;
using L = CFileOperationList;

const std::string kA = "M:\\dev\\src\\dir\\a.c";
const std::string kB = "M:\\dev\\src\\dir\\b.c";
const std::string kOtherB = "M:\\other\\src\\dir\\b.c";
const std::string kDir = "M:\\dev\\src\\dir";
const int64_t kOldTime = 1000000000;  // 2001

using testsupport::read_windows_file;
inline std::string read_win(const std::string& path) { return read_windows_file(path); }
inline bool exists(const std::string& path) { return testsupport::windows_path_exists(path); }
inline int64_t mtime(const std::string& path) { return testsupport::modification_time(path); }
void set_mtime(const std::string& path, int64_t seconds) {
  ASSERT_TRUE(testsupport::set_modification_time(path, seconds)) << path;
}

using OutputCapture = testsupport::ImsgCapture;

class FileOperationListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vdstore::Result<vdstore::Installation> inst = vdstore::Installation::create();
    ASSERT_TRUE(inst.ok()) << inst.message();
    vdstore::Result<vdstore::Store> s = vdstore::Store::open(inst->home());
    ASSERT_TRUE(s.ok()) << s.message();
    store.emplace(*s);
    ASSERT_TRUE(store->make_vob("src").ok());
    ASSERT_TRUE(store->make_view("dev").ok());
    ASSERT_TRUE(store->make_view("other").ok());
    ASSERT_TRUE(store->add_files("src", {{"dir\\a.c", "alpha\n"}, {"dir\\b.c", "beta\n"}}, "first").ok());
  }
  void TearDown() override { user.expect_done(); }

  vdstore::PathInfo describe(const std::string& path) {
    vdstore::Result<vdstore::PathInfo> r = store->describe(path);
    EXPECT_TRUE(r.ok()) << path << ": " << r.message();
    return r.ok() ? *r : vdstore::PathInfo{};
  }
  vdstore::VersionInfo latest(const std::string& path) {
    vdstore::Result<vdstore::History> h = store->history(path);
    EXPECT_TRUE(h.ok() && !h->versions.empty()) << path;
    return h.ok() && !h->versions.empty() ? h->versions.back() : vdstore::VersionInfo{};
  }
  void checkout_in_store(const std::string& path, bool reserved = true) {
    vdstore::CheckoutOptions o;
    o.reserved = reserved;
    vdstore::Status s = store->checkout(path, o);
    ASSERT_TRUE(s.ok()) << path << ": " << s.message();
  }
  // The product's error box, answered OK; its text must name every part.
  void expect_error_box(std::vector<std::string> parts, std::vector<std::string> absent = {}) {
    ui::Expectation e;
    e.kind = ui::PromptKind::MessageBox;
    e.text = L::kErrorCaption;
    e.answer.button = IDOK;
    e.inspect = [parts, absent](const ui::Prompt& p) {
      EXPECT_EQ(p.caption, L::kErrorCaption);
      EXPECT_EQ(p.style & MB_ICONMASK, MB_ICONERROR);
      for (const auto& part : parts) EXPECT_NE(p.text.find(part), std::string::npos) << part << " not in: " << p.text;
      for (const auto& part : absent) EXPECT_EQ(p.text.find(part), std::string::npos) << part << " in: " << p.text;
    };
    user->expect(e);
  }

  testsupport::ScriptedUserScope user;
  std::optional<vdstore::Store> store;
};

TEST_F(FileOperationListTest, CheckoutFieldsDecideTheReservation) {
  struct Case {
    const char* name;
    int reserved, unreserved_if_reserved;
    bool other_holds_reserved;
    bool done, reserved_after;
  };
  const Case cases[] = {
      {"reserved", 1, 0, false, true, true},
      {"unreserved", 0, 0, false, true, false},
      {"unreserved if reserved elsewhere", 1, 1, true, true, false},
      {"reserved elsewhere refused", 1, 0, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string leaf = std::string("dir\\") + c.name + ".c";
    ASSERT_TRUE(store->add_files("src", {{leaf, "x\n"}}).ok());
    const std::string path = "M:\\dev\\src\\" + leaf;
    if (c.other_holds_reserved) checkout_in_store("M:\\other\\src\\" + leaf);
    if (!c.done) expect_error_box({path, "reserved in view other"});

    L list;
    ASSERT_TRUE(list.AddFile(path.c_str(), 0));
    list.SetCOComment("work");
    list.m_CoReserved = c.reserved;
    list.m_CoUnreservedIfReserved = c.unreserved_if_reserved;
    EXPECT_EQ(list.CheckoutWithOptions(nullptr), c.done ? 1 : 0);
    EXPECT_EQ(list.GetAt(0)->m_Status, c.done ? VDOP_DONE : VDOP_FAILED);
    vdstore::PathInfo i = describe(path);
    EXPECT_EQ(i.checked_out, c.done);
    EXPECT_EQ(i.reserved, c.reserved_after);
  }
}

TEST_F(FileOperationListTest, NonmasteredCheckoutOnlyWhenAsked) {
  vdstore::MakeVobOptions o;
  o.replicas = {"here", "there"};
  ASSERT_TRUE(store->make_vob("shared", o).ok());
  ASSERT_TRUE(store->add_files("shared", {{"s.c", "s\n"}}).ok());
  const std::string file = "M:\\dev\\shared\\s.c";
  ASSERT_TRUE(store->set_master(file, "main", "there").ok());

  expect_error_box({file, "mastered by replica \"there\""});
  L refused;
  refused.m_CoNonmastered = 0;
  EXPECT_EQ(refused.CheckoutWithOptions(CString(file.c_str()), nullptr), 0);
  EXPECT_EQ(refused.GetAt(0)->m_Status, VDOP_FAILED);

  L list;
  list.m_CoNonmastered = 1;
  EXPECT_EQ(list.CheckoutWithOptions(CString(file.c_str()), nullptr), 1);
  vdstore::PathInfo i = describe(file);
  EXPECT_TRUE(i.checked_out && i.nonmastered && !i.reserved);
}

TEST_F(FileOperationListTest, PreserveTimeKeepsTheFileTimeThroughCheckinAndCheckout) {
  const int64_t start = ::time(nullptr);
  // Check-in: the version takes the file's time only when asked.
  checkout_in_store(kA);
  checkout_in_store(kB);
  ASSERT_TRUE(win::write_file(kA.c_str(), "alpha 2\n"));
  ASSERT_TRUE(win::write_file(kB.c_str(), "beta 2\n"));
  set_mtime(kA, kOldTime);
  set_mtime(kB, kOldTime);
  L in;
  in.AddFile(kA.c_str(), 0);
  in.m_CiPreserveTime = 1;
  ASSERT_EQ(in.CheckinWithOptions(nullptr), 1);
  EXPECT_EQ(latest(kA).mtime, kOldTime);
  EXPECT_EQ(mtime(kA), kOldTime) << "the view's file keeps its time";
  L in_now;
  in_now.m_CiPreserveTime = 0;
  ASSERT_EQ(in_now.CheckinWithOptions(CString(kB.c_str()), nullptr), 1);
  EXPECT_GE(latest(kB).mtime, start);
  EXPECT_GE(mtime(kB), start);

  // Check-out: the file keeps the version's time only when asked, else it is the check-out time.
  set_mtime(kB, kOldTime);  // a checked-in file; its time as the view shows it
  L out;
  out.AddFile(kA.c_str(), 0);
  out.m_CoPreserveTime = 1;
  ASSERT_EQ(out.CheckoutWithOptions(nullptr), 1);
  EXPECT_EQ(mtime(kA), kOldTime);
  L out_now;
  out_now.m_CoPreserveTime = 0;
  ASSERT_EQ(out_now.CheckoutWithOptions(CString(kB.c_str()), nullptr), 1);
  EXPECT_GE(mtime(kB), start);
}

TEST_F(FileOperationListTest, UncheckoutKeepsACopyOnlyWhenAsked) {
  checkout_in_store(kA);
  checkout_in_store(kB);
  ASSERT_TRUE(win::write_file(kA.c_str(), "my edit of a\n"));
  ASSERT_TRUE(win::write_file(kB.c_str(), "my edit of b\n"));
  OutputCapture out;
  L keep;
  keep.m_UncoKeepCopy = 1;
  ASSERT_EQ(keep.UncheckoutWithOptions(CString(kA.c_str()), nullptr), 1);
  EXPECT_EQ(read_win(kA + ".keep"), "my edit of a\n");
  EXPECT_EQ(read_win(kA), "alpha\n");
  EXPECT_NE(out.normal.find("saved in \"" + kA + ".keep\""), std::string::npos) << out.normal;

  L drop;
  drop.m_UncoKeepCopy = 0;
  ASSERT_EQ(drop.UncheckoutWithOptions(CString(kB.c_str()), nullptr), 1);
  EXPECT_FALSE(exists(kB + ".keep"));
  EXPECT_EQ(read_win(kB), "beta\n");
  EXPECT_FALSE(describe(kB).checked_out);
}

TEST_F(FileOperationListTest, IdenticalCheckinRefusedUnlessAsked) {
  checkout_in_store(kA);
  expect_error_box({kA, "identical"});
  L refused;
  refused.m_CiIdentical = 0;
  EXPECT_EQ(refused.CheckinWithOptions(CString(kA.c_str()), nullptr), 0);
  EXPECT_EQ(refused.GetAt(0)->m_Status, VDOP_FAILED);
  EXPECT_NE(refused.GetAt(0)->m_ErrorText.str().find("identical"), std::string::npos);
  EXPECT_TRUE(describe(kA).checked_out);

  L list;
  list.m_CiIdentical = 1;
  EXPECT_EQ(list.CheckinWithOptions(CString(kA.c_str()), nullptr), 1);
  EXPECT_EQ(describe(kA).version.text(), "\\main\\2");
}

TEST_F(FileOperationListTest, CheckinCommentFromTheListOrKeptFromTheCheckout) {
  for (const std::string& p : {kA, kB}) {
    vdstore::CheckoutOptions o;
    o.comment = "from checkout";
    ASSERT_TRUE(store->checkout(p, o).ok());
    ASSERT_TRUE(win::write_file(p.c_str(), "changed\n"));
  }
  L with;
  with.SetCIComment("line one\nline two");
  with.m_CiNoComment = 0;
  ASSERT_EQ(with.CheckinWithOptions(CString(kA.c_str()), nullptr), 1);
  EXPECT_EQ(latest(kA).comment, "line one\nline two");

  L without;
  without.SetCIComment("ignored");
  without.m_CiNoComment = 1;
  ASSERT_EQ(without.CheckinWithOptions(CString(kB.c_str()), nullptr), 1);
  EXPECT_EQ(latest(kB).comment, "from checkout");
}

TEST_F(FileOperationListTest, QueryCommentAsksForEachFile) {
  for (const std::string& p : {kA, kB}) {
    vdstore::CheckoutOptions o;
    o.comment = "co " + p.substr(p.size() - 3);
    ASSERT_TRUE(store->checkout(p, o).ok());
    ASSERT_TRUE(win::write_file(p.c_str(), "changed\n"));
  }
  for (const std::string& p : {kA, kB}) {
    const std::string leaf = p.substr(p.size() - 3);
    ui::Expectation e;
    e.kind = ui::PromptKind::Dialog;
    e.id = L::IDD_CHECKIN_COMMENT;
    e.inspect = [p, leaf](const ui::Prompt& prompt) {
      ASSERT_EQ(prompt.pages.size(), 1u);
      EXPECT_EQ(prompt.pages[0].find(L::IDC_CHECKIN_FILE)->text, p);
      EXPECT_EQ(prompt.pages[0].find(L::IDC_CHECKIN_COMMENT)->text, "co " + leaf) << "starts from the check-out's";
    };
    e.steps = {Step::set_text(L::IDC_CHECKIN_COMMENT, "typed for " + leaf), Step::press(IDOK)};
    user->expect(e);
  }
  L list;
  list.AddFile(kA.c_str(), 0);
  list.AddFile(kB.c_str(), 0);
  list.SetCIComment("not used");
  list.m_CiQueryComment = 1;
  list.m_CiNoComment = 1;
  ASSERT_EQ(list.CheckinWithOptions(nullptr), 1);
  EXPECT_EQ(latest(kA).comment, "typed for a.c");
  EXPECT_EQ(latest(kB).comment, "typed for b.c");
}

TEST_F(FileOperationListTest, CancelledCommentPromptStopsTheRestWithoutAnErrorBox) {
  checkout_in_store(kA);
  checkout_in_store(kB);
  ASSERT_TRUE(win::write_file(kA.c_str(), "changed a\n"));
  ASSERT_TRUE(win::write_file(kB.c_str(), "changed b\n"));
  user->expect_dialog(L::IDD_CHECKIN_COMMENT, {Step::press(IDOK)});
  user->expect_dialog(L::IDD_CHECKIN_COMMENT, {Step::press(IDCANCEL)});
  L list;
  list.AddFile(kA.c_str(), 0);
  list.AddFile(kB.c_str(), 0);
  list.m_CiQueryComment = 1;
  EXPECT_EQ(list.CheckinWithOptions(nullptr), 0);
  EXPECT_EQ(list.GetAt(0)->m_Status, VDOP_DONE);
  EXPECT_EQ(list.GetAt(1)->m_Status, VDOP_CANCELLED);
  EXPECT_TRUE(describe(kB).checked_out);
  EXPECT_EQ(read_win(kB), "changed b\n");
}

TEST_F(FileOperationListTest, AddMakesElementsAndPutsTheFolderBack) {
  const std::string kept = "M:\\dev\\src\\dir\\kept.c";
  const std::string in = "M:\\dev\\src\\dir\\in.c";
  ASSERT_TRUE(win::write_file(kept.c_str(), "kept\n"));
  ASSERT_TRUE(win::write_file(in.c_str(), "in\n"));
  OutputCapture out;
  L keep;
  keep.AddFile(kept.c_str(), 0);
  keep.SetATSComment("new file");
  keep.m_AtsKeepCheckedOut = 1;
  ASSERT_EQ(keep.AddToSrcWithOptions(nullptr), 1);
  vdstore::PathInfo k = describe(kept);
  EXPECT_TRUE(k.element && k.checked_out);
  EXPECT_FALSE(describe(kDir).checked_out) << "the folder the add checked out is checked in again";

  L checkin;
  checkin.AddFile(in.c_str(), 0);
  checkin.SetATSComment("new file");
  checkin.m_AtsKeepCheckedOut = 0;
  ASSERT_EQ(checkin.AddToSrcWithOptions(nullptr), 1);
  vdstore::PathInfo i = describe(in);
  EXPECT_TRUE(i.element && !i.checked_out);
  EXPECT_EQ(i.version.text(), "\\main\\1");
  EXPECT_EQ(latest(in).comment, "new file");
  EXPECT_EQ(read_win(in), "in\n");
  EXPECT_NE(out.normal.find("Created element \"" + in + "\"."), std::string::npos) << out.normal;
  EXPECT_NE(out.normal.find("Checked in \"" + in + "\" version \"\\main\\1\"."), std::string::npos) << out.normal;
  EXPECT_EQ(out.error, "");

  // A folder the user had checked out stays checked out.
  checkout_in_store(kDir);
  const std::string third = "M:\\dev\\src\\dir\\third.c";
  ASSERT_TRUE(win::write_file(third.c_str(), "3\n"));
  L again;
  ASSERT_EQ(again.AddFile(third.c_str(), 0), 1);
  ASSERT_EQ(again.AddToSrcWithOptions(nullptr), 1);
  EXPECT_TRUE(describe(third).element);
  EXPECT_TRUE(describe(kDir).checked_out);
}

TEST_F(FileOperationListTest, FailedAddPutsTheFolderBack) {
  expect_error_box({"Unable to add 1 of 1 file", kA, "already an element"});
  OutputCapture out;
  L list;
  list.AddFile(kA.c_str(), 0);
  EXPECT_EQ(list.AddToSrcWithOptions(nullptr), 0);
  EXPECT_EQ(list.GetAt(0)->m_Status, VDOP_FAILED);
  EXPECT_FALSE(describe(kDir).checked_out) << "the folder checked out for the add is not left checked out";
  EXPECT_EQ(describe(kDir).version.text(), "\\main\\1") << "and no new folder version was made";
  EXPECT_NE(out.error.find("Unable to add \"" + kA + "\""), std::string::npos) << out.error;
}

TEST_F(FileOperationListTest, AddToSrcAsksForTheCommentAndKeepOption) {
  const std::string file = "M:\\dev\\src\\dir\\asked.c";
  ASSERT_TRUE(win::write_file(file.c_str(), "asked\n"));
  user->expect_dialog(L::IDD_ADD_TO_SOURCE, {Step::press(IDCANCEL)});
  L cancelled;
  cancelled.AddFile(file.c_str(), 0);
  EXPECT_EQ(cancelled.AddToSrc(nullptr), 0);
  EXPECT_EQ(cancelled.GetAt(0)->m_Status, VDOP_CANCELLED);
  EXPECT_FALSE(describe(file).element);

  user->expect_dialog(L::IDD_ADD_TO_SOURCE, {Step::set_text(L::IDC_ADD_COMMENT, "asked for"),
                                             Step::set_check(L::IDC_ADD_KEEP_CHECKED_OUT, 1), Step::press(IDOK)});
  L list;
  list.AddFile(file.c_str(), 0);
  EXPECT_EQ(list.AddToSrc(nullptr), 1);
  vdstore::PathInfo i = describe(file);
  EXPECT_TRUE(i.element && i.checked_out);
  vdstore::Result<std::vector<vdstore::CheckoutInfo>> cos = store->checkouts(file);
  ASSERT_TRUE(cos.ok() && cos->size() == 1u);
  EXPECT_EQ((*cos)[0].comment, "asked for");
}

TEST_F(FileOperationListTest, FailedCheckinKeepsTheUsersWorkAndShowsTheErrorBox) {
  checkout_in_store(kB, false);
  checkout_in_store(kOtherB, false);
  ASSERT_TRUE(win::write_file(kOtherB.c_str(), "theirs\n"));
  ASSERT_TRUE(store->checkin(kOtherB, {}).ok());
  ASSERT_TRUE(win::write_file(kB.c_str(), "my work\n"));

  expect_error_box({"Unable to check in 1 of 1 file", kB, "latest version"});
  L list;
  EXPECT_EQ(list.CheckinWithOptions(CString(kB.c_str()), nullptr), 0);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetAt(0)->m_Status, VDOP_FAILED);
  EXPECT_EQ(read_win(kB), "my work\n");
  EXPECT_TRUE(describe(kB).checked_out);
}

TEST_F(FileOperationListTest, ProgressToNormalOutputFailuresToErrorOutputAndTheBox) {
  checkout_in_store(kOtherB);
  expect_error_box({kB}, {kA});
  OutputCapture out;
  L list;
  list.AddFile(kA.c_str(), 0);
  list.AddFile(kB.c_str(), 0);
  list.m_CoReserved = 1;
  list.m_CoUnreservedIfReserved = 0;
  EXPECT_EQ(list.CheckoutWithOptions(nullptr), 0) << "not every file was checked out";
  EXPECT_EQ(list.GetAt(0)->m_Status, VDOP_DONE);
  EXPECT_EQ(list.GetAt(1)->m_Status, VDOP_FAILED);
  EXPECT_EQ(out.normal, "Checked out \"" + kA + "\" from version \"\\main\\1\".\n");
  EXPECT_EQ(out.error.find("Unable to check out \"" + kB + "\": "), 0u) << out.error;
  EXPECT_EQ(out.error.find(kA), std::string::npos) << out.error;
}

TEST_F(FileOperationListTest, ListEdges) {
  L list;
  EXPECT_EQ(list.AddFile(nullptr, 0), 0);
  EXPECT_EQ(list.AddFile("", 0), 0);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetAt(0), nullptr);
  EXPECT_EQ(list.CheckoutWithOptions(nullptr), 1) << "nothing to do, nothing failed";
  ASSERT_EQ(list.AddFile(kA.c_str(), 0), 1);
  EXPECT_EQ(list.GetAt(-1), nullptr);
  EXPECT_EQ(list.GetAt(1), nullptr);
  ASSERT_EQ(list.CheckoutWithOptions(CString(kB.c_str()), nullptr), 1);
  EXPECT_EQ(list.GetCount(), 1) << "the one-file form runs on that file alone";
  EXPECT_STREQ(list.GetAt(0)->GetPath(), kB.c_str());
  EXPECT_FALSE(describe(kA).checked_out);
}

TEST(FileOperationListNoInstallation, EveryFileFailsWithTheReason) {
  testsupport::ScriptedUserScope user;
  ui::Expectation e;
  e.kind = ui::PromptKind::MessageBox;
  e.text = "Unable to check in 2 of 2 files";
  e.answer.button = IDOK;
  user->expect(e);
  L list;
  list.AddFile("C:\\work\\a.c", 0);
  list.AddFile("C:\\work\\b.c", 0);
  list.m_CiQueryComment = 1;  // no prompt: nothing can be checked in
  EXPECT_EQ(list.CheckinWithOptions(nullptr), 0);
  EXPECT_EQ(list.GetAt(1)->m_Status, VDOP_FAILED);
  EXPECT_FALSE(list.GetAt(1)->m_ErrorText.IsEmpty());
  user.expect_done();
}

}  // namespace
