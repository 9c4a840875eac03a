// Repository handles, check-out records and the resolution's failures.
#include <string>

#include "fixture.h"
#include "win/winreg.h"

namespace statelibs_test {
namespace {

// The repository handle and element object of a path, as the listing gives them.
struct Listed {
  vob_handle_t vob = 0;
  vob_oid_t element = 0;
};
Listed list(const std::string& path) {
  Area area;
  cmd_ls_request_t request{1, area.get(), path.c_str(), 1, 0, 1, {}};
  Listed l;
  cmd_ls_entry_t* entry = nullptr;
  int count = 0;
  EXPECT_EQ(cmd_ls_get_list(&request, path.c_str(), nullptr, &l.vob, &entry, &count), 0) << path;
  if (entry) {
    EXPECT_EQ(cmd_ls_get_ent_print_info(entry, &l.element, nullptr, nullptr, nullptr), 0);
  }
  return l;
}

TEST_F(PathsTest, CheckoutWalkReturnsMoreThan32RecordsOverSeveralCallsAndFindsThisViewsReservation) {
  // A check-out per view: 39 unreserved ones in other views, the reserved one in "dev".
  vdstore::CheckoutOptions unreserved;
  unreserved.reserved = false;
  for (int i = 0; i < 39; ++i) {
    const std::string tag = "v" + std::to_string(i);
    vdstore::MakeViewOptions o;
    o.kind = vdstore::ViewKind::Snapshot;
    o.root = "C:\\snaps\\" + tag;
    ASSERT_OK(store->make_view(tag, o));
    ASSERT_OK(store->checkout(o.root + "\\src\\dir", unreserved));
  }
  ASSERT_OK(store->checkout("M:\\dev\\src\\dir"));
  const std::string path = "M:\\dev\\src\\dir";
  tbs_uuid_t status_uuid;
  ASSERT_EQ(view_get_xstat(path.c_str(), 1, nullptr, nullptr, nullptr, &status_uuid, nullptr), 0);
  const Listed l = list(path);
  ASSERT_NE(l.element, 0u);

  vob_oid_t local = 0;
  ASSERT_EQ(vob_ob_get_wk_obj(l.vob, VOB_WK_LOCAL_REPLICA, &local), 0);
  int replicated = -1;
  ASSERT_EQ(vob_ob_is_replicated(l.vob, &replicated), 0);
  EXPECT_EQ(replicated, 0);

  uint32_t cursor = 0;
  std::vector<int> batches;
  int matches = 0, reserved = -1, unreserved_count = 0;
  do {
    vob_ckout_rec_t records[32];
    int count = 0;
    ASSERT_EQ(vob_elem_next_ckouts(l.vob, l.element, &cursor, 32, records, &count), 0);
    batches.push_back(count);
    for (int i = 0; i < count; ++i) {
      unreserved_count += records[i].reserved == 0;
      vob_oid_t type = 0, master = 0;
      ASSERT_EQ(vob_obj_get_type(l.vob, records[i].object, &type), 0);
      ASSERT_EQ(vob_obj_get_master(l.vob, type, 0, &master), 0);
      EXPECT_EQ(master, local) << "an unreplicated repository masters its branches";
      if (tbs_uuid_eq(&records[i].view, &status_uuid)) {
        ++matches;
        reserved = records[i].reserved;
      }
    }
  } while (cursor != 0);
  EXPECT_EQ(batches, (std::vector<int>{32, 8})) << "40 check-outs in calls of up to 32";
  EXPECT_EQ(matches, 1);
  EXPECT_EQ(reserved, 1) << "this view's check-out of the folder is the reserved one";
  EXPECT_EQ(unreserved_count, 39);
  EXPECT_EQ(ulmoravob::handle_counts().cursors, 0u) << "a finished walk leaves no cursor open";

  // A walk left early is closed by its caller.
  vob_ckout_rec_t one[1];
  int count = 0;
  ASSERT_EQ(vob_elem_next_ckouts(l.vob, l.element, &cursor, 1, one, &count), 0);
  ASSERT_NE(cursor, 0u);
  EXPECT_EQ(ulmoravob::handle_counts().cursors, 1u);
  EXPECT_EQ(vob_ob_cursor_close(&cursor), 0);
  EXPECT_EQ(cursor, 0u);
  EXPECT_EQ(ulmoravob::handle_counts().cursors, 0u);
}

TEST_F(PathsTest, MasterOfACheckoutInAReplicatedRepositoryIsTheBranchMaster) {
  vdstore::MakeVobOptions rep;
  rep.replicas = {"east", "west"};
  rep.local_replica = "east";
  ASSERT_OK(store->make_vob("rep", rep));
  ASSERT_OK(store->add_files("rep", {{"x.c", "x"}}));
  ASSERT_OK(store->set_master("M:\\dev\\rep\\x.c", "main", "west"));
  vdstore::CheckoutOptions o;
  o.reserved = false;
  o.nonmastered = true;
  ASSERT_OK(store->checkout("M:\\dev\\rep\\x.c", o));
  const Listed l = list("M:\\dev\\rep\\x.c");
  int replicated = 0;
  ASSERT_EQ(vob_ob_is_replicated(l.vob, &replicated), 0);
  EXPECT_EQ(replicated, 1);
  vob_oid_t local = 0, type = 0, master = 0;
  ASSERT_EQ(vob_ob_get_wk_obj(l.vob, VOB_WK_LOCAL_REPLICA, &local), 0);
  uint32_t cursor = 0;
  vob_ckout_rec_t records[32];
  int count = 0;
  ASSERT_EQ(vob_elem_next_ckouts(l.vob, l.element, &cursor, 32, records, &count), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(records[0].nonmastered, 1);
  ASSERT_EQ(vob_obj_get_type(l.vob, records[0].object, &type), 0);
  ASSERT_EQ(vob_obj_get_master(l.vob, type, 0, &master), 0);
  EXPECT_NE(master, local) << "the branch is mastered by the other replica";
}

TEST_F(PathsTest, CloseAllClosesEveryRepositoryHandleThatWasOpened) {
  ASSERT_OK(store->make_vob("lib"));
  ASSERT_OK(store->add_files("lib", {{"l.c", "l"}}));
  const auto before = ulmoravob::handle_counts();
  const Listed a = list("M:\\dev\\src\\dir\\a.c");
  const Listed b = list("M:\\dev\\src\\dir\\b.c");
  const Listed c = list("M:\\dev\\lib\\l.c");
  EXPECT_EQ(a.vob, b.vob) << "an open handle is reused";
  EXPECT_NE(a.vob, c.vob);
  auto opened = ulmoravob::handle_counts();
  EXPECT_EQ(opened.opened - before.opened, 2u);
  EXPECT_EQ(opened.open, 2u);

  vob_ob_close_all();
  const auto closed = ulmoravob::handle_counts();
  EXPECT_EQ(closed.closed - before.closed, 2u);
  EXPECT_EQ(closed.open, 0u);
  int replicated = 0;
  Messages messages;
  EXPECT_EQ(vob_ob_is_replicated(a.vob, &replicated), ERROR_INVALID_HANDLE) << "a closed handle is refused";
  EXPECT_NE(messages.text().find("not an open repository handle"), std::string::npos) << messages.text();
  const Listed again = list("M:\\dev\\src\\dir\\a.c");
  EXPECT_NE(again.vob, 0u) << "a later question opens the repository again";
  uint32_t cursor = 0;
  vob_ckout_rec_t records[1];
  int count = 0;
  EXPECT_EQ(vob_elem_next_ckouts(again.vob, again.element, &cursor, 1, records, &count), 0)
      << "the element the listing names again is an object of the new handle";
}

TEST(CacheScope, OpensAndClosesInPairsAndTheFaultSwitchMakesItFail) {
  EXPECT_EQ(vob_ob_all_cache_action(0, VOB_CACHE_OPEN, 1), 0);
  EXPECT_EQ(vob_ob_all_cache_action(0, VOB_CACHE_OPEN, 1), 0);
  EXPECT_EQ(ulmoravob::handle_counts().cache_scopes, 2);
  EXPECT_EQ(vob_ob_all_cache_action(0, VOB_CACHE_CLOSE, 1), 0);
  EXPECT_EQ(vob_ob_all_cache_action(0, VOB_CACHE_CLOSE, 1), 0);
  {
    Messages messages;
    EXPECT_EQ(vob_ob_all_cache_action(0, VOB_CACHE_CLOSE, 1), ERROR_INVALID_PARAMETER) << "no scope is open";
    EXPECT_FALSE(messages.text().empty());
  }
  win::set_fault("vob_ob_all_cache_action", true);
  Messages messages;
  EXPECT_NE(vob_ob_all_cache_action(0, VOB_CACHE_OPEN, 1), 0);
  EXPECT_EQ(ulmoravob::handle_counts().cache_scopes, 0);
  EXPECT_NE(messages.text().find("vob_ob_all_cache_action"), std::string::npos) << messages.text();
}

TEST_F(PathsTest, FailedResolutionExplainsItselfThroughTheMessageFacility) {
  struct Bad {
    const char* path;
    const char* why;
  };
  for (const Bad& bad : {Bad{"C:\\elsewhere\\x.txt", "not in a view"}, Bad{"M:\\dev\\src\\dir\\nothing.c", "does not exist"}}) {
    Messages messages;
    cmd_catobj_t record;
    EXPECT_NE(cmd_resolve_catobj(bad.path, 1, 0, 3, 0, &record), 0) << bad.path;
    const std::string text = messages.text();
    EXPECT_NE(text.find(bad.path), std::string::npos) << text;
    EXPECT_NE(text.find(bad.why), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n') << "a message carries its line end";
  }
  // Only the kinds asked for resolve.
  Messages messages;
  cmd_catobj_t record;
  EXPECT_NE(cmd_resolve_catobj("M:\\dev\\src\\dir\\private.txt", 1, 0, CMD_RESOLVE_VOB_OBJECTS, 0, &record), 0);
  EXPECT_NE(messages.text().find("not a repository object"), std::string::npos) << messages.text();
}

TEST_F(PathsTest, CheckedOutQueryFollowsTheStoreAfterTheResolution) {
  cmd_catobj_t record;
  ASSERT_EQ(cmd_resolve_catobj("M:\\dev\\src\\dir\\b.c", 1, 0, 3, 0, &record), 0);
  EXPECT_STREQ(record.pname, "M:\\dev\\src\\dir\\b.c@@\\main\\CHECKEDOUT");
  int flag = 0;
  ASSERT_EQ(vob_ver_is_checked_out(record.vob, record.version_id, &flag), 0);
  EXPECT_EQ(flag, 1);
  ASSERT_OK(store->uncheckout("M:\\dev\\src\\dir\\b.c"));
  ASSERT_EQ(vob_ver_is_checked_out(record.vob, record.version_id, &flag), 0);
  EXPECT_EQ(flag, 0) << "the check-out was undone since";
}

TEST_F(PathsTest, StreamSelectorOfAnElementFailsWithAMessage) {
  const Listed l = list("M:\\dev\\src\\dir\\a.c");
  char selector[1024] = "x";
  Messages messages;
  EXPECT_EQ(vob_obj_get_selector(l.vob, l.element, sizeof selector, selector), ERROR_NOT_SUPPORTED);
  EXPECT_STREQ(selector, "");
  EXPECT_NE(messages.text().find("is not a stream"), std::string::npos) << messages.text();
}

}  // namespace
}  // namespace statelibs_test
