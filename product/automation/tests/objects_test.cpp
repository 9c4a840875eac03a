// The application object's answers about paths: elements, attributes, versions, views, check-outs.
#include "automation_fixture.h"

namespace automation_test {
namespace {

using namespace vdautomation;

TEST_F(AutomationTest, ElementGivesItsExtendedNameAndAttributeValues) {
  ASSERT_TRUE(store->make_attribute_type("M:\\dev\\src", "PBL").ok());
  ASSERT_TRUE(store->set_attribute(kDevFile, "PBL", "Src\\shared.pbl").ok());

  com::Dispatch app = application();
  com::Dispatch element(app.call("Element", {kDevFile}));
  EXPECT_EQ(element.get("ExtendedPath").to_string(), std::string(kDevFile) + "@@");
  EXPECT_EQ(element.get("Path").to_string(), kDevFile);
  EXPECT_EQ(element.call("Attribute", {"PBL"}).get("Value").to_string(), "Src\\shared.pbl");
  EXPECT_EQ(element.call("Attribute", {"pbl"}).get("Value").to_string(), "Src\\shared.pbl")
      << "attribute names are matched without regard to case";
  EXPECT_EQ(element.call("Attribute", {"PB_VER"}).get("Value").to_string(), "")
      << "an attribute the element does not carry reads as empty";

  EXPECT_TRUE(offers(element.get(), IID_IElement));
  EXPECT_TRUE(offers(element.get(), IID_IElement2));
  EXPECT_FALSE(offers(element.get(), IID_IView)) << "an element is no view";
}

TEST_F(AutomationTest, PathsThatAreNoElementRaise) {
  ASSERT_TRUE(win::write_file("M:\\dev\\src\\dir\\private.txt", "mine"));
  ASSERT_TRUE(win::write_file("C:\\outside.c", "x"));
  struct Case {
    std::string path;
    HRESULT number;
  };
  const Case cases[] = {
      {"M:\\dev\\src\\dir\\private.txt", VDAUTO_E_NOT_ELEMENT},  // view-private
      {"M:\\dev\\src\\dir\\missing.c", VDAUTO_E_NOT_ELEMENT},
      {"C:\\outside.c", VDAUTO_E_NOT_IN_VIEW},
      {"", E_INVALIDARG},
      {std::string("M:\\dev\\src\\dir\\a.c\0x", 21), E_INVALIDARG},  // would name a.c
  };
  com::Dispatch app = application();
  for (const Case& c : cases) {
    for (const char* member : {"Element", "Version"}) {
      auto e = raised([&] { app.call(member, {c.path}); });
      ASSERT_TRUE(e) << member << "(" << c.path << ") gave an object";
      EXPECT_EQ(e->number(), c.number) << member << "(" << c.path << "): " << e->description();
      EXPECT_EQ(e->source(), kErrorSource);
      if (!c.path.empty() && c.number != E_INVALIDARG) {
        EXPECT_NE(e->description().find(c.path), std::string::npos) << "the message names the path: " << e->description();
      }
    }
  }
  auto e = raised([&] { app.call("View", {"C:\\outside.c"}); });
  ASSERT_TRUE(e) << "a path outside every view has no view";
  EXPECT_EQ(e->number(), VDAUTO_E_NOT_IN_VIEW);
}

TEST_F(AutomationTest, VersionCheckOutMakesTheFileWritableAndGivesTheCheckedOutObject) {
  com::Dispatch app = application();
  com::Dispatch element(app.call("Element", {kDevFile}));
  auto not_out = raised([&] { element.get("CheckedOut"); });
  ASSERT_TRUE(not_out) << "an element that is not checked out has no checked-out object";
  EXPECT_EQ(not_out->number(), VDAUTO_E_NOT_CHECKED_OUT);

  com::Dispatch version(app.call("Version", {com::Variant(kDevFile)}));
  EXPECT_EQ(version.get("ExtendedPath").to_string(), std::string(kDevFile) + "@@\\main\\1");
  EXPECT_TRUE(offers(version.get(), IID_IVersion));
  EXPECT_TRUE(offers(version.get(), IID_IVersion2));
  ASSERT_TRUE(read_only(kDevFile)) << "a checked-in file is read-only in a dynamic view";

  com::Dispatch checked_out(version.call("CheckOut", {0, "check out via stagelib.exe", 0, 0, 0, 0}));
  EXPECT_TRUE(offers(checked_out.get(), IID_ICheckedOutFile));
  EXPECT_FALSE(read_only(kDevFile)) << "the checked-out file is writable in the view";
  EXPECT_EQ(checked_out.get("Comment").to_string(), "check out via stagelib.exe");
  EXPECT_TRUE(checked_out.get("IsReserved").to_bool());
  EXPECT_EQ(checked_out.get("ExtendedPath").to_string(), std::string(kDevFile) + "@@\\main\\CHECKEDOUT");

  // The element made before the check-out sees it now.
  EXPECT_EQ(com::Dispatch(element.get("CheckedOut")).get("Path").to_string(), kDevFile);
  EXPECT_EQ(com::Dispatch(app.call("Version", {kDevFile})).get("ExtendedPath").to_string(),
            std::string(kDevFile) + "@@\\main\\CHECKEDOUT");

  auto again = raised([&] { version.call("CheckOut", {0, "", 0, 0, 0, 0}); });
  ASSERT_TRUE(again) << "a second check-out in the same view";
  EXPECT_EQ(again->number(), VDAUTO_E_CHECKED_OUT);
  EXPECT_NE(again->description().find("already checked out"), std::string::npos) << again->description();
}

TEST_F(AutomationTest, CheckOutRefusesChoicesItDoesNotOffer) {
  com::Dispatch version(application().call("Version", {kDevOther}));
  for (auto args : {std::vector<com::Variant>{7, "", 0, 0, 0, 0}, {0, "", 1, 0, 0, 0}, {0, "", 0, 0, "C:\\x.c", 0},
                    {0, "", 0, 0, 0, true}}) {
    auto e = raised([&] { version.invoke(DISPATCH_METHOD, "CheckOut", args); });
    ASSERT_TRUE(e) << "an unsupported check-out choice was accepted";
    EXPECT_EQ(e->number(), E_INVALIDARG);
  }
  EXPECT_TRUE(read_only(kDevOther)) << "a refused check-out changed nothing";

  com::Dispatch unreserved(version.call("CheckOut", {kCheckoutUnreserved}));
  EXPECT_FALSE(unreserved.get("IsReserved").to_bool());
}

TEST_F(AutomationTest, ViewTellsSnapshotFromDynamic) {
  com::Dispatch app = application();
  struct Case {
    const char* path;
    const char* tag;
    bool snapshot;
  };
  for (const Case& c : {Case{kDevFile, "dev", false}, Case{"M:\\dev\\src\\dir", "dev", false},
                        Case{kSnapFile, "dev_sv", true}, Case{kSnapRoot, "dev_sv", true}}) {
    com::Dispatch view(app.call("View", {c.path}));
    EXPECT_EQ(view.get("IsSnapshot").to_bool(), c.snapshot) << c.path;
    EXPECT_EQ(view.get("TagName").to_string(), c.tag) << c.path;
    EXPECT_TRUE(offers(view.get(), IID_IView));
  }
}

TEST_F(AutomationTest, SnapshotViewElementChecksOutWritable) {
  com::Dispatch app = application();
  ASSERT_TRUE(read_only(kSnapFile));
  com::Dispatch version(app.call("Version", {kSnapFile}));
  EXPECT_EQ(version.get("ExtendedPath").to_string(), std::string(kSnapFile) + "@@\\main\\1");
  version.call("CheckOut", {0, "snap", 0, 0, 0, 0});
  EXPECT_FALSE(read_only(kSnapFile));
  EXPECT_EQ(com::Dispatch(com::Dispatch(app.call("Element", {kSnapFile})).get("CheckedOut")).get("Comment").to_string(),
            "snap");
}

}  // namespace
}  // namespace automation_test
