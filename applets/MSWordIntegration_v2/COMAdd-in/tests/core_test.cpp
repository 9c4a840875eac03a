// The add-in's parts called directly against a host that has not loaded it: the error model,
// the utilities, the resource provider, the element queries, the save per host and the
// refresh's recovery by error number.
#include "AddinState.h"
#include "AppEvents.h"
#include "Commands.h"
#include "Designers.h"
#include "ElementQueries.h"
#include "MenuBuild.h"
#include "MenuRefresh.h"
#include "Resources.h"
#include "SaveFile.h"
#include "Utilities.h"
#include "com/picture.h"
#include "ks/clp.h"
#include "nt/nt.h"
#include "office_fixture.h"
#include "ui/winui.h"

namespace office_test {
namespace {

using namespace vdmsoaddin;

// The add-in's state bound to a host that runs without loading it.
class CoreTest : public OfficeTest {
 protected:
  void bind(App app) {
    host = std::make_unique<office::Host>(app);
    AddinState& s = state();
    s.gApp = vb::Object(com::Variant(host->application_dispatch()));
    ASSERT_FALSE(vbres::GetResourceProvider("vdmsoaddin", s.gRes));
  }
  void TearDown() override {
    if (host) host->quit();
    reset_state();
    OfficeTest::TearDown();
  }
  com::Ptr<IDispatch> app_system() {
    return com::Dispatch(host->application_dispatch()).get("System").to_dispatch();
  }
  com::Ptr<office::Document> open_quiet(const std::string& path) {
    set_dword(kWordKey, "DisableReadOnlyMessage", 1);
    auto doc = host->open(path);
    EXPECT_TRUE(doc) << host->last_error();
    state().gActiveDoc = vb::Object(com::Variant(static_cast<IDispatch*>(doc.get())));
    return doc;
  }
};

template <class F>
int raised(F&& f) {
  try {
    f();
  } catch (const com::Error& e) {
    return vb::ErrNumber(e);
  }
  return 0;
}

TEST(ErrorModel, NumbersComeFromTheHresultAsTheBasicRuntimeGivesThem) {
  struct {
    HRESULT hr;
    int number;
  } cases[] = {{static_cast<HRESULT>(0x800A005B), 91},     {static_cast<HRESULT>(0x800A01A8), 424},
               {static_cast<HRESULT>(0x800A01C2), 450},    {static_cast<HRESULT>(0x800A1098), 4248},
               {static_cast<HRESULT>(0x800A1735), 5941},   {static_cast<HRESULT>(0x800A1423), 5155},
               {E_FAIL, -2147467259},                      {static_cast<HRESULT>(-1), -1},
               {static_cast<HRESULT>(0x80040154), static_cast<int>(0x80040154)}};
  for (auto c : cases) {
    EXPECT_EQ(vb::ErrNumber(c.hr), c.number) << std::hex << c.hr;
    if (c.number > 0 && c.number < 0x10000) {
      EXPECT_EQ(vb::hresult_of(c.number), c.hr);
    }
  }
  EXPECT_EQ(raised([] { vb::Object().Get("Name"); }), 91) << "an empty object reference";
  EXPECT_EQ(raised([] { vb::Object(com::Variant("text")).Get("Name"); }), 424) << "a value used as an object";
  com::Variant null_object;
  null_object.vt = VT_DISPATCH;
  null_object.pdispVal = nullptr;
  EXPECT_TRUE(vb::Object(null_object).Is_Nothing());
}

TEST_F(CoreTest, RegGetDwordTakesOnlyADwordAndOtherwiseTheDefault) {
  const std::string key = "Software\\Ulmora\\Vandrel\\CurrentVersion\\Test";
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
  const DWORD seven = 7, minus = 0xFFFFFFFF;
  const BYTE two[2] = {1, 0};
  RegSetValueExA(k, "dword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), 4);
  RegSetValueExA(k, "minus", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&minus), 4);
  RegSetValueExA(k, "text", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
  RegSetValueExA(k, "binary", 0, REG_BINARY, two, 2);
  RegCloseKey(k);
  EXPECT_EQ(RegGetDword(key, "dword", 5), 7);
  EXPECT_EQ(RegGetDword(key, "minus", 5), -1);
  EXPECT_EQ(RegGetDword(key, "text", 5), 5) << "a text \"1\" is no number (its bytes would read 49)";
  EXPECT_EQ(RegGetDword(key, "binary", 5), 5);
  EXPECT_EQ(RegGetDword(key, "missing", 5), 5);
  EXPECT_EQ(RegGetDword(key + "\\Nowhere", "dword", 5), 5);
  RegSetDword(key + "\\New", "Value", 42);
  EXPECT_EQ(get_dword(HKEY_CURRENT_USER, key + "\\New", "Value"), 42u);
}

TEST_F(CoreTest, QuotePathFollowsItsConsumer) {
  write_file("C:\\Proj\\a^b.doc", "x");
  write_file("C:\\Proj\\plain.doc", "x");
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Proj"));
  struct Case {
    std::string given;
    std::string variable;  // what the caller's variable holds afterwards
    std::string command_line;
    std::string subcommand;
  } cases[] = {
      {"\"C:\\Proj\\plain.doc\"", "C:\\Proj\\plain.doc", "\"C:\\Proj\\plain.doc\"", "\"C:\\Proj\\plain.doc\""},
      {"plain.doc", "C:\\Proj\\plain.doc", "\"C:\\Proj\\plain.doc\"", "\"C:\\Proj\\plain.doc\""},
      {"C:\\Proj\\", "C:\\Proj\\", "\"C:\\Proj\\\\\"", "\"C:\\Proj\\\""},
      {"C:\\Proj\\a^b.doc", "C:\\Proj\\a^b.doc", "\"C:\\Proj\\a^b.doc\"", "\"C:\\Proj\\a^^b.doc\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    std::string v = c.given;
    EXPECT_EQ(QuotePath(v, QuoteFor::CommandLine), c.command_line);
    EXPECT_EQ(v, c.variable);
    v = c.given;
    const std::string sub = QuotePath(v, QuoteFor::Subcommand);
    EXPECT_EQ(sub, c.subcommand);
    // Each consumer reads the path back exactly.
    EXPECT_EQ(win::split_command_line("tool " + c.command_line), (std::vector<std::string>{"tool", c.variable}));
    clp_hdl* h = clp_create_hdl_using_string(("ls " + sub).c_str(), "", 0);
    char* arg = nullptr;
    ASSERT_EQ(clp_get_next_arg(h, &arg), 0);
    ASSERT_EQ(clp_get_next_arg(h, &arg), 0);
    EXPECT_EQ(std::string(arg), c.variable);
    clp_destroy_hdl(&h);
  }
  for (QuoteFor consumer : {QuoteFor::CommandLine, QuoteFor::Subcommand}) {
    std::string bad = "C:\\Proj\\a\nb.doc";
    EXPECT_EQ(raised([&] { QuotePath(bad, consumer); }), kUnsafePath) << "a control character is refused";
  }
  EXPECT_EQ(GetCorrectCase("C:\\Proj"), "C:\\Proj");
  EXPECT_EQ(GetCorrectCase("C:\\Proj\\"), "C:\\Proj\\");
}

TEST_F(CoreTest, RunAndWaitGivesTheExitCodeAndRaisesMinusOneWhenNothingStarts) {
  EXPECT_EQ(RunAndWait("sh -c \"exit 3\""), 3);
  EXPECT_EQ(raised([] { RunAndWait("no-such-program-anywhere /x"); }), -1);
}

TEST_F(CoreTest, TraceShowsItsBoxOnlyWhenTracingIsExactlyOne) {
  bind(App::Word);
  ui::Expectation e;
  e.kind = ui::PromptKind::MessageBox;
  e.text = "Trace [Vandrel_CheckOut] : vanddlg /checkout \"x\"";
  e.answer.button = IDOK;
  e.inspect = [](const ui::Prompt& p) {
    EXPECT_EQ(p.caption, "Vandrel");
    EXPECT_EQ(p.style, MB_OK);
  };
  user->expect(e);
  state().gTracing = 1;
  Trace("Vandrel_CheckOut", "vanddlg /checkout \"x\"");
  state().gTracing = 2;
  Trace("Vandrel_CheckOut", "nothing");
  user.expect_done();
}

TEST_F(CoreTest, TheWaitCursorShowsForItsScopeAndTheOldOneComesBack) {
  bind(App::Excel);
  com::Dispatch app(host->application_dispatch());
  app.put("Cursor", 1);
  {
    WaitCursor wait;
    EXPECT_EQ(app.get("Cursor").to_i4(), 2) << "Excel's wait cursor";
  }
  EXPECT_EQ(app.get("Cursor").to_i4(), 1);
  host->quit();
  reset_state();
  bind(App::Word);
  com::Dispatch system(app_system());
  {
    WaitCursor wait;
    EXPECT_EQ(system.get("Cursor").to_i4(), 0) << "Word's wait cursor";
  }
  EXPECT_EQ(system.get("Cursor").to_i4(), 2);
}

TEST_F(CoreTest, JapaneseFontOnlyForAJapaneseUserLocale) {
  FormFont font;
  SetJapaneseFont(font, 9);
  EXPECT_EQ(font.Charset, 0);
  EXPECT_EQ(font.Size, 8);
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(k, "Locale", 0, REG_SZ, reinterpret_cast<const BYTE*>("00000411"), 9);
  RegCloseKey(k);
  SetJapaneseFont(font, 9);
  EXPECT_EQ(font.Charset, 128);
  EXPECT_EQ(font.Size, 9);
  EXPECT_EQ(win::utf8_to_utf16(font.Name), std::u16string(u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF"));
}

TEST_F(CoreTest, TheProviderServesTheAddinsOwnTextsAndPictures) {
  bind(App::Word);
  vb::Object res = state().gRes;
  EXPECT_EQ(res.Get("ResString", {131}).to_string(), "&Vandrel");
  EXPECT_EQ(res.Get("ResString", {604}).to_string(), "\\");
  EXPECT_EQ(raised([&] { res.Get("ResString", {999}); }), vb::kResourceNotFound);
  EXPECT_EQ(raised([&] { res.Get("ResPicture", {113, 0}); }), vb::kResourceNotFound) << "button 12 has no face";
  EXPECT_EQ(raised([&] { res.Get("ResPicture", {101, 70000}); }), vb::kOverflow);
  vb::Object face = res.Get("ResPicture", {101, 0});
  EXPECT_EQ(face.Get("Type").to_i4(), PICTYPE_BITMAP);
  EXPECT_EQ(com::image_size(PICTYPE_BITMAP, *com::picture_bytes(face.dispatch())), std::make_pair(18, 17));
  EXPECT_EQ(com::image_size(PICTYPE_BITMAP, *com::picture_bytes(vb::Object(res.Get("ResPicture", {115, 0})).dispatch())),
            std::make_pair(125, 130));
  vb::Object icon = res.Get("ResPicture", {101, 1});
  EXPECT_EQ(icon.Get("Type").to_i4(), PICTYPE_ICON);
  com::Variant data = res.Get("ResData", {110, 2});
  ASSERT_EQ(data.vt, VT_ARRAY | VT_UI1);
  LONG upper = 0;
  SafeArrayGetUBound(data.parray, 1, &upper);
  EXPECT_EQ(static_cast<size_t>(upper + 1), com::picture_bytes(vb::Object(res.Get("ResPicture", {110, 0})).dispatch())->size());
}

TEST_F(CoreTest, GetResourceProviderFailsWithoutTheProductAndRaisesForAnUnregisteredComponent) {
  vb::Object provider(com::Variant("kept"));
  HKEY k = nullptr;
  const std::string key = std::string(vdstore::kProductKey) + "\\" + kNtVbResourcesSubkey;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  RegSetValueExA(k, "vdmsoaddin", 0, REG_SZ, reinterpret_cast<const BYTE*>("nosuchcomponent"), 16);
  RegCloseKey(k);
  EXPECT_EQ(raised([&] { vbres::GetResourceProvider("vdmsoaddin", provider); }), static_cast<int>(CO_E_CLASSSTRING)) << "no class under that ProgID";
  EXPECT_EQ(provider.value().to_string(), "kept");
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, vdstore::kProductKey, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  RegDeleteValueA(k, vdstore::kProductHomeValue);
  RegCloseKey(k);
  EXPECT_TRUE(vbres::GetResourceProvider("vdmsoaddin", provider));
  EXPECT_EQ(provider.value().to_string(), "kept");
}

TEST_F(CoreTest, ElementQueriesAnswerFromTheRepository) {
  bind(App::Word);
  const std::string in = element(App::Word), out = element(App::Excel), priv = private_file(App::Word);
  const std::string snap = std::string(kSnapRoot) + "\\src\\docs\\report.doc";
  write_file("C:\\Elsewhere\\x.doc", "x");
  ASSERT_TRUE(store->checkout(out).ok());
  EXPECT_TRUE(IsAnElement(in));
  EXPECT_TRUE(IsAnElement(snap));
  EXPECT_FALSE(IsAnElement(priv));
  EXPECT_FALSE(IsAnElement("C:\\Elsewhere\\x.doc"));
  EXPECT_TRUE(IsInView(in));
  EXPECT_TRUE(IsInView(priv));
  EXPECT_FALSE(IsInView("C:\\Elsewhere\\x.doc"));
  EXPECT_FALSE(IsCheckedOut(in));
  EXPECT_TRUE(IsCheckedOut(out));
  EXPECT_TRUE(IsInASnapshotView(snap));
  EXPECT_FALSE(IsInASnapshotView(in));
  EXPECT_FALSE(IsInASnapshotView("C:\\Elsewhere\\x.doc"));
  ui::Expectation e;
  e.kind = ui::PromptKind::MessageBox;
  e.text = "This file is not a Vandrel element.";
  e.answer.button = IDOK;
  e.inspect = [priv](const ui::Prompt& p) {
    EXPECT_EQ(p.text, "This file is not a Vandrel element.\r\n\r\n    " + priv);
    EXPECT_EQ(p.caption, "Vandrel Error");
    EXPECT_EQ(p.style & MB_ICONMASK, MB_ICONERROR);
  };
  user->expect(e);
  EXPECT_FALSE(IsCheckedOut(priv));
  user.expect_done();
}

TEST_F(CoreTest, ResolveRevisionsAcceptsOnYesAndLeavesThemOnNo) {
  bind(App::Word);
  auto doc = open_quiet(private_file(App::Word));
  doc->set_revisions(2);
  com::Dispatch(doc.get()).put("TrackRevisions", true);
  ui::Expectation no;
  no.kind = ui::PromptKind::MessageBox;
  no.text = "The document contains pending tracked changes.  \r\nChecking in";
  no.answer.button = IDNO;
  no.inspect = [](const ui::Prompt& p) {
    EXPECT_EQ(p.style, MB_YESNOCANCEL | MB_ICONWARNING);
    EXPECT_EQ(p.caption, "Vandrel Warning");
    EXPECT_NE(p.text.find("functionalities.\r\n\r\n\r\nClick Yes"), std::string::npos);
    EXPECT_NE(p.text.find("proceeding. \r\n\r\nClick No"), std::string::npos);
  };
  user->expect(no);
  EXPECT_EQ(ResolveRevisions(), IDNO);
  EXPECT_EQ(doc->revisions(), 2);
  EXPECT_TRUE(doc->track_revisions());
  ui::Expectation yes = no;
  yes.answer.button = IDYES;
  user->expect(yes);
  EXPECT_EQ(ResolveRevisions(), IDYES);
  EXPECT_EQ(doc->revisions(), 0);
  EXPECT_FALSE(doc->track_revisions());
  user.expect_done();
}

ui::Expectation save_as(const std::string& answer_path, std::function<void(const ui::Prompt&)> inspect = {}) {
  ui::Expectation e;
  e.kind = ui::PromptKind::FileSave;
  e.answer.ok = !answer_path.empty();
  e.answer.path = answer_path;
  e.inspect = std::move(inspect);
  return e;
}

TEST_F(CoreTest, SaveFilePerHostWithCancelAndFailure) {
  vb::ErrObject err;
  // Word: the document's own Save; a checked-in element cannot be written.
  bind(App::Word);
  auto doc = open_quiet(private_file(App::Word));
  doc->edit("changed\n");
  EXPECT_EQ(SaveFile(err), SaveOutcome::Saved);
  EXPECT_EQ(testsupport::read_host_file(win::to_host_path(private_file(App::Word))), "changed\n");
  open_quiet(element(App::Word));
  EXPECT_EQ(SaveFile(err), SaveOutcome::Failed);
  EXPECT_EQ(err.Number, 4198);
  EXPECT_FALSE(err.Description.empty());
  host->quit();
  reset_state();

  // Excel: a new workbook goes through Excel's own Save As, whose cancel is a cancel.
  bind(App::Excel);
  auto book = host->add_new();
  state().gActiveDoc = vb::Object(com::Variant(static_cast<IDispatch*>(book.get())));
  user->expect(save_as(""));
  EXPECT_EQ(SaveFile(err), SaveOutcome::Cancelled);
  EXPECT_EQ(err.Number, 0);
  user->expect(save_as("C:\\Work\\budget.xls"));
  write_file("C:\\Work\\keep.txt", "");
  EXPECT_EQ(SaveFile(err), SaveOutcome::Saved);
  EXPECT_EQ(book->full_name(), "C:\\Work\\budget.xls");
  user.expect_done();
  host->quit();
  reset_state();

  // PowerPoint: the add-in's Save As with PowerPoint's types, offering the current name.
  bind(App::PowerPoint);
  auto pres = host->add_new();
  state().gActiveDoc = vb::Object(com::Variant(static_cast<IDispatch*>(pres.get())));
  user->expect(save_as("", [](const ui::Prompt& p) {
    EXPECT_EQ(p.initial, "Presentation1");
    ASSERT_EQ(p.items.size(), 30u);
    EXPECT_EQ(p.items[0], "Presentation (*.ppt)");
    EXPECT_EQ(p.items[20], "PNG  Portable Network Graphics Format (*.png)");
    EXPECT_EQ(p.items[29], "*.tif;*tiff");
  }));
  EXPECT_EQ(SaveFile(err), SaveOutcome::Cancelled) << "a cancel, not a saved file named Presentation1";
  EXPECT_EQ(pres->folder(), "");
  user->expect(save_as("M:\\dev\\src\\docs\\new.ppt"));
  EXPECT_EQ(SaveFile(err), SaveOutcome::Saved);
  EXPECT_EQ(pres->full_name(), "M:\\dev\\src\\docs\\new.ppt");
  EXPECT_EQ(SaveFile(err), SaveOutcome::Saved) << "a presentation with a folder is saved in place, without a dialog";
  user->expect(save_as("Q:\\no\\drive.ppt"));
  auto other = host->add_new();
  state().gActiveDoc = vb::Object(com::Variant(static_cast<IDispatch*>(other.get())));
  EXPECT_EQ(SaveFile(err), SaveOutcome::Failed);
  EXPECT_NE(err.Number, 0);
  user.expect_done();
}

TEST_F(CoreTest, ASecondConnectionReplacesSinkAndSwitchesAndReusesTheHolders) {
  set_dword(kWordKey, "Tracing Enabled", 1);
  host = std::make_unique<office::Host>(App::Excel);
  vb::Object app(com::Variant(host->application_dispatch()));
  com::make<dsrExcel>()->OnConnection(app, office::ext_cm_Startup, vb::Object());
  AddinState& s = state();
  EXPECT_EQ(s.gTracing, 1) << "read from the Word key in Excel too";
  EXPECT_TRUE(s.gResLoaded);
  EXPECT_EQ(popup(), nullptr) << "no menu before the start-up completes";
  com::Ptr<AppEventsSink> first = s.gAppEvents;
  s.gCommandRun = true;
  set_dword(kWordKey, "Tracing Enabled", 0);
  com::make<dsrExcel>()->OnConnection(app, office::ext_cm_AfterStartup, vb::Object());
  EXPECT_NE(s.gAppEvents, first);
  EXPECT_TRUE(first->App().Is_Nothing()) << "the replaced sink stopped listening";
  EXPECT_EQ(s.gTracing, 0);
  EXPECT_FALSE(s.gCommandRun);
  ASSERT_NE(popup(), nullptr);
  com::Ptr<clsCmdCtrl> holder3 = s.gCmdCtrl[3];
  com::make<dsrExcel>()->OnConnection(app, office::ext_cm_AfterStartup, vb::Object());
  EXPECT_EQ(s.gCmdCtrl[3], holder3) << "the holders are reused";
  EXPECT_EQ(popups(), 1);
}

TEST_F(CoreTest, RecoveryByErrorNumber) {
  // 424: a stored document that is no object; Excel takes the active workbook and goes on.
  bind(App::Excel);
  AddinState& s = state();
  s.gAddInInst = vb::Object();
  Vandrel_AppMenuBar();
  open_quiet(private_file(App::Excel));
  s.gActiveDoc = vb::Object(com::Variant("no object"));
  RefreshMenuAndWindow("Worksheet Menu Bar");
  EXPECT_EQ(states(), "+++---+------++");
  // A holder whose button is lasting Nothing: the step runs again once, then the refresh ends.
  s.gCmdCtrl[3] = make_cmd_ctrl();
  RefreshMenuAndWindow("Worksheet Menu Bar");
  host->quit();
  reset_state();

  // 4248: Word without any document where the refresh asks for the active window.
  bind(App::Word);
  Vandrel_AppMenuBar();
  ASSERT_TRUE(store->checkout(element(App::Word)).ok());
  auto doc = open_quiet(element(App::Word));
  for (int i = 0; i < 15; ++i) button(i)->enabled = false;
  ASSERT_TRUE(host->close_active());
  RefreshMenuAndWindow("Menu Bar");
  EXPECT_EQ(states(), "----++----+----") << "the steps before the failure ran, the rest did not";
  // 5941: a bar that Word does not have.
  EXPECT_NO_THROW(RefreshMenuAndWindow("No Such Bar"));
  // The refresh's caller gets what it cannot recover: Word's update without a document.
  s.gActiveDoc = vb::Object();
  EXPECT_EQ(raised([] { Vandrel_UpdateMenu(); }), 4248);
}

TEST_F(CoreTest, AFailingRebindGoesToTheRefreshsCaller) {
  bind(App::Word);
  Vandrel_AppMenuBar();
  open_quiet(private_file(App::Word));
  com::Dispatch(popup()->sub_bar()->controls().back().get()).call("Delete");  // no "A&bout ..." to bind to
  state().gCmdCtrl[3] = make_cmd_ctrl();
  EXPECT_EQ(raised([] { RefreshMenuAndWindow("Menu Bar"); }), 5941);
}

// The version picker filled from a listing: the tree it shows, as indented items, and the
// node scrolled into view; the form is cancelled.
struct PickerCase {
  const char* name;
  std::string listing;
  std::vector<std::string> items;  // empty: the form is not shown
  std::string scrolled;
};

TEST_F(CoreTest, ThePickerBuildsItsTreeFromTheListing) {
  const std::string m = "M:\\v\\a.doc@@\\main";
  std::string big;
  while (big.size() < 40000) big += m + "\\CHECKEDOUT\r\n";
  const PickerCase cases[] = {
      {"five lines", m + "\r\n" + m + "\\0\r\n" + m + "\\br\r\n" + m + "\\br\\1\r\n" + m + "\\CHECKEDOUT\r\n",
       {m, "  " + m + "\\0", "  " + m + "\\br", "    " + m + "\\br\\1"}, m + "\\br\\1"},
      {"last line without CR LF", m + "\r\n" + m + "\\0\r\n" + m + "\\1", {m, "  " + m + "\\0", "  " + m + "\\1"}, m + "\\1"},
      {"a line with no place and a duplicate are left out", m + "\r\n" + m + "\\x\\1\r\n" + m + "\\0\r\n" + m + "\\0\r\n",
       {m, "  " + m + "\\0"}, m + "\\0"},
      {"beyond 16-bit positions", big + m + "\r\n" + m + "\\4\r\n", {m, "  " + m + "\\4"}, m + "\\4"},
      {"only checked-out lines", m + "\\CHECKEDOUT\r\n", {}, ""},
  };
  for (const PickerCase& c : cases) {
    SCOPED_TRACE(c.name);
    frmMerge form;
    form.lsvtree = c.listing;
    form.to_version = m + "\\CHECKEDOUT";
    if (!c.items.empty()) {
      ui::Expectation e;
      e.kind = ui::PromptKind::Form;
      e.id = kMergeFormId;
      e.inspect = [&](const ui::Prompt& p) {
        EXPECT_EQ(p.pages[0].find(kVersionTreeView)->items, c.items);
        EXPECT_EQ(p.pages[0].find(kToVersionTextBox)->text, form.to_version);
      };
      e.steps = {ui::Step::press(kMergeCancel)};
      user->expect(e);
    } else {
      user->expect_message("Error accessing version information.", IDOK);
    }
    form.ShowFrm();
    user.expect_done();
    EXPECT_EQ(form.selected_version, "");
    if (!c.items.empty()) {
      ASSERT_GE(form.scrolled_into_view, 0);
      EXPECT_EQ(form.nodes[static_cast<size_t>(form.scrolled_into_view)].text, c.scrolled);
    }
  }
}

TEST_F(CoreTest, ThePickerNeedsAListingAndAVersionAndASelection) {
  frmMerge empty;
  empty.lsvtree = "M:\\a@@\\main\r\n";
  user->expect_message("Error accessing version information.", IDOK);
  empty.ShowFrm();
  user.expect_done();

  frmMerge form;
  form.lsvtree = "M:\\a@@\\main\r\nM:\\a@@\\main\\0\r\n";
  form.to_version = "M:\\a@@\\main\\CHECKEDOUT";
  ui::Expectation e;
  e.kind = ui::PromptKind::Form;
  e.id = kMergeFormId;
  e.steps = {ui::Step::press(kMergeOk), ui::Step::select(kVersionTreeView, 1), ui::Step::press(kMergeOk)};
  user->expect(e);
  user->expect_message("You must make a selection.", IDOK);
  form.ShowFrm();
  user.expect_done();
  EXPECT_EQ(form.selected_version, "M:\\a@@\\main\\0");
  EXPECT_EQ(frmMerge::BranchOf("M:\\a@@\\main\\br\\3"), "M:\\a@@\\main\\br");
  EXPECT_EQ(frmMerge::BranchOf("no backslash"), "");
  EXPECT_FALSE(frmMerge::EndsWithCheckedOut("M:\\a@@\\main\\checkedout"));
}

}  // namespace
}  // namespace office_test
