// The activity check of a check-out in a WKF view, as an IDE meets it through libvdscc.so: the
// select dialogs answered by the scripted user, the Ravelle start-work preamble run for real.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "nt/ntregy.h"
#include "sccclient/SccClient.h"
#include "scc_fixture.h"
#include "testsupport/machine_root.h"
#include "testsupport/scripted_user.h"
#include "ui/winui.h"

namespace {

using scchost::SccClient;
using ui::Step;

const std::string kA = "M:\\dev\\src\\dir\\a.c";
const std::string kRvDir = "M:\\rvdev\\src\\dir";
const std::string kRvA = "M:\\rvdev\\src\\dir\\a.c";

class ActivityCheck : public scc_test::SccInstallation {
 protected:
  void SetUp() override {
    scc_test::SccInstallation::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(store->make_project("proj").ok());
    ASSERT_TRUE(store->make_stream("dev_stream", "proj").ok());
    ASSERT_TRUE(store->attach_view("dev", "dev_stream").ok());
    vdstore::Result<vdstore::ActivityInfo> fix = store->make_activity("dev_stream", "Fix the parser");
    ASSERT_TRUE(fix.ok()) << fix.message();
    fix_uuid = fix->uuid;
    ASSERT_TRUE(store->make_view("rvdev").ok());
    ASSERT_TRUE(store->make_project("rvproj", true, {"Defect", "Enhancement"}).ok());
    ASSERT_TRUE(store->make_stream("rv_stream", "rvproj").ok());
    ASSERT_TRUE(store->attach_view("rvdev", "rv_stream").ok());
    vdstore::Result<vdstore::RecordInfo> open = store->make_record("rvproj", "Defect", "Crash on save");
    vdstore::Result<vdstore::RecordInfo> closed = store->make_record("rvproj", "Defect", "Old report", true);
    ASSERT_TRUE(open.ok() && closed.ok());
    open_record = open->id;
    closed_record = closed->id;
  }
  void TearDown() override { user.expect_done(); }

  void SetPromptActivity(DWORD on) {
    ASSERT_EQ(ntregy_set_app_param("SCC", "PromptActivity", NTREGY_PARAM_NUMBER, &on, sizeof on), 0u);
  }
  SccClient& Open(const std::string& dir) {
    client = std::make_unique<SccClient>(testsupport::build_lib_dir() + "/libvdscc.so");
    EXPECT_EQ(client->Initialize("Microsoft Visual Studio"), SCC_OK);
    EXPECT_EQ(client->OpenProject(dir), SCC_OK);
    return *client;
  }
  std::string ViewActivity(const std::string& tag) {
    vdstore::Result<vdstore::ViewInfo> v = store->find_view(tag);
    vdstore::Result<vdstore::WkfInfo> k = store->wkf();
    EXPECT_TRUE(v.ok() && k.ok());
    if (!v.ok() || !k.ok()) return "?";
    const vdstore::ActivityInfo* a = k->activity(k->view_activity(v->uuid));
    return a ? a->title : "";
  }
  bool CheckedOut(const std::string& path) {
    vdstore::Result<vdstore::PathInfo> info = store->describe(path);
    return info.ok() && info->checked_out;
  }
  // Sets the view's current activity to the one bound to the record (made as the preamble would).
  void BindCurrent(const std::string& record, const std::string& title) {
    vdstore::MakeActivityOptions o;
    o.record = record;
    vdstore::Result<vdstore::ActivityInfo> a = store->make_activity("rv_stream", title, o);
    ASSERT_TRUE(a.ok()) << a.message();
    vdstore::Result<vdstore::ViewInfo> v = store->find_view("rvdev");
    ASSERT_TRUE(v.ok());
    ASSERT_TRUE(store->set_view_activity(v->uuid, a->uuid).ok());
  }

  testsupport::ScriptedUserScope user;
  std::unique_ptr<SccClient> client;
  std::string fix_uuid, open_record, closed_record;
};

TEST_F(ActivityCheck, WithThePromptOnTheChosenActivityBecomesCurrentBeforeTheCheckout) {
  SccClient& c = Open(scc_test::kViewDir);
  user->expect_dialog(129, {Step::select(1007, 0), Step::press(IDOK)});
  ASSERT_EQ(c.Checkout({kA}, "work"), SCC_OK);
  EXPECT_TRUE(CheckedOut(kA));
  EXPECT_EQ(ViewActivity("dev"), "Fix the parser");
}

TEST_F(ActivityCheck, WithThePromptOffACurrentActivityIsUsedWithoutAsking) {
  SetPromptActivity(0);
  vdstore::Result<vdstore::ViewInfo> v = store->find_view("dev");
  ASSERT_TRUE(store->set_view_activity(v->uuid, fix_uuid).ok());
  SccClient& c = Open(scc_test::kViewDir);
  ASSERT_EQ(c.Checkout({kA}, "work"), SCC_OK);
  EXPECT_TRUE(CheckedOut(kA));
}

TEST_F(ActivityCheck, WithThePromptOffAViewWithoutActivityStillAsks) {
  SetPromptActivity(0);
  SccClient& c = Open(scc_test::kViewDir);
  user->expect_dialog(129, {Step::select(1007, 0), Step::press(IDOK)});
  ASSERT_EQ(c.Checkout({kA}, "work"), SCC_OK);
  EXPECT_EQ(ViewActivity("dev"), "Fix the parser");
}

TEST_F(ActivityCheck, ACancelledDialogEndsTheCheckoutWithNothingDone) {
  SccClient& c = Open(scc_test::kViewDir);
  user->expect_dialog(129, {Step::press(IDCANCEL)});
  EXPECT_EQ(c.Checkout({kA}, "work"), SCC_E_NONSPECIFICERROR);
  EXPECT_FALSE(CheckedOut(kA));
  EXPECT_EQ(ViewActivity("dev"), "");
}

TEST_F(ActivityCheck, OkWithNothingChosenSaysSoAndKeepsTheDialogOpen) {
  SccClient& c = Open(scc_test::kViewDir);
  user->expect_dialog(129, {Step::press(IDOK), Step::press(IDCANCEL)});
  user->expect_message("You must select an activity.", IDOK);
  EXPECT_EQ(c.Checkout({kA}, "work"), SCC_E_NONSPECIFICERROR);
}

TEST_F(ActivityCheck, RavellePreambleThatFailsShowsItsErrorAndStopsTheCheckout) {
  SetPromptActivity(0);
  BindCurrent(closed_record, "Old report");
  SccClient& c = Open(kRvDir);
  ui::Expectation box;
  box.kind = ui::PromptKind::MessageBox;
  box.text = "Setting \"" + closed_record + "\" as the current activity produced the following Ravelle error:";
  box.answer.button = IDOK;
  box.inspect = [](const ui::Prompt& p) {
    EXPECT_NE(p.text.find("the record is closed"), std::string::npos) << p.text;
  };
  user->expect(box);
  EXPECT_EQ(c.Checkout({kRvA}, "work"), SCC_E_NONSPECIFICERROR);
  EXPECT_FALSE(CheckedOut(kRvA));
}

TEST_F(ActivityCheck, RavellePreambleThatSucceedsLetsTheCheckoutGoOnQuietly) {
  SetPromptActivity(0);
  BindCurrent(open_record, "Crash on save");
  SccClient& c = Open(kRvDir);
  ASSERT_EQ(c.Checkout({kRvA}, "work"), SCC_OK);
  EXPECT_TRUE(CheckedOut(kRvA));
}

TEST_F(ActivityCheck, RavelleDialogStartsWorkOnTheChosenRecordAndSetsItsActivity) {
  SccClient& c = Open(kRvDir);
  ui::Expectation dialog;
  dialog.kind = ui::PromptKind::Dialog;
  dialog.id = 24344;
  dialog.steps = {Step::select(1014, 0), Step::press(IDOK)};
  user->expect(dialog);
  ASSERT_EQ(c.Checkout({kRvA}, "work"), SCC_OK);
  EXPECT_TRUE(CheckedOut(kRvA));
  EXPECT_EQ(ViewActivity("rvdev"), "Crash on save") << "the preamble made the record's activity current";
}

TEST_F(ActivityCheck, AddAsksOnceForTheActivityToo) {
  SccClient& c = Open(scc_test::kViewDir);
  user->expect_dialog(129, {Step::press(IDCANCEL)});
  EXPECT_EQ(c.Add({"M:\\dev\\src\\dir\\new.c"}, "new"), SCC_E_NONSPECIFICERROR);
}

TEST_F(ActivityCheck, TheCheckoutSheetCarriesTheActivityPageWhichSetsTheActivityAtOk) {
  SccClient& c = Open(scc_test::kViewDir);
  ui::Expectation sheet;
  sheet.kind = ui::PromptKind::PropertySheet;
  sheet.steps = {Step::page(1), Step::select(1007, 0), Step::press(IDOK)};
  sheet.inspect = [](const ui::Prompt& p) {
    ASSERT_EQ(p.pages.size(), 2u);
    EXPECT_EQ(p.pages[1].caption, "Vandrel - Activity");
  };
  user->expect(sheet);
  LPVOID word = nullptr;
  ASSERT_EQ(c.GetCommandOptions(SCC_COMMAND_CHECKOUT, &word), SCC_OK);
  EXPECT_EQ(ViewActivity("dev"), "Fix the parser");
}

TEST_F(ActivityCheck, TheCheckoutSheetOfARavelleViewCarriesTheRecordPage) {
  SccClient& c = Open(kRvDir);
  ui::Expectation sheet;
  sheet.kind = ui::PromptKind::PropertySheet;
  sheet.steps = {Step::page(1), Step::select(1014, 0), Step::press(IDOK)};
  sheet.inspect = [](const ui::Prompt& p) {
    ASSERT_EQ(p.pages.size(), 2u);
    EXPECT_EQ(p.pages[1].template_id, 24345);
  };
  user->expect(sheet);
  LPVOID word = nullptr;
  ASSERT_EQ(c.GetCommandOptions(SCC_COMMAND_CHECKOUT, &word), SCC_OK);
  EXPECT_EQ(ViewActivity("rvdev"), "Crash on save");
}

TEST_F(ActivityCheck, RemoveAndRenameAskForTheActivityAndStopWhenCancelled) {
  SccClient& c = Open(scc_test::kViewDir);
  user->expect_dialog(129, {Step::press(IDCANCEL)});
  EXPECT_EQ(c.Remove({kA}, "gone"), SCC_E_NONSPECIFICERROR);
  user->expect_dialog(129, {Step::press(IDCANCEL)});
  EXPECT_EQ(c.Rename(kA, "M:\\dev\\src\\dir\\z.c"), SCC_E_NONSPECIFICERROR);
  vdstore::Result<vdstore::PathInfo> info = store->describe(kA);
  ASSERT_TRUE(info.ok());
  EXPECT_TRUE(info->element) << "nothing was removed or renamed";
}

}  // namespace
