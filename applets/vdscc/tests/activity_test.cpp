// The activity and Ravelle record combos, pages and dialogs against the store's WKF model, with the
// scripted user; and vdsccSetActivityOp.
#include <gtest/gtest.h>

#include <afxdlgs.h>
#include <afxole.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ActivityDialogs.h"
#include "scc_fixture.h"
#include "testsupport/scripted_user.h"
#include "ui/winui.h"
#include "win/machine.h"

namespace {

using ui::Step;

class Activities : public scc_test::SccInstallation {
 protected:
  void SetUp() override {
    scc_test::SccInstallation::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(store->make_project("proj").ok());
    ASSERT_TRUE(store->make_stream("dev_stream", "proj").ok());
    ASSERT_TRUE(store->attach_view("dev", "dev_stream").ok());
    ASSERT_TRUE(store->make_view("plain").ok());
    ASSERT_EQ(SUM_View::construct_from_tag("dev", view), SUM_OK);
  }
  void TearDown() override { user.expect_done(); }

  std::string MakeActivity(const std::string& title, vdstore::MakeActivityOptions o = {},
                           const std::string& stream = "dev_stream") {
    vdstore::Result<vdstore::ActivityInfo> a = store->make_activity(stream, title, o);
    EXPECT_TRUE(a.ok()) << a.message();
    return a.ok() ? a->uuid : "";
  }
  void SetCurrent(const std::string& tag, const std::string& uuid) {
    vdstore::Result<vdstore::ViewInfo> v = store->find_view(tag);
    ASSERT_TRUE(v.ok());
    ASSERT_TRUE(store->set_view_activity(v->uuid, uuid).ok());
  }
  std::string CurrentTitle(const std::string& tag = "dev") {
    vdstore::Result<vdstore::ViewInfo> v = store->find_view(tag);
    vdstore::Result<vdstore::WkfInfo> k = store->wkf();
    if (!v.ok() || !k.ok()) return "?";
    const vdstore::ActivityInfo* a = k->activity(k->view_activity(v->uuid));
    return a ? a->title : "";
  }
  // Shows the select dialog, opens its drop-down while it is up and gives back the items then.
  std::vector<std::string> ItemsAfterDropDown(CSelectActivityDialog& dialog, int dropDowns = 1) {
    std::vector<std::string> items;
    ui::Expectation e;
    e.kind = ui::PromptKind::Dialog;
    e.id = IDD_SELECT_ACTIVITY;
    e.during = [&](const ui::Prompt& p) {
      for (int i = 0; i < dropDowns; ++i) dialog.m_Activities.OnDropDown();
      items = p.pages[0].find(IDC_ACTIVITY_COMBO)->items;
    };
    e.steps = {Step::press(IDCANCEL)};
    user->expect(e);
    dialog.m_View = view;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    return items;
  }
  void ExpectMessage(const std::string& text, std::function<void(const ui::Prompt&)> inspect = {}) {
    ui::Expectation e;
    e.kind = ui::PromptKind::MessageBox;
    e.text = text;
    e.answer.button = IDOK;
    e.inspect = std::move(inspect);
    user->expect(e);
  }
  void ExpectProductWindow(const std::string& caption, const std::string& answer, int button = IDOK) {
    ui::Expectation e;
    e.kind = ui::PromptKind::ProductWindow;
    e.text = caption;
    e.answer.button = button;
    e.answer.path = answer;
    user->expect(e);
  }
  void ExpectTooltip(const std::string& text) {
    ui::Expectation e;
    e.kind = ui::PromptKind::Tooltip;
    e.inspect = [text](const ui::Prompt& p) { EXPECT_EQ(p.text, text); };
    user->expect(e);
  }

  testsupport::ScriptedUserScope user;
  SUM_View view;
};

// ---- The activity combo ----

struct FillCase {
  const char* name;
  const char* fault;  // a call made unreadable, or ""
  std::vector<std::string> offered;
};
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class FillFilter : public Activities, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillFilter, OffersOnlyTheUsersOwnLiveLocallyMasteredActivitiesSortedByTitle) {
  const FillCase& c = GetParam();
  vdstore::MakeActivityOptions theirs, old, remote;
  theirs.owner = "somebody-else";
  old.obsolete = true;
  remote.master = "east";
  MakeActivity("Mine too");
  MakeActivity("Theirs", theirs);
  MakeActivity("Old", old);
  MakeActivity("Remote", remote);
  MakeActivity("Mine");
  if (*c.fault) win::set_fault(c.fault, true);
  CSelectActivityDialog dialog;
  EXPECT_EQ(ItemsAfterDropDown(dialog), c.offered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FillFilter,
    ::testing::Values(FillCase{"AllFieldsReadable", "", {"Mine", "Mine too"}},
                      FillCase{"OwnerUnreadable", "SUM_VobObject::owner", {"Mine", "Mine too", "Theirs"}},
                      FillCase{"ObsoleteFlagUnreadable", "SUM_VobObject::is_obsolete", {"Mine", "Mine too", "Old"}},
                      FillCase{"MastershipUnreadable", "SUM_VobObject::has_local_mastership", {}}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

TEST_F(Activities, TheCurrentActivityIsListedOnceAndTheListIsLoadedOnlyOnce) {
  const std::string mine = MakeActivity("Mine");
  MakeActivity("Another");
  SetCurrent("dev", mine);
  CSelectActivityDialog dialog;
  EXPECT_EQ(ItemsAfterDropDown(dialog, 2), (std::vector<std::string>{"Another", "Mine"}));
  EXPECT_EQ(dialog.m_Activities.m_ItemActivities.GetSize(), 2);
}

TEST_F(Activities, AFailedListingIsTriedAgainAtTheNextDropDown) {
  MakeActivity("Mine");
  win::set_fault("SUM_Stream::activities", true);
  CSelectActivityDialog dialog;
  std::vector<std::string> first, second;
  ui::Expectation e;
  e.kind = ui::PromptKind::Dialog;
  e.id = IDD_SELECT_ACTIVITY;
  e.during = [&](const ui::Prompt& p) {
    dialog.m_Activities.OnDropDown();
    first = p.pages[0].find(IDC_ACTIVITY_COMBO)->items;
    win::set_fault("SUM_Stream::activities", false);
    dialog.m_Activities.OnDropDown();
    second = p.pages[0].find(IDC_ACTIVITY_COMBO)->items;
  };
  e.steps = {Step::press(IDCANCEL)};
  user->expect(e);
  dialog.m_View = view;
  dialog.DoModal();
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, std::vector<std::string>{"Mine"});
}

TEST_F(Activities, TheTooltipShowsTheSelectedTitleCutTo79CharactersAndNothingWithoutSelection) {
  const std::string long_title(100, 'x');
  MakeActivity(long_title);
  CSelectActivityDialog dialog;
  dialog.m_View = view;
  user->expect_dialog(IDD_SELECT_ACTIVITY, {Step::hover(IDC_ACTIVITY_COMBO), Step::select(IDC_ACTIVITY_COMBO, 0),
                                            Step::hover(IDC_ACTIVITY_COMBO), Step::press(IDCANCEL)});
  ExpectTooltip(std::string(79, 'x'));
  dialog.DoModal();
  // Only the hover with a selection showed a tooltip.
  std::vector<std::string> shown = user->shown();
  EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                          [](const std::string& s) { return s.find("Tooltip") != std::string::npos; }),
            1);
}

TEST_F(Activities, TheWideTooltipRequestGetsTheTitleConverted) {
  MakeActivity("Ünïcode title");
  CSelectActivityDialog dialog;
  dialog.m_View = view;
  TOOLTIPTEXTW request{};
  BOOL supplied = FALSE;
  ui::Expectation e;
  e.kind = ui::PromptKind::Dialog;
  e.id = IDD_SELECT_ACTIVITY;
  e.steps = {Step::select(IDC_ACTIVITY_COMBO, 0), Step::press(IDCANCEL)};
  e.during = [&](const ui::Prompt&) {
    dialog.m_Activities.OnDropDown();
    dialog.m_Activities.SetCurSel(0);
    request.hdr.idFrom = IDC_ACTIVITY_COMBO;
    request.hdr.code = TTN_NEEDTEXTW;
    LRESULT result = 1;
    supplied = dialog.OnNotify(IDC_ACTIVITY_COMBO, reinterpret_cast<LPARAM>(&request), &result);
  };
  user->expect(e);
  dialog.DoModal();
  ASSERT_TRUE(supplied);
  EXPECT_EQ(std::u16string(request.szText), u"Ünïcode title");
}

// ---- The select dialog's buttons ----

TEST_F(Activities, NewActivityRefusesAnEmptyTitleStaysOpenAndThenAddsTheCreatedOne) {
  CSelectActivityDialog dialog;
  dialog.m_View = view;
  user->expect_dialog(IDD_SELECT_ACTIVITY, {Step::press(IDC_ACTIVITY_NEW), Step::press(IDOK)});
  user->expect_dialog(IDD_NEW_ACTIVITY, {Step::press(IDOK), Step::set_text(IDC_NEW_ACTIVITY_NAME, "Write docs"),
                                         Step::press(IDOK)});
  ExpectMessage("an activity needs a title");
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(CurrentTitle(), "Write docs");
}

TEST_F(Activities, BrowseSelectsTheChosenActivityAddingItOnlyWhenMissing) {
  vdstore::MakeActivityOptions named;
  named.name = "chosen";
  vdstore::MakeActivityOptions theirs;
  theirs.owner = "somebody-else";
  theirs.name = "theirs";
  MakeActivity("Chosen one", named);
  MakeActivity("Not offered", theirs);
  CSelectActivityDialog dialog;
  dialog.m_View = view;
  user->expect_dialog(IDD_SELECT_ACTIVITY, {Step::select(IDC_ACTIVITY_COMBO, 0), Step::press(IDC_ACTIVITY_BROWSE),
                                            Step::press(IDC_ACTIVITY_BROWSE), Step::press(IDOK)});
  ExpectProductWindow("Activity Browser", "chosen");  // already listed: only selected
  ExpectProductWindow("Activity Browser", "theirs");  // not offered by the list: added
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_Activities.m_ItemActivities.GetSize(), 2);
  EXPECT_EQ(CurrentTitle(), "Not offered");
}

TEST_F(Activities, ASelectDialogWhoseSettingFailsShowsWhyAndStaysOpen) {
  MakeActivity("Mine");
  win::set_fault("SUM_View::set_activity", true);
  CSelectActivityDialog dialog;
  dialog.m_View = view;
  user->expect_dialog(IDD_SELECT_ACTIVITY,
                      {Step::select(IDC_ACTIVITY_COMBO, 0), Step::press(IDOK), Step::press(IDCANCEL)});
  ExpectMessage("Unable to set the current activity");
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(CurrentTitle(), "");
}

// ---- The activity page ----

TEST_F(Activities, TheActivityPageSetsTheActivityAtApplyAndAFailingApplyKeepsTheSheetOpen) {
  const std::string first = MakeActivity("First");
  MakeActivity("Second");
  SetCurrent("dev", first);
  win::set_fault("SUM_View::set_activity", true);
  CActivityPage page;
  page.m_View = view;
  CPropertySheet sheet("Options");
  sheet.AddPage(&page);
  ui::Expectation e;
  e.kind = ui::PromptKind::PropertySheet;
  // The second OK is only possible because the failed apply kept the sheet open.
  e.steps = {Step::select(IDC_ACTIVITY_COMBO, 1), Step::press(IDOK), Step::press(IDOK)};
  e.during = [&](const ui::Prompt& p) {
    const ui::Control* combo = p.pages[0].find(IDC_ACTIVITY_COMBO);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->text, "First") << "the current activity is selected when the page opens";
  };
  user->expect(e);
  ExpectMessage("Unable to set the current activity", [&](const ui::Prompt&) {
    EXPECT_EQ(CurrentTitle(), "First");
    win::set_fault("SUM_View::set_activity", false);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(CurrentTitle(), "Second");
}

// ---- Ravelle records ----

class RavelleRecords : public Activities {
 protected:
  void SetUp() override {
    Activities::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(store->make_view("rvdev").ok());
    ASSERT_TRUE(store->make_project("rvproj", true, {"Defect", "Enhancement"}).ok());
    ASSERT_TRUE(store->make_stream("rv_stream", "rvproj").ok());
    ASSERT_TRUE(store->attach_view("rvdev", "rv_stream").ok());
    bound = Record("Defect", "Crash on save");
    other = Record("Defect", "Slow start");
    Record("Defect", "Closed long ago", true);
    ASSERT_EQ(SUM_View::construct_from_tag("rvdev", rvview), SUM_OK);
  }
  std::string Record(const std::string& type, const std::string& headline, bool closed = false) {
    vdstore::Result<vdstore::RecordInfo> r = store->make_record("rvproj", type, headline, closed);
    EXPECT_TRUE(r.ok()) << r.message();
    return r.ok() ? r->id : "";
  }
  void BindCurrent() {
    vdstore::MakeActivityOptions o;
    o.record = bound;
    SetCurrent("rvdev", MakeActivity("Crash on save (activity)", o, "rv_stream"));
  }
  std::string bound, other;
  SUM_View rvview;
};

TEST_F(RavelleRecords, TheComboOpensOnTheBoundRecordAndItsFirstLoadAddsTheOtherOpenRecords) {
  BindCurrent();
  CSelectRVEntityDialog dialog;
  dialog.m_View = rvview;
  std::vector<std::string> before, after;
  ui::Expectation e;
  e.kind = ui::PromptKind::Dialog;
  e.id = IDD_SELECT_RV_ENTITY;
  e.during = [&](const ui::Prompt& p) {
    before = p.pages[0].find(IDC_RV_RECORDS)->items;
    dialog.m_Records.OnDropDown();
    dialog.m_Records.OnDropDown();
    after = p.pages[0].find(IDC_RV_RECORDS)->items;
  };
  // The tooltip shows the headline only.
  e.steps = {Step::hover(IDC_RV_RECORDS), Step::select(IDC_RV_RECORDS, 1), Step::hover(IDC_RV_RECORDS),
             Step::press(IDCANCEL)};
  user->expect(e);
  ExpectTooltip("Crash on save (activity)");
  ExpectTooltip("Slow start");
  dialog.DoModal();
  EXPECT_EQ(before, std::vector<std::string>{bound + "   Crash on save (activity)"});
  EXPECT_EQ(after, (std::vector<std::string>{bound + "   Crash on save (activity)", other + "   Slow start"}))
      << "the bound record once, then the open records in Ravelle's order; the closed one is not available";
  EXPECT_EQ(dialog.m_Records.m_Loaded, 1);
}

TEST_F(RavelleRecords, OkWithNoRecordChosenSaysString2058AndStaysOpen) {
  CSelectRVEntityDialog dialog;
  dialog.m_View = rvview;
  user->expect_dialog(IDD_SELECT_RV_ENTITY, {Step::press(IDOK), Step::press(IDCANCEL)});
  ExpectMessage("You must select an activity.", [](const ui::Prompt& p) {
    EXPECT_EQ(p.style & 0xF0u, static_cast<unsigned>(MB_ICONEXCLAMATION));
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(CurrentTitle("rvdev"), "");
}

TEST_F(RavelleRecords, ThePageCreatesARecordFromTheNewMenuBrowsesAndStartsWorkOnTheSelection) {
  BindCurrent();
  CRVEntityPage page;
  page.m_View = rvview;
  CPropertySheet sheet("Options");
  sheet.AddPage(&page);
  ui::Expectation e;
  e.kind = ui::PromptKind::PropertySheet;
  e.steps = {Step::press(IDC_RV_NEW), Step::press(IDC_RV_BROWSE), Step::press(IDC_RV_NEW), Step::press(IDOK)};
  user->expect(e);
  ui::Expectation menu;
  menu.kind = ui::PromptKind::PopupMenu;
  menu.inspect = [](const ui::Prompt& p) {
    EXPECT_EQ(p.items, (std::vector<std::string>{"Defect...", "Enhancement..."}));
  };
  menu.answer.button = 2;  // Enhancement
  user->expect(menu);
  ExpectProductWindow("New Enhancement", "Export to PDF");
  ExpectProductWindow("Ravelle Record Browser", bound);  // already in the combo: only selected
  ui::Expectation again = menu;
  again.answer.button = 0;  // the menu dismissed: nothing made
  user->expect(again);
  ASSERT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(page.m_Records.m_ItemRecords.GetSize(), 2) << "the bound record and the created one";
  EXPECT_EQ(CurrentTitle("rvdev"), "Crash on save (activity)") << "the browsed record was the one confirmed";
  vdstore::Result<vdstore::WkfInfo> k = store->wkf();
  ASSERT_TRUE(k.ok());
  EXPECT_EQ(k->records.back().headline, "Export to PDF");
  EXPECT_EQ(k->records.back().type, "Enhancement");
}

TEST_F(RavelleRecords, AFailingPreambleShowsRavellesMessagesAndLeavesTheViewAlone) {
  const std::string closed = Record("Defect", "Closed meanwhile", true);
  CSelectRVEntityDialog dialog;
  dialog.m_View = rvview;
  user->expect_dialog(IDD_SELECT_RV_ENTITY, {Step::press(IDC_RV_BROWSE), Step::press(IDOK), Step::press(IDCANCEL)});
  ExpectProductWindow("Ravelle Record Browser", closed);
  ExpectMessage("the record is closed");
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(CurrentTitle("rvdev"), "");
}

TEST_F(RavelleRecords, TheOleSwitchesArePutBackAsTheyWereAroundRavellesWindows) {
  COleMessageFilter* filter = AfxOleGetMessageFilter();
  ASSERT_NE(filter, nullptr);
  filter->EnableBusyDialog(FALSE);
  filter->EnableNotRespondingDialog(TRUE);
  CSelectRVEntityDialog dialog;
  dialog.m_View = rvview;
  user->expect_dialog(IDD_SELECT_RV_ENTITY, {Step::press(IDC_RV_BROWSE), Step::press(IDCANCEL)});
  ui::Expectation browser;
  browser.kind = ui::PromptKind::ProductWindow;
  browser.text = "Ravelle Record Browser";
  browser.answer.button = IDCANCEL;
  browser.inspect = [filter](const ui::Prompt&) {
    EXPECT_FALSE(filter->IsBusyDialogEnabled());
    EXPECT_FALSE(filter->IsNotRespondingDialogEnabled());
  };
  user->expect(browser);
  dialog.DoModal();
  EXPECT_FALSE(filter->IsBusyDialogEnabled()) << "off before, off after";
  EXPECT_TRUE(filter->IsNotRespondingDialogEnabled());
}

TEST_F(RavelleRecords, AMenuCommandOutsideTheRecordTypesMakesNothing) {
  CNewRVEntityButton button;
  button.m_RecordTypes.append(SUM_String("Defect"));
  EXPECT_FALSE(button.OnCommand(5, 0));
  EXPECT_FALSE(button.OnCommand(2, 0));
  EXPECT_EQ(user->shown().size(), 0u) << "no form was opened";
}

// ---- vdsccSetActivityOp ----

struct SetActivityCase {
  const char* name;
  const char* tag;  // null: a null argument
  const char* fault;
  const char* message;
};
void PrintTo(const SetActivityCase& c, std::ostream* os) { *os << c.name; }

class SetActivityOpRefuses : public Activities, public ::testing::WithParamInterface<SetActivityCase> {};

TEST_P(SetActivityOpRefuses, WithItsOwnMessageAndZero) {
  const SetActivityCase& c = GetParam();
  if (*c.fault) win::set_fault(c.fault, true);
  ExpectMessage(c.message);
  std::string tag = c.tag ? c.tag : "";
  EXPECT_EQ(vdsccSetActivityOp(c.tag ? tag.data() : nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetActivityOpRefuses,
    ::testing::Values(
        SetActivityCase{"NullOutsideAnyView", nullptr, "", "Cannot determine the view on which to operate."},
        SetActivityCase{"EmptyOutsideAnyView", "", "", "This command must be run from a view context"},
        SetActivityCase{"UnknownTag", "nosuch", "", "Unable to set activity.\n\nNo view has the tag \"nosuch\"."},
        SetActivityCase{"NotAttached", "plain", "", "The 'plain' view is not attached to a WKF stream."},
        SetActivityCase{"RavelleQuestionFails", "dev", "SUM_View::is_rv_enabled",
                        "An error occurred trying to determine if this view is Ravelle enabled."}),
    [](const ::testing::TestParamInfo<SetActivityCase>& info) { return std::string(info.param.name); });

TEST_F(Activities, SetActivityOpAnswersOneOnlyWhenTheUserConfirms) {
  MakeActivity("Mine");
  char tag[] = "dev";
  user->expect_dialog(IDD_SELECT_ACTIVITY, {Step::press(IDCANCEL)});
  EXPECT_EQ(vdsccSetActivityOp(tag), 0);
  user->expect_dialog(IDD_SELECT_ACTIVITY, {Step::select(IDC_ACTIVITY_COMBO, 0), Step::press(IDOK)});
  EXPECT_EQ(vdsccSetActivityOp(tag), 1);
  EXPECT_EQ(CurrentTitle(), "Mine");
}

TEST_F(RavelleRecords, SetActivityOpOpensTheRecordDialogForARavelleView) {
  char tag[] = "rvdev";
  user->expect_dialog(IDD_SELECT_RV_ENTITY, {Step::press(IDCANCEL)});
  EXPECT_EQ(vdsccSetActivityOp(tag), 0);
}

}  // namespace
