#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testsupport/imsg_capture.h"
#include "ks/imsg.h"
#include "sum/sum.h"
#include "vdstore/installation.h"
#include "vdstore/store.h"
#include "win/wintypes.h"

namespace {

using OutputCapture = testsupport::ImsgCapture;

TEST(ImsgRedirector, CollectsWhileAliveAndNestsInnermostFirst) {
  OutputCapture printed;
  {
    SUM_ImsgRedirector outer;
    ASSERT_TRUE(outer.is_collecting());
    imsg_error("outer %d", 1);
    {
      SUM_ImsgRedirector inner;
      imsg_error("inner error");
      imsg_puts(IMSG_OUTPUT, "inner note\n");
      EXPECT_EQ(inner.count(), 2);
      EXPECT_STREQ(inner.message(0), "inner error\n");
      EXPECT_STREQ(inner[1], "inner note\n");
      EXPECT_EQ(inner.message(2), nullptr);
      EXPECT_STREQ(inner.text(), "inner error\ninner note\n");
    }
    imsg_error("outer %d", 2);
    SUM_StringList all = outer.GetMessages();
    ASSERT_EQ(all.count(), 2) << "the inner redirector's messages never reached the outer one";
    EXPECT_STREQ(all[0], "outer 1\n");
    EXPECT_STREQ(all[1], "outer 2\n");
    outer.clear();
    EXPECT_EQ(outer.count(), 0);
  }
  EXPECT_EQ(printed.error, "") << "nothing was printed while a redirector lived";
  imsg_error("after");
  EXPECT_EQ(printed.error, "after\n") << "the output in force before is back";
}

TEST(ImsgRedirector, MessagePointerSurvivesLaterMessages) {
  SUM_ImsgRedirector r;
  imsg_error("first");
  const char* first = r.message(0);
  for (int i = 0; i < 100; ++i) imsg_error("more %d", i);
  EXPECT_STREQ(first, "first\n");
}

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vdstore::Result<vdstore::Installation> inst = vdstore::Installation::create();
    ASSERT_TRUE(inst.ok()) << inst.message();
    vdstore::Result<vdstore::Store> store = vdstore::Store::open(inst->home());
    ASSERT_TRUE(store.ok()) << store.message();
    vdstore::Result<vdstore::ViewInfo> v = store->make_view("dev");
    ASSERT_TRUE(v.ok()) << v.message();
    ASSERT_TRUE(store->make_view("other").ok());
    uuid = v->uuid;
  }
  std::string uuid;
};

TEST_F(ViewTest, FoundByUuidOrTagAsTheSameView) {
  SUM_View by_uuid, by_tag, upper;
  std::string upper_uuid = uuid;
  for (char& c : upper_uuid) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(SUM_View::construct_from_uuid(SUM_Uuid(uuid), by_uuid), SUM_OK);
  EXPECT_EQ(SUM_View::construct_from_tag("DEV", by_tag), SUM_OK) << "tags match without regard to case";
  EXPECT_EQ(SUM_View::construct_from_uuid(SUM_Uuid(upper_uuid), upper), SUM_OK);
  EXPECT_FALSE(by_uuid.is_null());
  EXPECT_STREQ(by_uuid.tag(), "dev");
  EXPECT_TRUE(by_uuid == by_tag);
  EXPECT_TRUE(by_uuid == upper);
  SUM_View other;
  ASSERT_EQ(SUM_View::construct_from_tag("other", other), SUM_OK);
  EXPECT_TRUE(other != by_uuid);
}

TEST_F(ViewTest, OrdinaryViewHasNoStreamNoActivityAndNoRavelle) {
  SUM_View view;
  ASSERT_EQ(SUM_View::construct_from_uuid(SUM_Uuid(uuid), view), SUM_OK);
  SUM_ImsgRedirector collected;
  int flag = 7;
  EXPECT_EQ(view.is_sum_view(flag), SUM_OK);
  EXPECT_EQ(flag, 0);
  flag = 7;
  EXPECT_EQ(view.is_rv_enabled(flag), SUM_OK);
  EXPECT_EQ(flag, 0);
  SUM_Activity activity;
  EXPECT_EQ(view.current_activity(activity), SUM_E_NO_ACTIVITY);
  EXPECT_TRUE(activity.is_null());
  EXPECT_EQ(collected.count(), 0) << "no current activity is a state, not an error to report";

  SUM_Stream stream;
  EXPECT_NE(view.stream(stream), SUM_OK);
  EXPECT_TRUE(stream.is_null());
  EXPECT_NE(view.set_activity(activity, nullptr, 0, 0), SUM_OK);
  EXPECT_EQ(collected.count(), 2);
  EXPECT_NE(std::string(collected.text()).find("not attached to a WKF stream"), std::string::npos) << collected.text();
}

// A stream's repository (its project) and identifier, which the VOB library turns into the
// stream's selector; other objects and stale handles have none.
TEST_F(ViewTest, AStreamsRepositoryAndIdGiveItsSelector) {
  {
    vdstore::Result<vdstore::Store> store = vdstore::Store::open_installed();
    ASSERT_TRUE(store.ok()) << store.message();
    ASSERT_TRUE(store->make_project("proj").ok());
    ASSERT_TRUE(store->make_stream("dev_stream", "proj").ok());
    ASSERT_TRUE(store->attach_view("dev", "dev_stream").ok());
    ASSERT_TRUE(store->make_activity("dev_stream", "fix").ok());
  }
  SUM_View view;
  ASSERT_EQ(SUM_View::construct_from_uuid(SUM_Uuid(uuid), view), SUM_OK);
  SUM_Stream stream;
  ASSERT_EQ(view.stream(stream), SUM_OK);
  SUM_ActivityList activities;
  ASSERT_EQ(stream.activities(activities), SUM_OK);
  ASSERT_EQ(activities.count(), 1);

  SUM_ImsgRedirector collected;
  const SUM_Vob vob = stream.vob();
  EXPECT_STREQ(vob.tag(), "proj");
  ASSERT_NE(vob.handle(), 0u);
  EXPECT_EQ(vob.handle(), vob.handle()) << "an open repository is reused";
  EXPECT_EQ(activities[0].vob().handle(), vob.handle()) << "an activity lies in its stream's project";
  const vob_oid_t id = stream.dbid();
  ASSERT_NE(id, 0u);
  EXPECT_EQ(stream.dbid(), id) << "the same object, the same identifier";
  char selector[1024] = "x";
  ASSERT_EQ(vob_obj_get_selector(vob.handle(), id, sizeof selector, selector), 0) << collected.text();
  EXPECT_STREQ(selector, "stream:dev_stream@\\proj");
  EXPECT_EQ(collected.count(), 0) << collected.text();

  struct Case {
    const char* what;
    vob_handle_t handle;
    vob_oid_t object;
    size_t size;
    int error;
  } cases[] = {
      {"a buffer one byte short", vob.handle(), id, std::strlen("stream:dev_stream@\\proj"), ERROR_INSUFFICIENT_BUFFER},
      {"an activity", vob.handle(), activities[0].dbid(), sizeof selector, ERROR_NOT_SUPPORTED},
      {"a null stream", SUM_Stream().vob().handle(), SUM_Stream().dbid(), sizeof selector, ERROR_INVALID_HANDLE},
      {"an identifier of another handle", vob.handle(), id + 1000, sizeof selector, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    std::strcpy(selector, "x");
    EXPECT_EQ(vob_obj_get_selector(c.handle, c.object, c.size, selector), c.error) << c.what;
    EXPECT_STREQ(selector, "") << c.what << ": nothing is left in the buffer";
  }
  vob_ob_close_all();
  EXPECT_EQ(vob_obj_get_selector(vob.handle(), id, sizeof selector, selector), ERROR_INVALID_HANDLE)
      << "identifiers die with their handle";
  EXPECT_EQ(vob_obj_get_selector(vob.handle(), stream.dbid(), sizeof selector, selector), 0) << "asked anew, it is found";
}

TEST_F(ViewTest, UnknownViewIsNullWithACollectedMessage) {
  SUM_ImsgRedirector collected;
  SUM_View view;
  ASSERT_EQ(SUM_View::construct_from_tag("dev", view), SUM_OK);
  EXPECT_EQ(SUM_View::construct_from_tag("nosuch", view), SUM_E_NOT_FOUND);
  EXPECT_TRUE(view.is_null()) << "a failed construction leaves the view null";
  EXPECT_EQ(SUM_View::construct_from_uuid(SUM_Uuid("00000000-0000-0000-0000-000000000000"), view), SUM_E_NOT_FOUND);
  EXPECT_EQ(SUM_View::construct_from_tag("", view), SUM_E_NOT_FOUND);
  EXPECT_EQ(collected.count(), 3);
  EXPECT_NE(std::string(collected.message(0)).find("nosuch"), std::string::npos);

  int flag = 0;
  SUM_Activity activity;
  EXPECT_EQ(view.is_sum_view(flag), SUM_E_NULL_OBJECT);
  EXPECT_EQ(view.current_activity(activity), SUM_E_NULL_OBJECT) << "a null view is a failure, not 'no activity'";
}

TEST(ViewNoInstallation, ConstructionFailsWithTheStoreMessage) {
  SUM_ImsgRedirector collected;
  SUM_View view;
  EXPECT_EQ(SUM_View::construct_from_tag("dev", view), SUM_E_STORE);
  EXPECT_TRUE(view.is_null());
  EXPECT_EQ(collected.count(), 1);
}

TEST(NullObjects, EveryQueryFailsWithACollectedMessage) {
  SUM_ImsgRedirector collected;
  SUM_Activity activity;
  SUM_Stream stream;
  SUM_String text("x");
  SUM_RVEntityID record;
  SUM_ActivityList activities;
  SUM_Project project;
  SUM_OsUser owner;
  int flag = 0;
  EXPECT_EQ(activity.title(text), SUM_E_NULL_OBJECT);
  EXPECT_TRUE(text.is_empty());
  EXPECT_NE(activity.bound_rv_entity_id(record, 1), SUM_OK);
  EXPECT_NE(record.display_name(text), SUM_OK);
  EXPECT_NE(stream.activities(activities), SUM_OK);
  EXPECT_NE(stream.project(project), SUM_OK);
  EXPECT_NE(stream.create_activity(nullptr, "name", nullptr, nullptr, activity), SUM_OK);
  EXPECT_NE(activity.owner(owner), SUM_OK);
  EXPECT_NE(activity.is_obsolete(flag), SUM_OK);
  EXPECT_EQ(collected.count(), 8) << collected.text();
  EXPECT_TRUE(activity == SUM_Activity()) << "null objects compare equal";
}

TEST(OsUser, CurrentUserComparesWithoutCase) {
  SUM_OsUser me;
  ASSERT_EQ(SUM_OsUser::current_user(me), SUM_OK);
  EXPECT_STREQ(me.name(), vdstore::current_user().c_str());
  std::string upper = me.name();
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(me != SUM_OsUser(upper.c_str()));
  EXPECT_TRUE(me != SUM_OsUser("someone else"));
}

}  // namespace
