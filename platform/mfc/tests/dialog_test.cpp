#include <afxdlgs.h>
#include <afxwin.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_resources.h"
#include "testsupport/scripted_user.h"

namespace {

using ui::Step;

class CSmallDialog : public CDialog {
 public:
  CSmallDialog() : CDialog(kDlgSmall) {
    MapClicked(kButtonMore, [this] { OnMore(); });
    MapChange(kEditName, [this] { ++m_nameChanges; });
    m_kinds.MapCommand(0, CBN_DROPDOWN, [this] { OnDropDown(); });
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_kinds.AddString("seed");
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, kEditName, m_name);
    DDX_Text(pDX, kEditCount, m_count);
    DDX_Check(pDX, kCheckKeep, m_keep);
    DDX_Radio(pDX, kRadioFirst, m_choice);
    DDX_Control(pDX, kComboKind, m_kinds);
    DDX_CBIndex(pDX, kComboKind, m_kind);
  }
  void OnMore() {
    m_moreAnswer = AfxMessageBox("More?", MB_YESNO);
    if (m_moreAnswer == IDYES) GetDlgItem(kCheckKeep)->EnableWindow(FALSE);
  }
  // The combo is filled when it is first opened.
  void OnDropDown() {
    if (m_kinds.GetCount() > 1) return;
    m_kinds.AddString("gamma");
    int alpha = m_kinds.AddString("Alpha");
    m_kinds.SetItemData(alpha, 7);
  }

  CString m_name;
  int m_count = 0;
  int m_keep = 0;
  int m_choice = 0;
  int m_kind = -1;
  int m_nameChanges = 0;
  int m_moreAnswer = 0;
  CComboBox m_kinds;
};

class DialogTest : public ::testing::Test {
 protected:
  testsupport::ScriptedUserScope user;
  CSmallDialog dlg;
  void SetUp() override {
    dlg.m_name = "old";
    dlg.m_count = 3;
    dlg.m_keep = 1;
    dlg.m_choice = 2;
  }
  void TearDown() override { user.expect_done(); }
};

TEST_F(DialogTest, OkExchangesTheEditedControlsIntoTheMembers) {
  ui::Expectation e;
  e.kind = ui::PromptKind::Dialog;
  e.id = kDlgSmall;
  e.inspect = [](const ui::Prompt& p) {
    ASSERT_EQ(p.pages.size(), 1u);
    const ui::Page& page = p.pages[0];
    EXPECT_EQ(p.caption, "Small dialog");
    EXPECT_EQ(page.find(kEditName)->text, "old") << "OnInitDialog puts the members into the controls";
    EXPECT_EQ(page.find(kEditCount)->text, "3");
    EXPECT_EQ(page.find(kCheckKeep)->check, 1);
    EXPECT_EQ(page.find(kRadioFirst + 2)->check, 1);
    EXPECT_EQ(page.find(kComboKind)->items, (std::vector<std::string>{"seed"}));
  };
  e.steps = {Step::set_text(kEditName, "new name"), Step::set_text(kEditCount, " 42 "), Step::set_check(kCheckKeep, 0),
             Step::set_check(kRadioFirst, 1),       Step::select(kComboKind, 0),         Step::press(IDOK)};
  user->expect(e);

  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_STREQ(dlg.m_name, "new name");
  EXPECT_EQ(dlg.m_count, 42);
  EXPECT_EQ(dlg.m_keep, 0);
  EXPECT_EQ(dlg.m_choice, 0);
  EXPECT_EQ(dlg.m_kind, 0) << "the sorted combo puts Alpha first once it is filled at the drop-down";
  EXPECT_EQ(dlg.m_nameChanges, 1) << "the edit's change notification reached its handler";
  EXPECT_EQ(dlg.m_kinds.GetCount(), CB_ERR) << "the control object is let go when the dialog closes";
}

TEST_F(DialogTest, CancelLeavesEveryMemberAsItWas) {
  user->expect_dialog(kDlgSmall, {Step::set_text(kEditName, "changed"), Step::set_check(kCheckKeep, 0),
                                  Step::press(IDCANCEL)});
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_STREQ(dlg.m_name, "old");
  EXPECT_EQ(dlg.m_keep, 1);
  EXPECT_EQ(dlg.m_choice, 2);
}

TEST_F(DialogTest, AFailedExchangeKeepsTheDialogOpenAndTheMembersUnchanged) {
  ui::Expectation warn;
  warn.kind = ui::PromptKind::MessageBox;
  warn.text = "Please enter an integer.";
  warn.answer.button = IDOK;
  user->expect_dialog(kDlgSmall, {Step::set_text(kEditCount, "12abc"), Step::press(IDOK), Step::press(IDCANCEL)});
  user->expect(warn);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_count, 3);
}

TEST_F(DialogTest, AButtonHandlerOpensANestedPromptAndChangesControls) {
  bool disabled_after = false;
  ui::Expectation e;
  e.kind = ui::PromptKind::Dialog;
  e.id = kDlgSmall;
  e.steps = {Step::press(kButtonMore), Step::set_check(kCheckKeep, 0), Step::press(IDCANCEL)};
  user->expect(e);
  user->expect_message("More?", IDYES);
  // The check box is disabled by the handler, so the scripted user cannot untick it.
  testing::TestPartResultArray failures;
  {
    testing::ScopedFakeTestPartResultReporter reporter(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                       &failures);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  disabled_after = failures.size() == 1;
  EXPECT_EQ(dlg.m_moreAnswer, IDYES);
  EXPECT_TRUE(disabled_after) << "a disabled control cannot be changed by the user";
  EXPECT_EQ(dlg.m_keep, 1);
}

TEST_F(DialogTest, AnActionRunsWhileTheDialogShows) {
  CString seen;
  ui::Expectation e;
  e.kind = ui::PromptKind::Dialog;
  e.id = kDlgSmall;
  e.during = [&](const ui::Prompt&) {
    // A call back into the system while the dialog is up: the dialog answers from its controls.
    dlg.GetDlgItemText(kEditName, seen);
    dlg.SetDlgItemText(kEditName, "set by the action");
  };
  e.steps = {Step::press(IDOK)};
  user->expect(e);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_STREQ(seen, "old");
  EXPECT_STREQ(dlg.m_name, "set by the action");
}

TEST(DialogTemplateTest, AMissingTemplateFailsTheDialog) {
  testsupport::ScriptedUserScope user;
  CDialog dlg(kDlgMissing);
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(dlg.GetDlgItem(kEditName), nullptr);
}

// ---- A two-page sheet ----
class CCheckoutPage : public CPropertyPage {
 public:
  CCheckoutPage() : CPropertyPage(kDlgPage1) {}
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Check(pDX, 1002, m_reserved);
    DDX_Check(pDX, 1013, m_unreserved);
  }
  void OnOK() override { ++m_oks; }
  int m_reserved = 0;
  int m_unreserved = 0;
  int m_oks = 0;
};

class CGeneralPage : public CPropertyPage {
 public:
  CGeneralPage() : CPropertyPage(kDlgPage2) {}
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Check(pDX, 1000, m_populate);
    DDX_Text(pDX, 1020, m_note);
  }
  void OnOK() override { ++m_oks; }
  int m_populate = 0;
  CString m_note;
  int m_oks = 0;
};

class SheetTest : public ::testing::Test {
 protected:
  testsupport::ScriptedUserScope user;
  CCheckoutPage checkout;
  CGeneralPage general;
  CPropertySheet sheet{kStrSheetCaption};
  void SetUp() override {
    checkout.m_reserved = 1;
    general.m_populate = 0;
    general.m_note = "note";
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.AddPage(&checkout);
    sheet.AddPage(&general);
  }
  void TearDown() override { user.expect_done(); }
  void expect_sheet(std::vector<Step> steps) {
    ui::Expectation e;
    e.kind = ui::PromptKind::PropertySheet;
    e.text = "Options";
    e.steps = std::move(steps);
    e.inspect = [](const ui::Prompt& p) {
      EXPECT_NE(p.style & PSH_NOAPPLYNOW, 0u);
      ASSERT_EQ(p.pages.size(), 2u);
      EXPECT_EQ(p.pages[0].caption, "Checkout");
      EXPECT_EQ(p.pages[1].caption, "General");
    };
    user->expect(e);
  }
};

TEST_F(SheetTest, OkUpdatesEveryPageThatWasShown) {
  expect_sheet({Step::set_check(1002, 0), Step::page(1), Step::set_check(1000, 1), Step::set_text(1020, "typed"),
                Step::press(IDOK)});
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(checkout.m_reserved, 0);
  EXPECT_EQ(general.m_populate, 1);
  EXPECT_STREQ(general.m_note, "typed");
  EXPECT_EQ(checkout.m_oks, 1);
  EXPECT_EQ(general.m_oks, 1);
}

TEST_F(SheetTest, APageNeverShownKeepsItsMembers) {
  expect_sheet({Step::set_check(1013, 1), Step::press(IDOK)});
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(checkout.m_unreserved, 1);
  EXPECT_STREQ(general.m_note, "note");
  EXPECT_EQ(general.m_oks, 0) << "OnOK runs only for pages that were created";
}

TEST_F(SheetTest, CancelChangesNoMemberOfAnyPage) {
  expect_sheet({Step::set_check(1002, 0), Step::page(1), Step::set_text(1020, "typed"), Step::page(0),
                Step::press(IDCANCEL)});
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(checkout.m_reserved, 1);
  EXPECT_STREQ(general.m_note, "note");
  EXPECT_EQ(checkout.m_oks + general.m_oks, 0);
}

TEST_F(SheetTest, ControlsOfAnotherPageCannotBeReachedUntilItIsSelected) {
  testing::TestPartResultArray failures;
  {
    testing::ScopedFakeTestPartResultReporter reporter(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                       &failures);
    expect_sheet({Step::set_text(1020, "typed"), Step::press(IDOK)});
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(failures.size(), 1) << "the scripted user was told that the step could not be done";
  EXPECT_STREQ(general.m_note, "note");
}

}  // namespace
