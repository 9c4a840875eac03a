// Activation of a registered server library by CLSID and ProgID, and its registration.
#include <gtest/gtest.h>

#include <string>

#include "server_fixture.h"

namespace {

std::u16string u16(const std::string& s) { return win::utf8_to_utf16(s); }

TEST_F(ServerTest, RegistrationWritesClassAndProgIdKeys) {
  char own[1024] = {};
  ASSERT_GT(GetModuleFileNameA(module_, own, sizeof own), 0u);
  EXPECT_EQ(classes_value(clsid_key()), "Vandrel COM test widget");
  EXPECT_EQ(classes_value(clsid_key() + "\\InprocServer32"), own) << "InprocServer32 must name the library itself";
  EXPECT_TRUE(win::is_absolute_windows_path(classes_value(clsid_key() + "\\InprocServer32")));
  EXPECT_EQ(classes_value(clsid_key() + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(classes_value(clsid_key() + "\\ProgID"), kWidgetProgID);
  EXPECT_EQ(classes_value(clsid_key() + "\\VersionIndependentProgID"), kWidgetIndependentProgID);
  EXPECT_EQ(classes_value(std::string(kWidgetProgID) + "\\CLSID"), "{6D1A2C40-8E11-4F7B-9C2D-3A5B7E9F0A11}");
  EXPECT_EQ(classes_value(std::string(kWidgetIndependentProgID) + "\\CLSID"), "{6D1A2C40-8E11-4F7B-9C2D-3A5B7E9F0A11}");
  EXPECT_EQ(classes_value(std::string(kWidgetIndependentProgID) + "\\CurVer"), kWidgetProgID);

  LPOLESTR progid = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_VdTestWidget, &progid), S_OK);
  EXPECT_EQ(win::utf16_to_utf8(progid), kWidgetProgID);
  CoTaskMemFree(progid);
}

class ActivationContext : public ServerTest, public testing::WithParamInterface<DWORD> {};

TEST_P(ActivationContext, ActivatesInProcess) {
  {
    com::Ptr<IDispatch> widget = create_widget(GetParam());
    ASSERT_TRUE(widget);
    EXPECT_EQ(live_objects(), 1);
    // The dual interface the class exposes, and IUnknown identity.
    com::Ptr<IUnknown> unknown = widget.as<IUnknown>();
    IDispatch* dual = nullptr;
    ASSERT_EQ(widget->QueryInterface(IID_IVdTestWidget, reinterpret_cast<void**>(&dual)), S_OK);
    EXPECT_EQ(dual->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    com::Ptr<IUnknown> unknown2 = com::Ptr<IDispatch>::adopt(dual).as<IUnknown>();
    EXPECT_EQ(unknown.get(), unknown2.get()) << "QueryInterface(IUnknown) must give one identity";
    EXPECT_FALSE(widget.as<IClassFactory>()) << "the widget is no class factory";
  }
  EXPECT_EQ(live_objects(), 0);
}

std::string context_name(const testing::TestParamInfo<DWORD>& info) {
  switch (info.param) {
    case CLSCTX_INPROC_SERVER: return "inproc_server";
    case CLSCTX_INPROC_HANDLER: return "inproc_handler";
    case CLSCTX_LOCAL_SERVER: return "local_server";
    case CLSCTX_REMOTE_SERVER: return "remote_server";
    case CLSCTX_SERVER: return "server";
    case CLSCTX_ALL: return "all";
    default: return "clsctx_" + std::to_string(info.param);
  }
}

// CLSCTX_ALL is INPROC_SERVER | INPROC_HANDLER | LOCAL_SERVER | REMOTE_SERVER.
INSTANTIATE_TEST_SUITE_P(Contexts, ActivationContext,
                         testing::Values(DWORD(CLSCTX_INPROC_SERVER), DWORD(CLSCTX_INPROC_HANDLER),
                                         DWORD(CLSCTX_LOCAL_SERVER), DWORD(CLSCTX_REMOTE_SERVER),
                                         DWORD(CLSCTX_SERVER), DWORD(CLSCTX_ALL)),
                         context_name);

TEST_F(ServerTest, ActivatesByProgIdWithAndWithoutVersion) {
  for (const char* progid : {kWidgetProgID, kWidgetIndependentProgID, "vdcomtest.widget"}) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u16(progid).c_str(), &clsid), S_OK) << progid;
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_VdTestWidget)) << progid;
    com::Dispatch widget = com::Dispatch::create(progid);
    EXPECT_TRUE(widget) << progid;
  }
  // A version-independent ProgID that names its class only through CurVer.
  ASSERT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string(kWidgetIndependentProgID) + "\\CLSID").c_str()),
            ERROR_SUCCESS);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u16(kWidgetIndependentProgID).c_str(), &clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_VdTestWidget));
}

TEST_F(ServerTest, UnregisterRemovesKeysAndActivationFails) {
  ASSERT_EQ(export_call("DllUnregisterServer"), S_OK);
  EXPECT_EQ(classes_value(clsid_key()), "<missing>");
  EXPECT_EQ(classes_value(kWidgetProgID), "<missing>");
  EXPECT_EQ(classes_value(kWidgetIndependentProgID), "<missing>");

  IUnknown* object = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_VdTestWidget, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr) << "a failed activation must clear the out pointer";
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(u16(kWidgetIndependentProgID).c_str(), &clsid), CO_E_CLASSSTRING);
  LPOLESTR progid = nullptr;
  EXPECT_EQ(ProgIDFromCLSID(CLSID_VdTestWidget, &progid), REGDB_E_CLASSNOTREG);
  // Unregistering twice is no failure.
  EXPECT_EQ(export_call("DllUnregisterServer"), S_OK);
}

TEST_F(ServerTest, UnregisterKeepsAProgIdThatAnotherClassTookOver) {
  const std::string other = "{11111111-2222-3333-4444-555555555555}";
  set_classes_value(std::string(kWidgetIndependentProgID) + "\\CLSID", other);
  ASSERT_EQ(export_call("DllUnregisterServer"), S_OK);
  EXPECT_EQ(classes_value(std::string(kWidgetIndependentProgID) + "\\CLSID"), other)
      << "another class's registration must survive";
  EXPECT_EQ(classes_value(kWidgetProgID), "<missing>");
}

TEST_F(ServerTest, RegistrationReplacesAStaleClassKey) {
  set_classes_value(clsid_key() + "\\InprocServer32", "C:\\old\\gone.dll");
  set_classes_value(clsid_key() + "\\Stale", "x");
  ASSERT_EQ(export_call("DllRegisterServer"), S_OK);
  EXPECT_EQ(classes_value(clsid_key() + "\\Stale"), "<missing>");
  EXPECT_TRUE(create_widget());
}

TEST_F(ServerTest, ClassFactoryRefusesAggregationAndOtherClasses) {
  com::Ptr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_VdTestWidget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             factory.out_void()),
            S_OK);
  com::Ptr<IDispatch> outer = create_widget();
  IUnknown* object = nullptr;
  EXPECT_EQ(factory->CreateInstance(outer.get(), IID_IUnknown, reinterpret_cast<void**>(&object)),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, reinterpret_cast<void**>(&object)), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(live_objects(), 1) << "an object whose interface was refused must be gone";

  // A registered class that the library does not serve.
  const CLSID other = {0x6D1A2C40, 0x8E11, 0x4F7B, {0x9C, 0x2D, 0x3A, 0x5B, 0x7E, 0x9F, 0x0A, 0x99}};
  set_classes_value("CLSID\\{6D1A2C40-8E11-4F7B-9C2D-3A5B7E9F0A99}\\InprocServer32", server_path());
  EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
            CLASS_E_CLASSNOTAVAILABLE);
}

TEST_F(ServerTest, AServerLibraryThatCannotBeLoadedFailsCleanly) {
  const CLSID missing = {0x6D1A2C40, 0x8E11, 0x4F7B, {0x9C, 0x2D, 0x3A, 0x5B, 0x7E, 0x9F, 0x0A, 0x98}};
  set_classes_value("CLSID\\{6D1A2C40-8E11-4F7B-9C2D-3A5B7E9F0A98}\\InprocServer32", "C:\\nowhere\\libnone.so");
  IUnknown* object = nullptr;
  HRESULT hr = CoCreateInstance(missing, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object));
  EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
  EXPECT_NE(hr, REGDB_E_CLASSNOTREG) << "the class is registered; its library is missing";
  EXPECT_EQ(object, nullptr);
}

struct BadName {
  const char* label;
  const char16_t* text;
};
void PrintTo(const BadName& c, std::ostream* os) { *os << c.label; }

class UnregisteredName : public testing::TestWithParam<BadName> {};

TEST_P(UnregisteredName, FailsWithInvalidClassString) {
  CLSID clsid = CLSID_VdTestWidget;
  EXPECT_EQ(CLSIDFromProgID(GetParam().text, &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromString(GetParam().text, &clsid), CO_E_CLASSSTRING);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  try {
    com::Dispatch::create(win::utf16_to_utf8(GetParam().text));
    ADD_FAILURE() << "created an object for an unregistered name";
  } catch (const com::Error& e) {
    EXPECT_EQ(e.number(), CO_E_CLASSSTRING) << e.what();
  }
  CoUninitialize();
}

INSTANTIATE_TEST_SUITE_P(Names, UnregisteredName,
                         testing::Values(BadName{"unknown", u"No.Such.Class"}, BadName{"empty", u""},
                                         BadName{"path", u"CLSID\\{6D1A2C40-8E11-4F7B-9C2D-3A5B7E9F0A11}"},
                                         BadName{"broken_guid", u"{6D1A2C40-8E11-4F7B-9C2D}"}),
                         [](const testing::TestParamInfo<BadName>& info) { return info.param.label; });

TEST(Activation, UnknownClassIsNotRegistered) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  const CLSID unknown = {0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};
  IUnknown* object = nullptr;
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, 0, IID_IUnknown, reinterpret_cast<void**>(&object)), E_INVALIDARG)
      << "a context that names no server kind";
  CoUninitialize();
}

}  // namespace
