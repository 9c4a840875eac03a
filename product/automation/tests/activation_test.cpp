// Registration and activation of the component's classes.
#include "automation_fixture.h"

namespace automation_test {
namespace {

using namespace vdautomation;

const std::string kAppKey = "CLSID\\{B22C7EFB-5A5E-11D3-B1CD-00C04F8ECE2F}";
const std::string kCommandKey = "CLSID\\{B22C7EFC-5A5E-11D3-B1CD-00C04F8ECE2F}";

TEST_F(AutomationTest, RegistrationWritesBothClassesAndTheirProgIDs) {
  EXPECT_EQ(classes_value(kAppKey + "\\InprocServer32"), library_path());
  EXPECT_EQ(classes_value(kCommandKey + "\\InprocServer32"), library_path());
  EXPECT_EQ(classes_value("Vandrel.Application\\CLSID"), "{B22C7EFB-5A5E-11D3-B1CD-00C04F8ECE2F}");
  EXPECT_EQ(classes_value("Vandrel.Application\\CurVer"), kApplicationProgID);
  EXPECT_EQ(classes_value("Vandrel.Command\\CLSID"), "{B22C7EFC-5A5E-11D3-B1CD-00C04F8ECE2F}");

  ASSERT_EQ(export_call("DllUnregisterServer"), S_OK);
  for (const std::string& key : {kAppKey, kCommandKey, std::string("Vandrel.Application"), std::string("Vandrel.Command")})
    EXPECT_EQ(classes_value(key), "<missing>") << key << " outlived the unregistration";
  com::Ptr<IDispatch> none;
  EXPECT_EQ(none.create(CLSID_Application), REGDB_E_CLASSNOTREG);
}

TEST_F(AutomationTest, ActivatesByProgIDAndByClassWithEveryServerKindAllowed) {
  com::Dispatch by_progid = com::Dispatch::create("Vandrel.Application");
  EXPECT_TRUE(by_progid.ptr().as<IUnknown>()) << "no object by ProgID";

  const DWORD mixed = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
  com::Ptr<IDispatch> first, second;
  ASSERT_EQ(first.create(CLSID_Application, nullptr, mixed), S_OK);
  ASSERT_EQ(second.create(CLSID_Application, nullptr, mixed), S_OK);
  EXPECT_NE(first.get(), second.get()) << "each creation gives a new application object";

  EXPECT_TRUE(offers(first.get(), IID_IApplication));
  EXPECT_FALSE(offers(first.get(), IID_IElement));

  com::Ptr<IDispatch> command;
  ASSERT_EQ(command.create(CLSID_Command, nullptr, mixed), S_OK);
  EXPECT_TRUE(offers(command.get(), IID_ICommand));
  EXPECT_TRUE(com::Dispatch::create("Vandrel.Command")) << "no command object by ProgID";
}

}  // namespace
}  // namespace automation_test

namespace automation_test {
namespace {

TEST_F(AutomationTest, VandsetupInstallRegistersTheComponent) {
  ASSERT_EQ(export_call("DllUnregisterServer"), S_OK);
  ASSERT_EQ(run_program("vandsetup", {"install"}), 0);
  EXPECT_EQ(classes_value("CLSID\\{B22C7EFB-5A5E-11D3-B1CD-00C04F8ECE2F}\\InprocServer32"), library_path());
  EXPECT_EQ(classes_value("CLSID\\{B22C7EFC-5A5E-11D3-B1CD-00C04F8ECE2F}\\InprocServer32"), library_path());
  com::Dispatch app = com::Dispatch::create("Vandrel.Application");
  EXPECT_EQ(com::Dispatch(app.call("Element", {kDevFile})).get("ExtendedPath").to_string(), std::string(kDevFile) + "@@");
}

}  // namespace
}  // namespace automation_test
