// Connection, host detection, the toolbar and Tools popup per host, and the registration.
#include <cstring>

#include "AddinIds.h"
#include "Connect.h"
#include "VDUtils.h"
#include "tbs/product.h"
#include "win/winuser.h"
#include "vdvs_fixture.h"

using namespace vdvs_test;

namespace {

std::string read_string(HKEY root, const std::string& key, const char* name) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<missing>";
  char buf[512] = {};
  DWORD size = sizeof buf - 1, type = 0;
  const LSTATUS rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS && type == REG_SZ ? std::string(buf) : "<missing>";
}

DWORD read_dword(HKEY root, const std::string& key, const char* name) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return 0xFFFFFFFF;
  DWORD value = 0xFFFFFFFF, type = 0, size = 4;
  RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  RegCloseKey(k);
  return value;
}

std::vector<std::string> without_view_commands() {
  std::vector<std::string> c = kAllCaptions;
  c.erase(c.begin() + 9, c.begin() + 13);
  return c;
}

}  // namespace

TEST_F(VdvsTest, RegistrationWritesTheEnvironmentsAddinEntryAndBothProgIds) {
  const std::string key = "Software\\Microsoft\\VisualStudio\\6.0\\AddIns\\vdvsaddin.Connect";
  EXPECT_EQ(read_string(HKEY_LOCAL_MACHINE, key, "FriendlyName"), "Vandrel Tools");
  EXPECT_EQ(read_string(HKEY_LOCAL_MACHINE, key, "Description"), "Vandrel Tools Add-In for VisualStudio.");
  EXPECT_EQ(read_dword(HKEY_LOCAL_MACHINE, key, "LoadBehavior"), 1u);
  EXPECT_EQ(read_string(HKEY_LOCAL_MACHINE, key, "SatelliteDLLName"), "vdvsaddin_fra.dll");
  EXPECT_EQ(read_string(HKEY_CLASSES_ROOT, "vdvsaddin.Connect\\CLSID", ""), "{7C3A5D10-2B6E-4F1A-8D42-1E9B60A73501}");
  // Its own resource class, not the Office add-in's.
  EXPECT_EQ(read_string(HKEY_CLASSES_ROOT, "vdvsaddin.Resources\\CLSID", ""), "{7C3A5D11-2B6E-4F1A-8D42-1E9B60A73501}");
  com::Dispatch res = com::Dispatch::create("vdvsaddin.Resources");
  EXPECT_EQ(res.get("ResString", {131}).to_string(), "Vandrel &Tools");
  EXPECT_EQ(res.get("ResString", {132}).to_string(), "Vandrel Tools");
}

TEST_F(VdvsTest, BasicIdeOffersAllFifteenOnATemporaryToolbarAndAToolsPopup) {
  start(vbide::Kind::VBE);
  EXPECT_EQ(offered(), kAllCaptions);
  vbide::CommandBar* bar = toolbar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->visible);
  EXPECT_TRUE(bar->enabled);
  EXPECT_TRUE(bar->temporary());
  EXPECT_EQ(bar->position, vbide::msoBarTop);
  vbide::Control* p = popup();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->begin_group);
  EXPECT_EQ(ide->bar("Tools")->controls().back().get(), p);  // at the end of the Tools menu
  for (size_t i = 0; i < bar->controls().size(); ++i) {
    vbide::Control& b = *bar->controls()[i];
    vbide::Control& m = *p->sub_bar()->controls()[i];
    EXPECT_EQ(b.style, 1) << b.caption;
    EXPECT_EQ(b.tag, m.tag);
    EXPECT_FALSE(b.face.empty()) << b.caption;
    EXPECT_EQ(b.face, m.face);
  }
  EXPECT_EQ(bar->controls()[0]->tag, "Version Tree");
  EXPECT_EQ(bar->controls()[14]->tag, "Vandrel Help");
  EXPECT_TRUE(addin_errors().empty());
}

TEST_F(VdvsTest, BasicIdeDisconnectionLeavesNoToolbarPopupOrItem) {
  start(vbide::Kind::VBE);
  ASSERT_TRUE(ide->unload_addin(kProgId));
  EXPECT_EQ(toolbar(), nullptr);
  EXPECT_EQ(popups(), 0);
  EXPECT_TRUE(addin_errors().empty());
}

TEST_F(VdvsTest, EnvironmentOffersHelpAloneOutsideAJavaProjectAndAllInsideOne) {
  start(vbide::Kind::DTE);
  EXPECT_EQ(offered(), std::vector<std::string>{"Vandrel &Help"});  // nothing selected
  ASSERT_TRUE(ide->select("J", kJavaFile));
  EXPECT_EQ(offered(), kAllCaptions);
  ASSERT_TRUE(ide->select("C", kOtherFile));
  EXPECT_EQ(offered(), std::vector<std::string>{"Vandrel &Help"});
  ASSERT_TRUE(ide->select("J", ""));  // the project itself: judged by the project's kind
  EXPECT_EQ(offered(), kAllCaptions);
  EXPECT_EQ(popups(), 1);
  int bars = 0;
  for (auto& b : ide->bars()) bars += b->name() == "Vandrel Tools";
  EXPECT_EQ(bars, 1);  // the kept toolbar is found again by name
  EXPECT_TRUE(addin_errors().empty());
}

TEST_F(VdvsTest, EnvironmentRebuildsExactlyOncePerChangeBetweenJavaAndNot) {
  start(vbide::Kind::DTE);
  ASSERT_TRUE(ide->select("J", kJavaFile));
  vbide::Control* first = toolbar()->controls()[0].get();
  ASSERT_TRUE(ide->select("J", kJavaFile2));  // Java to Java: no rebuild
  EXPECT_EQ(toolbar()->controls()[0].get(), first);
  ASSERT_TRUE(ide->select("J", ""));
  EXPECT_EQ(toolbar()->controls()[0].get(), first);
  vbide::Control* help = nullptr;
  ASSERT_TRUE(ide->select("C", kOtherFile));  // one destroy, one build
  help = toolbar()->controls()[0].get();
  EXPECT_NE(help, first);
  ide->select_none();  // non-Java to non-Java: nothing happens
  EXPECT_EQ(toolbar()->controls()[0].get(), help);
  EXPECT_EQ(popups(), 1);
}

TEST_F(VdvsTest, EnvironmentDisconnectionKeepsAHiddenDisabledEmptyToolbar) {
  start(vbide::Kind::DTE);
  ASSERT_TRUE(ide->select("J", kJavaFile));
  ASSERT_TRUE(ide->unload_addin(kProgId));
  vbide::CommandBar* bar = toolbar();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->visible);
  EXPECT_FALSE(bar->enabled);
  EXPECT_TRUE(bar->controls().empty());
  EXPECT_EQ(popups(), 0);
  // Loaded again, the add-in finds the toolbar, enables and shows it.
  ASSERT_TRUE(ide->load_addin(kProgId));
  EXPECT_EQ(toolbar(), bar);
  EXPECT_TRUE(bar->visible);
  EXPECT_TRUE(bar->enabled);
  EXPECT_EQ(offered(), kAllCaptions);
  // The host drops the temporary toolbar when it closes.
  ide->quit();
  EXPECT_EQ(toolbar(), nullptr);
}

TEST_F(VdvsTest, DriverFlagBitZeroRemovesTheViewAndVobCommandsInBothHosts) {
  set_hklm_dword(vdstore::kProductKey, ulmoratbs::kZelkWsFlagsValue, 3);
  start(vbide::Kind::VBE);
  EXPECT_EQ(offered(), without_view_commands());
  ide->quit();
  ide.reset();
  start(vbide::Kind::DTE);
  ASSERT_TRUE(ide->select("J", kJavaFile));
  EXPECT_EQ(offered(), without_view_commands());
}

TEST_F(VdvsTest, BuildingTheToolbarLeavesTheClipboardAsItWas) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const char text[] = "the user's text";
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
  std::memcpy(GlobalLock(memory), text, sizeof text);
  GlobalUnlock(memory);
  ASSERT_NE(SetClipboardData(CF_TEXT, memory), nullptr);
  CloseClipboard();
  start(vbide::Kind::VBE);
  ASSERT_EQ(offered().size(), 15u);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(CountClipboardFormats(), 1);
  HANDLE h = GetClipboardData(CF_TEXT);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(h)), text);
  GlobalUnlock(h);
  CloseClipboard();
}

TEST_F(VdvsTest, KindsAreComparedWholeAndCaseSensitively) {
  start(vbide::Kind::DTE);
  std::string lower = vbide::kJavaProjectKind;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ide->add_project({"L", lower, {}});
  ide->add_item("L", "M:\\dev\\src\\java\\L.java");
  ide->add_project({"K", std::string(vbide::kJavaProjectKind) + " ", {}});
  ASSERT_TRUE(ide->select("L", "M:\\dev\\src\\java\\L.java"));
  EXPECT_EQ(offered().size(), 1u);
  ASSERT_TRUE(ide->select("K", ""));
  EXPECT_EQ(offered().size(), 1u);
}

TEST_F(VdvsTest, AClickOnATagThatNamesNoCommandShowsError666) {
  start(vbide::Kind::VBE);
  vbide::Control* b = toolbar()->controls()[2].get();
  b->tag = "Make Coffee";
  user->expect(error_box(666, "Unknown Vandrel command.", "VD_Dispatch", "VandrelAddIn"));
  ASSERT_TRUE(ide->click("&Create View", "Vandrel Tools"));
  EXPECT_TRUE(started().empty());
  user.expect_done();
}

TEST_F(VdvsTest, AHostThatIsNeitherIsReportedAndDestroyingThenRaises91) {
  auto connect = com::make<vdvsaddin::Connect>();
  auto stranger = com::make<vbide::EventSource>(vbide::IID_SelectionEvents);
  user->expect(error_box(13, "Type mismatch", "IDTExtensibility_OnConnection", "vdvsaddin"));
  com::Dispatch(static_cast<IDispatch*>(connect.get()))
      .call("OnConnection", {com::Variant(static_cast<IDispatch*>(stranger.get())), 0, com::Variant(), com::Variant::missing()});
  user->expect(error_box(91, "Object variable or With block variable not set", "VD_DestroyControls", "vdvsaddin"));
  com::Dispatch(static_cast<IDispatch*>(connect.get())).call("OnDisconnection", {0, com::Variant::missing()});
  user.expect_done();
}

TEST_F(VdvsTest, WithoutAResourceProviderNothingIsBuilt) {
  // No product home: the Windows-layer library names no resource component.
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, vdstore::kProductKey, 0, KEY_WRITE, &k), ERROR_SUCCESS);
  RegDeleteValueA(k, vdstore::kProductHomeValue);
  RegCloseKey(k);
  user->expect(error_box(0, "", "VD_CreateControls", ""));
  start(vbide::Kind::VBE);
  EXPECT_EQ(toolbar(), nullptr);
  EXPECT_EQ(popups(), 0);
  user.expect_done();
  // Disconnection then finds no toolbar: 91, never a crash.
  user->expect(error_box(91, "Object variable or With block variable not set", "VD_DestroyControls", "vdvsaddin"));
  ASSERT_TRUE(ide->unload_addin(kProgId));
  user.expect_done();
}

TEST_F(VdvsTest, TheFacesHaveTheirListedSizesAndColourDepths) {
  com::Dispatch res = com::Dispatch::create("vdvsaddin.Resources");
  struct Face {
    int id, width, height, bits;
  };
  for (const Face f : {Face{101, 16, 16, 8}, Face{106, 16, 16, 8}, Face{107, 15, 16, 8}, Face{108, 32, 32, 4},
                       Face{109, 32, 32, 4}, Face{115, 16, 16, 8}}) {
    com::Variant data = res.get("ResData", {f.id, 2});  // RT_BITMAP: the info header without the file header
    ASSERT_EQ(data.vt, VT_ARRAY | VT_UI1) << f.id;
    void* p = nullptr;
    ASSERT_EQ(SafeArrayAccessData(data.parray, &p), S_OK);
    const auto* b = static_cast<const uint8_t*>(p);
    auto le = [&](int at, int n) {
      uint32_t v = 0;
      for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + i];
      return static_cast<int>(v);
    };
    const int base = b[0] == 'B' && b[1] == 'M' ? 14 : 0;
    EXPECT_EQ(le(base + 4, 4), f.width) << f.id;
    EXPECT_EQ(le(base + 8, 4), f.height) << f.id;
    EXPECT_EQ(le(base + 14, 2), f.bits) << f.id;
    SafeArrayUnaccessData(data.parray);
  }
  EXPECT_THROW(res.get("ResPicture", {116, 0}), com::Error);
  EXPECT_THROW(res.get("ResString", {133}), com::Error);
}

TEST_F(VdvsTest, TheBasicIdeLoadsOnlyEntriesMarkedToLoadAtStart) {
  HKEY k = nullptr;
  const std::string key = std::string(vbide::kVbeAddinsKey) + "\\" + kProgId;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_WRITE, &k), ERROR_SUCCESS);
  DWORD zero = 0;
  RegSetValueExA(k, "LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4);
  RegCloseKey(k);
  start(vbide::Kind::VBE);
  EXPECT_TRUE(ide->addins().empty());
  EXPECT_EQ(toolbar(), nullptr);
}
