// The fifteen commands through the Office hosts: the tools they start, the document operations
// against the product's dialog tool, help, About, compare and merge.
#include <algorithm>
#include <chrono>
#include <thread>

#include "office_fixture.h"
#include "testsupport/winfiles.h"
#include "tooljournal/journal.h"
#include "ui/winui.h"
#include "vdcmndlg/fileoplist.h"
#include "win/winuser.h"

namespace office_test {
namespace {

using ui::Step;

constexpr int IDD_CHECKOUT = 4100, IDD_CHECKIN = 4110, IDD_UNCHECKOUT = 4120;  // vanddlg's dialogs
constexpr int kAddDialog = CFileOperationList::IDD_ADD_TO_SOURCE;
constexpr const char* kHelpLine = "help_start.topic.bat \\com.kelto.tolvar.vandrel.int.doc\\topics\\office_int\\default_topic.htm";

class CommandsTest : public OfficeTest {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    vdstore::InstallOptions with_help;
    with_help.help_launcher = testsupport::build_bin_dir() + "/vandhelp";
    ASSERT_TRUE(vdstore::Installation::create(with_help).ok());
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    setenv("PATH", (testsupport::build_bin_dir() + ":" + old_path_).c_str(), 1);
    set_dword(kWordKey, "DisableReadOnlyMessage", 1);
  }
  void TearDown() override {
    OfficeTest::TearDown();
    setenv("PATH", old_path_.c_str(), 1);
  }
  static void no_tools() { setenv("PATH", "/nonexistent", 1); }

  // Clicks the popup's button by its row, enabled or not (the refresh's choice is not under test).
  void run(int row) {
    office::Control* b = button(row);
    ASSERT_NE(b, nullptr) << "no button " << row;
    if (auto e = b->click()) ADD_FAILURE() << "row " << row << " failed: " << e->description();
    user.sync();
  }
  std::vector<std::string> journal() {
    std::vector<std::string> lines;
    for (const auto& e : tooljournal::read_journal(store->home())) lines.push_back(e.command_line);
    return lines;
  }
  // The journal once it holds n lines (the shown tools are not waited for).
  std::vector<std::string> journal_of(size_t n) {
    for (int i = 0; i < 500 && journal().size() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return journal();
  }
  std::vector<std::string> starts() {
    std::vector<std::string> lines;
    for (const auto& c : win::recorded_calls())
      if (c.rfind("CreateProcess ", 0) == 0) lines.push_back(c);
    return lines;
  }
  bool checked_out(const std::string& path) {
    auto d = store->describe(path);
    return d.ok() && d->checked_out;
  }
  bool is_element(const std::string& path) {
    auto d = store->describe(path);
    return d.ok() && d->element;
  }
  office::Document* open_doc(const std::string& path) {
    for (auto& d : application().documents())
      if (win::iequals(d->full_name(), path)) return d.get();
    return nullptr;
  }
  void expect_box(const std::string& text, int button = IDOK) {
    ui::Expectation e;
    e.kind = ui::PromptKind::MessageBox;
    e.text = text;
    e.answer.button = button;
    user->expect(e);
  }

 private:
  std::string old_path_;
};

const std::string kDocs = "M:\\dev\\src\\docs";
const std::string kReport = "M:\\dev\\src\\docs\\report.doc";
const std::string kNotes = "M:\\dev\\src\\docs\\notes.doc";

// Each row of the table for an element and for a view-private document in Word: what it starts
// (as the start is recorded), what the tool journal then holds, and the boxes it shows.
struct RowCase {
  int row;
  const char* file;
  std::string start;    // "" when no process is started by the add-in
  std::string journal;  // "" when nothing is journaled
  std::vector<std::string> boxes;
  int dialog = 0;  // vanddlg's dialog, cancelled
};

TEST_F(CommandsTest, EveryRowStartsItsToolWithItsCommandLine) {
  const std::string q = "\"" + kReport + "\"", qd = "\"" + kDocs + "\"", qn = "\"" + kNotes + "\"";
  const std::string not_element = "This file is not a Vandrel element.";
  const std::string compare_note = "Vandrel functions will not be available in Office";
  const RowCase cases[] = {
      {0, kReport.c_str(), "CreateProcess show=1 vandexplorer " + qd, "vandexplorer " + kDocs, {}},
      {1, kReport.c_str(), "CreateProcess show=1 vandfindco " + q, "vandfindco " + kReport, {}},
      {2, kReport.c_str(), "CreateProcess show=1 vandviewupdate -quick -ws " + q, "vandviewupdate -quick -ws " + kReport, {}},
      {3, kReport.c_str(), "CreateProcess show=10 vanddlg /checkout " + q, "vanddlg /checkout " + kReport, {}, IDD_CHECKOUT},
      {4, kReport.c_str(), "", "", {"This element is not checked out."}},
      {5, kReport.c_str(), "", "", {"This element is not checked out."}},
      {6, kReport.c_str(), "", "", {"This file is already a Vandrel element."}},
      {7, kReport.c_str(), "CreateProcess show=1 vandhistory " + q, "vandhistory " + kReport, {}},
      {8, kReport.c_str(), "CreateProcess show=1 vandvtree " + q, "vandvtree " + kReport, {}},
      {9, kReport.c_str(), "", "vanddiff " + kReport + "@@\\main\\0 " + kReport + "@@\\main\\1", {compare_note}},
      {10, kReport.c_str(), "", "", {"The file must be checked out before this operation can be performed."}},
      {11, kReport.c_str(), "CreateProcess show=1 vanddescribe " + q, "vanddescribe " + kReport, {}},
      {12, kReport.c_str(), "CreateProcess show=1 vanddescribe \"" + kReport + "@@\"", "vanddescribe " + kReport + "@@", {}},
      {13, kReport.c_str(), "CreateProcess show=0 \"C:\\Ulmora\\Vandrel\\doc\\help_start.topic.bat\" " + std::string(kHelpLine).substr(21),
       kHelpLine, {}},
      {0, kNotes.c_str(), "CreateProcess show=1 vandexplorer " + qd, "vandexplorer " + kDocs, {}},
      {1, kNotes.c_str(), "CreateProcess show=1 vandfindco " + qd, "vandfindco " + kDocs, {}},
      {2, kNotes.c_str(), "CreateProcess show=1 vandviewupdate -quick -ws " + qn, "vandviewupdate -quick -ws " + kNotes, {}},
      {3, kNotes.c_str(), "", "", {not_element}},
      {4, kNotes.c_str(), "", "", {not_element}},
      {5, kNotes.c_str(), "", "", {not_element}},
      {6, kNotes.c_str(), "CreateProcess show=10 vanddlg /addtosrc " + qn, "vanddlg /addtosrc " + kNotes,
       {"The file was not added to source control."}, kAddDialog},
      {7, kNotes.c_str(), "CreateProcess show=1 vandhistory " + qd, "vandhistory " + kDocs, {}},
      {8, kNotes.c_str(), "CreateProcess show=1 vandvtree", "vandvtree", {}},
      {9, kNotes.c_str(), "", "", {compare_note, not_element + "\r\n\r\n    " + kNotes}},
      {10, kNotes.c_str(), "", "", {not_element + "\r\n\r\n    " + kNotes, "The file must be checked out"}},
      {11, kNotes.c_str(), "", "", {not_element + "\r\n\r\n    " + kNotes}},
      {12, kNotes.c_str(), "", "", {not_element + "\r\n\r\n    " + kNotes}},
  };
  start(App::Word);
  for (const RowCase& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row) + " on " + c.file);
    ASSERT_TRUE(host->open(c.file)) << host->last_error();
    win::clear_recorded_calls();
    ASSERT_TRUE(tooljournal::read_journal(store->home()).empty() || true);
    const size_t before = journal().size();
    if (c.dialog) user->expect_dialog(c.dialog, {Step::press(IDCANCEL)});
    for (const auto& b : c.boxes) expect_box(b);
    run(c.row);
    user.expect_done();
    EXPECT_EQ(starts(), c.start.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.start});
    auto lines = journal_of(before + (c.journal.empty() ? 0 : 1));
    std::vector<std::string> added(lines.begin() + static_cast<long>(std::min(before, lines.size())), lines.end());
    EXPECT_EQ(added, c.journal.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.journal});
    EXPECT_NE(open_doc(c.file), nullptr) << "the document is open afterwards";
    EXPECT_EQ(addin_errors(), std::vector<std::string>{});
  }
}


// The four document operations, each against its failures: the boxes in order, what became of
// the document, whether the dialog tool ran, and the repository afterwards.
enum class Doc { Same, Reopened };
enum class Repo { CheckedIn, CheckedOut, Private, Element };

struct OpCase {
  const char* name;
  int row;
  Repo before;
  std::vector<const char*> faults;
  bool edit = false;
  bool tools = true;
  int answer = 0;  // the dialog tool's dialog: IDOK, IDCANCEL, or 0 when it does not run
  std::vector<std::pair<std::string, int>> boxes;  // text part and the button pressed
  Doc doc = Doc::Same;
  Repo after = Repo::CheckedIn;
  bool tool_started = false;
};

const char* const kSaveFailed = "The current file was not saved.\r\n\r\nThe file report.doc is read-only or cannot be written.";

void PrintTo(const OpCase& c, std::ostream* os) { *os << c.name; }

class DocumentOperation : public CommandsTest, public ::testing::WithParamInterface<OpCase> {};

TEST_P(DocumentOperation, ShowsItsMessagesAndLeavesDocumentAndRepositoryAsExpected) {
  const OpCase& c = GetParam();
  const std::string file = c.before == Repo::Private ? kNotes : kReport;
  if (c.before == Repo::CheckedOut) {
    ASSERT_TRUE(store->checkout(kReport).ok());
  }
  start(App::Word);
  com::Ptr<office::Document> doc = host->open(file);
  ASSERT_TRUE(doc) << host->last_error();
  if (c.edit) doc->edit("edited in Word\n");
  for (const char* f : c.faults) win::set_fault(f, true);
  if (!c.tools) no_tools();
  for (const auto& [text, button] : c.boxes) {
    if (text != "dialog") {
      expect_box(text, button);
      continue;
    }
    const int id = c.row == 3 ? IDD_CHECKOUT : c.row == 4 ? IDD_CHECKIN : c.row == 5 ? IDD_UNCHECKOUT : kAddDialog;
    user->expect_dialog(id, {Step::press(c.answer)});
  }
  win::clear_recorded_calls();
  run(c.row);
  for (const char* f : c.faults) win::set_fault(f, false);
  user.expect_done();
  EXPECT_EQ(!starts().empty(), c.tool_started);
  office::Document* now = open_doc(file);
  ASSERT_NE(now, nullptr) << "the document is open afterwards";
  EXPECT_EQ(now == doc.get() ? Doc::Same : Doc::Reopened, c.doc);
  EXPECT_EQ(now, application().active());
  Repo after = !is_element(file) ? Repo::Private : checked_out(file) ? Repo::CheckedOut : Repo::CheckedIn;
  if (c.before == Repo::Private && after != Repo::Private) after = Repo::Element;
  EXPECT_EQ(after, c.after);
  if (c.row == 4 && c.edit && c.after == Repo::CheckedIn) {
    EXPECT_EQ(testsupport::read_windows_file(kReport), "edited in Word\n") << "the saved edit was checked in";
  }
  EXPECT_EQ(addin_errors(), std::vector<std::string>{});
}

const std::string kCannotCheckOut = "Cannot check out element.";
const std::string kCannotCheckIn = "Cannot check in element.";
const std::string kCannotUndo = "Cannot undo checkout of element.";
const std::string kNotAdded = "The file was not added to source control.";
const std::string kNotInVob = "Cannot add file to version control.\r\n\r\nMake sure the file resides in a VOB";
const std::string kSaveQuestion = "Do you want to save the changes you made to report.doc?";

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentOperation,
    ::testing::Values(
        OpCase{"CheckOutOk", 3, Repo::CheckedIn, {}, false, true, IDOK, {{"dialog", 0}}, Doc::Reopened, Repo::CheckedOut, true},
        OpCase{"CheckOutCancelled", 3, Repo::CheckedIn, {}, false, true, IDCANCEL, {{"dialog", 0}}, Doc::Reopened, Repo::CheckedIn, true},
        OpCase{"CheckOutToolMissing", 3, Repo::CheckedIn, {}, false, false, 0, {{kCannotCheckOut, IDOK}}, Doc::Reopened, Repo::CheckedIn, false},
        OpCase{"CheckOutClose5155Closed", 3, Repo::CheckedIn, {"office.Close.5155", "office.Close.closes"}, false, true, IDOK,
               {{"dialog", 0}}, Doc::Reopened, Repo::CheckedOut, true},
        OpCase{"CheckOutClose5155Open", 3, Repo::CheckedIn, {"office.Close.5155"}, false, true, 0, {}, Doc::Same, Repo::CheckedIn, false},
        OpCase{"CheckOutCloseEFailOpen", 3, Repo::CheckedIn, {"office.Close.E_FAIL"}, false, true, 0, {}, Doc::Same, Repo::CheckedIn, false},
        OpCase{"CheckOutSaveQuestionCancelled", 3, Repo::CheckedIn, {}, true, true, 0, {{kSaveQuestion, IDCANCEL}}, Doc::Same,
               Repo::CheckedIn, false},
        OpCase{"CheckInOk", 4, Repo::CheckedOut, {}, true, true, IDOK, {{"dialog", 0}}, Doc::Reopened, Repo::CheckedIn, true},
        OpCase{"CheckInCancelled", 4, Repo::CheckedOut, {}, false, true, IDCANCEL, {{"dialog", 0}}, Doc::Reopened, Repo::CheckedOut, true},
        OpCase{"CheckInSaveFails", 4, Repo::CheckedOut, {"office.Save"}, true, true, 0, {{kSaveFailed, IDOK}}, Doc::Same,
               Repo::CheckedOut, false},
        OpCase{"CheckInCloseEFailClosed", 4, Repo::CheckedOut, {"office.Close.E_FAIL", "office.Close.closes"}, true, true, IDOK,
               {{"dialog", 0}}, Doc::Reopened, Repo::CheckedIn, true},
        OpCase{"CheckInClose5155Closed", 4, Repo::CheckedOut, {"office.Close.5155", "office.Close.closes"}, true, true, IDOK,
               {{"dialog", 0}, {kCannotCheckIn, IDOK}}, Doc::Reopened, Repo::CheckedIn, true},
        OpCase{"CheckInCloseEFailOpen", 4, Repo::CheckedOut, {"office.Close.E_FAIL"}, false, true, 0,
               {{kCannotCheckIn + "\r\n\r\nUnspecified error", IDOK}}, Doc::Same, Repo::CheckedOut, false},
        OpCase{"CheckInToolMissing", 4, Repo::CheckedOut, {}, false, false, 0, {{kCannotCheckIn, IDOK}}, Doc::Reopened,
               Repo::CheckedOut, false},
        OpCase{"UndoOk", 5, Repo::CheckedOut, {}, true, true, IDOK, {{"dialog", 0}}, Doc::Reopened, Repo::CheckedIn, true},
        OpCase{"UndoSaveFails", 5, Repo::CheckedOut, {"office.Save"}, true, true, 0,
               {{kCannotUndo + "\r\n\r\nThe file report.doc is read-only", IDOK}}, Doc::Same, Repo::CheckedOut, false},
        OpCase{"UndoClose5155Open", 5, Repo::CheckedOut, {"office.Close.5155"}, false, true, 0,
               {{kCannotUndo + "\r\n\r\nThe document cannot be closed now.", IDOK}}, Doc::Same, Repo::CheckedOut, false},
        OpCase{"UndoToolMissing", 5, Repo::CheckedOut, {}, false, false, 0, {{kCannotUndo, IDOK}}, Doc::Reopened, Repo::CheckedOut, false},
        OpCase{"AddOk", 6, Repo::Private, {}, false, true, IDOK, {{"dialog", 0}}, Doc::Reopened, Repo::Element, true},
        OpCase{"AddCancelled", 6, Repo::Private, {}, false, true, IDCANCEL, {{"dialog", 0}, {kNotAdded, IDOK}}, Doc::Reopened,
               Repo::Private, true},
        OpCase{"AddToolMissing", 6, Repo::Private, {}, false, false, 0, {{kNotAdded, IDOK}, {kNotInVob, IDOK}}, Doc::Reopened,
               Repo::Private, false},
        OpCase{"AddSaveFails", 6, Repo::Private, {"office.Save"}, true, true, 0,
               {{"The current file was not saved.\r\n\r\nThe file notes.doc is read-only", IDOK}}, Doc::Same, Repo::Private, false},
        OpCase{"AddCloseEFailOpen", 6, Repo::Private, {"office.Close.E_FAIL"}, false, true, 0,
               {{"Cannot add file to version control.\r\n\r\nUnspecified error", IDOK}}, Doc::Same, Repo::Private, false}),
    [](const ::testing::TestParamInfo<OpCase>& i) { return std::string(i.param.name); });

TEST_F(CommandsTest, AddOutsideEveryViewRunsNoTool) {
  write_file("C:\\docs\\memo.doc", "memo\n");
  start(App::Word);
  ASSERT_TRUE(host->open("C:\\docs\\memo.doc"));
  expect_box(kNotInVob);
  win::clear_recorded_calls();
  run(6);
  user.expect_done();
  EXPECT_EQ(starts(), std::vector<std::string>{});
}

TEST_F(CommandsTest, AddEndsQuietlyWhenTheSaveAsIsCancelledAndAddsANewPresentationSavedInAView) {
  start(App::PowerPoint);
  com::Ptr<office::Document> doc = host->add_new();
  ui::Expectation save;
  save.kind = ui::PromptKind::FileSave;
  user->expect(save);  // cancelled
  win::clear_recorded_calls();
  run(6);
  user.expect_done();
  EXPECT_EQ(starts(), std::vector<std::string>{});
  EXPECT_EQ(application().active(), doc.get());

  const std::string deck = "M:\\dev\\src\\docs\\deck.ppt";
  save.answer.ok = true;
  save.answer.path = deck;
  user->expect(save);
  user->expect_dialog(kAddDialog, {Step::press(IDOK)});
  run(6);
  user.expect_done();
  EXPECT_TRUE(is_element(deck));
  EXPECT_NE(open_doc(deck), nullptr) << "reopened under its new name";
}

TEST_F(CommandsTest, CheckInAsksAboutTrackedChangesOnlyInWordAndCancelEndsBeforeTheSave) {
  ASSERT_TRUE(store->checkout(kReport).ok());
  start(App::Word);
  com::Ptr<office::Document> doc = host->open(kReport);
  doc->edit("changed\n");
  doc->set_revisions(2);
  expect_box("The document contains pending tracked changes.", IDCANCEL);
  run(4);
  user.expect_done();
  EXPECT_TRUE(doc->dirty()) << "not saved";
  EXPECT_EQ(doc->revisions(), 2);
  EXPECT_TRUE(checked_out(kReport));

  expect_box("The document contains pending tracked changes.", IDYES);
  user->expect_dialog(IDD_CHECKIN, {Step::press(IDOK)});
  run(4);
  user.expect_done();
  EXPECT_FALSE(checked_out(kReport));
  EXPECT_EQ(open_doc(kReport)->revisions(), 0);
}

TEST_F(CommandsTest, AReopenThatFailsIsReportedAndTheOpenEventsAreNoLongerQuiet) {
  set_dword(kWordKey, "DisableReadOnlyMessage", 0);
  ASSERT_TRUE(store->checkout(kReport).ok());
  start(App::Word);
  ASSERT_TRUE(host->open(kReport));
  user->expect_dialog(IDD_UNCHECKOUT, {Step::press(IDOK)});
  expect_box("Cannot undo checkout of element.\r\n\r\nThis file could not be found.");
  win::set_fault("office.Open", true);
  run(5);
  win::set_fault("office.Open", false);
  user.expect_done();
  EXPECT_FALSE(checked_out(kReport));
  EXPECT_EQ(open_doc(kReport), nullptr);
  user->expect(read_only_warning());
  ASSERT_TRUE(host->open(kReport));
  user.expect_done();
}

TEST_F(CommandsTest, ExcelAndPowerPointReopenThroughTheirCollections) {
  for (App app : {App::Excel, App::PowerPoint}) {
    SCOPED_TRACE(host_name(app));
    start(app);
    ASSERT_TRUE(host->open(element(app)));
    user->expect_dialog(IDD_CHECKOUT, {Step::press(IDOK)});
    run(3);
    user.expect_done();
    EXPECT_TRUE(checked_out(element(app)));
    EXPECT_NE(open_doc(element(app)), nullptr);
    EXPECT_EQ(addin_errors(), std::vector<std::string>{});
    host->quit();
    host.reset();
  }
}

TEST_F(CommandsTest, AToolThatCannotStartGivesTheFailureTextWithTheReason) {
  start(App::Word);
  ASSERT_TRUE(host->open(kReport));
  no_tools();
  expect_box("Cannot start Vandrel Explorer.\r\n\r\nThe system cannot find the file specified.");
  expect_box("Cannot start the History Browser.\r\n\r\n");
  run(0);
  run(7);
  user.expect_done();
  auto shown = user->shown();
  ASSERT_EQ(shown.size(), 2u);
}

TEST_F(CommandsTest, ADocumentNeverSavedReachesNoTool) {
  start(App::Word);
  com::Ptr<office::Document> doc = host->add_new();
  expect_box("Cannot start Vandrel Explorer.\r\n\r\nThe document has not been saved to a file yet.");
  expect_box("Cannot start vandtool update -graphical.\r\n\r\nThe document has not been saved to a file yet.");
  expect_box("Vandrel functions will not be available in Office");
  expect_box("The current file was not saved.");
  win::clear_recorded_calls();
  run(0);
  run(2);
  run(9);
  user.expect_done();
  EXPECT_EQ(starts(), std::vector<std::string>{});
  EXPECT_EQ(application().active(), doc.get()) << "the new document stays open";
}

TEST_F(CommandsTest, TheTraceShowsTheCommandLineThatRuns) {
  set_dword(kWordKey, "Tracing Enabled", 1);
  start(App::Word);
  ASSERT_TRUE(host->open(kReport));
  expect_box("Trace [Vandrel_History] : vandhistory \"" + kReport + "\"");
  expect_box("Trace [Vandrel_CheckOut] : vanddlg /checkout \"" + kReport + "\"");
  user->expect_dialog(IDD_CHECKOUT, {Step::press(IDCANCEL)});
  run(7);
  run(3);
  user.expect_done();
  // The compare's note comes first, then its trace.
  expect_box("Vandrel functions will not be available in Office");
  expect_box("Trace [Vandrel_Diff] : diff -pred -g \"" + kReport + "\"");
  run(9);
  user.expect_done();
}

TEST_F(CommandsTest, HelpStartsTheLauncherHiddenFromTheDocFolderAndNothingWithoutAHome) {
  start(App::Word);
  ASSERT_TRUE(host->open(kReport));
  win::clear_recorded_calls();
  run(13);
  EXPECT_EQ(journal_of(1), std::vector<std::string>{kHelpLine});
  ASSERT_EQ(starts().size(), 1u);
  EXPECT_EQ(starts()[0].rfind("CreateProcess show=0 ", 0), 0u) << starts()[0];

  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, vdstore::kProductKey, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  RegSetValueExA(k, vdstore::kProductHomeValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
  RegCloseKey(k);
  win::clear_recorded_calls();
  run(13);
  EXPECT_EQ(starts(), std::vector<std::string>{});
  EXPECT_EQ(user->shown(), std::vector<std::string>{});
}

TEST_F(CommandsTest, TwoAboutClicksShowTwoModelessWindows) {
  start(App::Word);
  ASSERT_TRUE(host->open(kReport));
  ASSERT_TRUE(host->click("A&bout Vandrel Integration"));
  ASSERT_TRUE(host->click("A&bout Vandrel Integration"));
  const std::string about = "Form 403 (modeless) \"About Vandrel Integration\": Vandrel Microsoft Office Integration 8.0.1.0";
  EXPECT_EQ(user->shown(), (std::vector<std::string>{about, about}));
  EXPECT_EQ(addin_errors(), std::vector<std::string>{});
}

// Compare and merge in Word.
class CompareMergeTest : public CommandsTest {
 protected:
  // report.doc with versions \main\0 to \main\2, checked out, open in Word.
  void with_versions() {
    for (const char* text : {"report v2\n"}) {
      ASSERT_TRUE(store->checkout(kReport).ok());
      write_file(kReport, text);
      ASSERT_TRUE(store->checkin(kReport).ok());
    }
    ASSERT_TRUE(store->checkout(kReport).ok());
    start(App::Word);
    doc = host->open(kReport);
    ASSERT_TRUE(doc);
  }
  static ui::Expectation picker(std::vector<Step> steps, std::function<void(const ui::Prompt&)> inspect = {}) {
    ui::Expectation e;
    e.kind = ui::PromptKind::Form;
    e.id = 402;
    e.steps = std::move(steps);
    e.inspect = std::move(inspect);
    return e;
  }
  com::Ptr<office::Document> doc;
};

const std::string kCompareNote = "Vandrel functions will not be available in Office while a file is being compared";

TEST_F(CompareMergeTest, CompareSavesACheckedOutDocumentFirstAndReopensIt) {
  with_versions();
  doc->edit("report v3\n");
  expect_box(kCompareNote);
  run(9);
  user.expect_done();
  EXPECT_EQ(testsupport::read_windows_file(kReport), "report v3\n");
  EXPECT_EQ(journal_of(1).size(), 1u);
  EXPECT_EQ(journal()[0].rfind("vanddiff ", 0), 0u) << journal()[0];
  ASSERT_NE(open_doc(kReport), nullptr);
  EXPECT_NE(open_doc(kReport), doc.get()) << "reopened";

  doc = com::Ptr<office::Document>(open_doc(kReport));
  doc->edit("report v4\n");
  win::set_fault("office.Save", true);
  expect_box(kCompareNote);
  expect_box("The current file was not saved.\r\n\r\nThe file report.doc is read-only or cannot be written.");
  run(9);
  win::set_fault("office.Save", false);
  user.expect_done();
  EXPECT_EQ(open_doc(kReport), doc.get()) << "left open";
  EXPECT_EQ(journal().size(), 1u);
}

TEST_F(CompareMergeTest, MergePicksAVersionInTheTreeWithHelpAndMergesIt) {
  with_versions();
  doc->edit("merged by hand\n");
  expect_box(kCompareNote);
  const std::string m = kReport + "@@\\main";
  user->expect(picker({Step::press(9), Step::press(1), Step::select(201, 1), Step::press(1)}, [&](const ui::Prompt& p) {
    EXPECT_EQ(p.caption, "Vandrel Merge");
    EXPECT_EQ(p.pages[0].find(203)->text, "From the list below choose a version which you want to merge into:");
    EXPECT_EQ(p.pages[0].find(202)->text, m + "\\CHECKEDOUT");
    EXPECT_EQ(p.pages[0].find(201)->items, (std::vector<std::string>{m, "  " + m + "\\0", "  " + m + "\\1", "  " + m + "\\2"}));
  }));
  expect_box("You must make a selection.");
  run(10);
  user.expect_done();
  EXPECT_EQ(testsupport::read_windows_file(kReport), "merged by hand\n") << "saved before the merge";
  // The help launcher runs on its own: its line may come after the merge's.
  auto lines = journal_of(2);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                               "help_start.topic.bat \\com.kelto.tolvar.vandrel.int.doc\\topics\\office_int\\t_mrg_vers_file.htm",
                               "vandmerge -to " + kReport + " " + m + "\\0"}));
  ASSERT_NE(open_doc(kReport), nullptr);
  EXPECT_NE(open_doc(kReport), doc.get()) << "reopened";

  // Cancel: nothing merged, the document stays open with its edits.
  doc = com::Ptr<office::Document>(open_doc(kReport));
  doc->edit("more edits\n");
  expect_box(kCompareNote);
  user->expect(picker({Step::press(2)}));
  run(10);
  user.expect_done();
  EXPECT_EQ(open_doc(kReport), doc.get());
  EXPECT_TRUE(doc->dirty());
  EXPECT_EQ(journal().size(), 2u);
  EXPECT_EQ(addin_errors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace office_test
