// The add-in as Word, Excel and PowerPoint load it: registration, life cycle, the menu, its
// refresh, the host events and the read-only warning.
#include <cstring>

#include "com/picture.h"
#include "office_fixture.h"
#include "ui/winui.h"
#include "win/winuser.h"

namespace office_test {
namespace {

constexpr const char* kNotElement = "+++---+------++";
constexpr const char* kCheckedIn = "++++--++++-++++";
constexpr const char* kCheckedOut = "+++-+++++++++++";

std::string version_text(const std::string& path, bool checked_out) {
  return path + (checked_out ? "@@\\main\\CHECKEDOUT" : "@@\\main\\1");
}

TEST_F(OfficeTest, RegistrationWritesClassesTypeLibraryAndOfficeEntriesAndUnregistrationRemovesThem) {
  const char* classes[] = {"dsrWord", "dsrExcel", "dsrPowerPoint", "clsWdAppEvents", "clsXlAppEvents",
                           "clsPptAppEvents", "clsCmdCtrl", "clsDispatch", "clsWaitCursor", "Resources"};
  for (const char* c : classes) {
    const std::string progid = std::string("vdmsoaddin.") + c;
    const std::string clsid = get_string(HKEY_CLASSES_ROOT, progid + "\\CLSID");
    ASSERT_NE(clsid, "<missing>") << progid;
    EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\ProgID"), progid);
    EXPECT_NE(get_string(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32").find("libvdmsoaddin.so"), std::string::npos);
  }
  EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, "vdmsoaddin.dsrWord\\CLSID"), "{46192D33-16A0-4C34-9481-639263D4026B}");
  EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, "vdmsoaddin.dsrExcel\\CLSID"), "{B1BD4B36-DF22-45B2-B987-CAE0AE14A4BB}");
  EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, "vdmsoaddin.dsrPowerPoint\\CLSID"), "{E6F209AC-AF68-45B6-BC5D-9AB4914ED147}");
  EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, "vdmsoaddin.Resources\\CLSID"), "{DFD029E6-EAF1-44B8-BC26-6427E52F3000}");
  EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, "TypeLib\\{FE617B5B-08ED-4C20-81F3-6F5281D8B706}\\1.0"),
            "Vandrel Integration with MS Office");
  const std::string iface = get_string(HKEY_CLASSES_ROOT, "CLSID\\{46192D33-16A0-4C34-9481-639263D4026B}\\TypeLib");
  EXPECT_EQ(iface, "{FE617B5B-08ED-4C20-81F3-6F5281D8B706}");

  struct Entry {
    const char* key;
    const char* name;
    const char* description;
  } entries[] = {
      {"Software\\Microsoft\\Office\\Word\\Addins\\vdmsoaddin.dsrWord", "Vandrel Word Integration",
       "Vandrel Integration with Word implemented as a COM Add-In"},
      {"Software\\Microsoft\\Office\\Excel\\Addins\\vdmsoaddin.dsrExcel", "Vandrel Excel Integration",
       "Vandrel Integration with Excel implemented as a COM Add-In"},
      {"Software\\Microsoft\\Office\\PowerPoint\\Addins\\vdmsoaddin.dsrPowerPoint", "Vandrel PowerPoint Integration",
       "Vandrel Integration with PowerPoint implemented as a COM Add-In"},
  };
  for (const Entry& e : entries) {
    EXPECT_EQ(get_string(HKEY_CURRENT_USER, e.key, "FriendlyName"), e.name);
    EXPECT_EQ(get_string(HKEY_CURRENT_USER, e.key, "Description"), e.description);
    EXPECT_EQ(get_dword(HKEY_CURRENT_USER, e.key, "LoadBehavior"), 3u);
  }

  HMODULE m = LoadLibraryA(lib("libvdmsoaddin.so").c_str());
  auto unreg = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(m, "DllUnregisterServer")));
  ASSERT_EQ(unreg(), S_OK);
  for (const char* c : classes) EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, std::string("vdmsoaddin.") + c + "\\CLSID"), "<missing>");
  EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, "TypeLib\\{FE617B5B-08ED-4C20-81F3-6F5281D8B706}\\1.0"), "<missing>");
  for (const Entry& e : entries) EXPECT_EQ(get_dword(HKEY_CURRENT_USER, e.key, "LoadBehavior"), std::nullopt);
  EXPECT_EQ(unreg(), S_OK) << "unregistering twice is no failure";
}

// Connect mode x Connected x ComparisonInProgress x provider, per host: is the menu there, and
// was it refreshed for the open document (a checked-in element: Check In disabled)?
struct LifeCycleCase {
  const char* name;
  App app;
  bool after_startup;             // loaded by the user (ConnectMode 0) while a document is open
  std::optional<DWORD> connected;  // missing when nullopt
  DWORD comparison;
  bool provider;
  bool menu;
  bool refreshed;
};

class LifeCycle : public OfficeTest, public ::testing::WithParamInterface<LifeCycleCase> {};

TEST_P(LifeCycle, BuildsAndRefreshesTheMenuWhenTheSwitchesSaySo) {
  const LifeCycleCase& c = GetParam();
  if (c.connected) set_dword(kSwitchKey, "Connected", *c.connected);
  set_dword(kWordKey, "ComparisonInProgress", c.comparison);
  set_dword(kWordKey, "DisableReadOnlyMessage", 1);
  const std::string addin_key = std::string("Software\\Microsoft\\Office\\") + host_name(c.app) + "\\Addins\\vdmsoaddin.dsr" +
                                host_name(c.app);
  if (c.after_startup) set_dword(addin_key, "LoadBehavior", 0);
  if (!c.provider) {
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, vdstore::kProductKey, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    RegDeleteValueA(k, vdstore::kProductHomeValue);
    RegCloseKey(k);
    user->expect_message("Cannot find resources to load.  Contact Tolvar Software Support for help.", IDOK);
  }
  office::Host& h = start(c.app);
  if (c.after_startup) {
    ASSERT_TRUE(h.open(element(c.app))) << h.last_error();
    ASSERT_TRUE(h.load_addin(std::string("vdmsoaddin.dsr") + host_name(c.app)));
  }
  EXPECT_EQ(popup() != nullptr, c.menu);
  if (c.menu) {
    EXPECT_EQ(states(), c.refreshed ? kCheckedIn : "+++++++++++++++");
  }
  EXPECT_EQ(addin_errors(), std::vector<std::string>{});
  user.expect_done();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LifeCycle,
    ::testing::Values(
        LifeCycleCase{"WordStartupConnectedMissing", App::Word, false, std::nullopt, 0, true, true, false},
        LifeCycleCase{"WordStartupConnected0", App::Word, false, 0, 0, true, false, false},
        LifeCycleCase{"WordStartupComparison1", App::Word, false, 1, 1, true, false, false},
        LifeCycleCase{"WordStartupNoProvider", App::Word, false, 1, 0, false, false, false},
        LifeCycleCase{"WordLoadedComparison1", App::Word, true, 1, 1, true, true, true},
        LifeCycleCase{"WordLoadedConnected0", App::Word, true, 0, 0, true, false, false},
        LifeCycleCase{"ExcelStartup", App::Excel, false, std::nullopt, 0, true, true, false},
        LifeCycleCase{"ExcelStartupConnected0", App::Excel, false, 0, 0, true, false, false},
        LifeCycleCase{"ExcelLoaded", App::Excel, true, 1, 1, true, true, true},
        LifeCycleCase{"ExcelLoadedNoProvider", App::Excel, true, 1, 0, false, false, false},
        LifeCycleCase{"PowerPointStartup", App::PowerPoint, false, std::nullopt, 0, true, true, false},
        LifeCycleCase{"PowerPointStartupConnected0", App::PowerPoint, false, 0, 0, true, false, false},
        // No presentation stored yet: the refresh's 91 ends it quietly in PowerPoint.
        LifeCycleCase{"PowerPointLoaded", App::PowerPoint, true, 1, 0, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

class PerHost : public OfficeTest, public ::testing::WithParamInterface<App> {};
INSTANTIATE_TEST_SUITE_P(Hosts, PerHost, ::testing::Values(App::Word, App::Excel, App::PowerPoint),
                         [](const auto& info) { return std::string(host_name(info.param)); });

TEST_P(PerHost, TheFifteenButtonsCarryCaptionsTagsGroupsFacesAndTheAddinsAction) {
  const App app = GetParam();
  start(app);
  ASSERT_NE(popup(), nullptr);
  EXPECT_EQ(popup()->caption, "&Vandrel");
  const char* captions[] = {"Vandrel E&xplorer", "&Find Checkouts...", "Update Vie&w...", "Check &Out...", "Check &In...",
                            "&Undo Checkout...", "&Add to Version Control...", "&History", "&Version Tree",
                            "&Compare with Previous Version", "&Merge...", "&Properties of Version",
                            "Properties of &Element", "Tolvar Vandrel He&lp", "A&bout Vandrel Integration"};
  const char* tags[] = {"Vandrel Explorer", "Find Checkouts", "Update View", "Check Out", "Check In", "Undo Checkout",
                        "Add to Version Control", "History", "Version Tree", "Compare with Previous Version", "Merge",
                        "Properties of Version", "Properties of Element", "Tolvar Vandrel Help",
                        "About Vandrel Integration"};
  ASSERT_EQ(popup()->sub_bar()->controls().size(), 15u);
  std::vector<std::vector<uint8_t>> faces;
  for (int i = 0; i < 15; ++i) {
    office::Control* b = button(i);
    SCOPED_TRACE(captions[i]);
    EXPECT_EQ(b->caption, captions[i]);
    EXPECT_EQ(b->tag, tags[i]);
    EXPECT_EQ(b->style, 3);
    EXPECT_EQ(b->on_action, std::string("!<vdmsoaddin.dsr") + host_name(app) + ">");
    EXPECT_EQ(b->begin_group, i == 0 || i == 3 || i == 9 || i == 13);
    EXPECT_EQ(b->visible, app == App::Word || (i != 9 && i != 10));
    EXPECT_EQ(b->face.empty(), i == 12 || i == 14);
    if (!b->face.empty()) faces.push_back(b->face);
  }
  EXPECT_EQ(com::image_size(PICTYPE_BITMAP, button(0)->face), std::make_pair(18, 17));
  EXPECT_EQ(com::image_size(PICTYPE_BITMAP, button(13)->face), std::make_pair(16, 16));
  std::sort(faces.begin(), faces.end());
  EXPECT_EQ(std::unique(faces.begin(), faces.end()), faces.end()) << "each button shows its own face";
  // Before the host's "&Window" menu.
  auto& menus = application().bar(bar_name())->controls();
  EXPECT_EQ(menus[static_cast<size_t>(application().bar(bar_name())->index_of(popup()))]->caption, "&Window");
}

TEST_P(PerHost, ABarWithoutAWindowMenuGetsThePopupBeforeItsLastTwoMenus) {
  office::Host h(GetParam());
  office::CommandBar* bar = h.application().bar(GetParam() == App::Excel ? "Worksheet Menu Bar" : "Menu Bar");
  bar->remove(bar->find_caption("&Window", false));
  h.start();
  const auto& menus = bar->controls();
  ASSERT_GE(menus.size(), 3u);
  EXPECT_EQ(menus[menus.size() - 3]->tag, "Vandrel Menu");
  h.quit();
}

TEST_F(OfficeTest, PowerPointRebuildsAtEveryOpenAndKeepsOnePopup) {
  set_dword(kWordKey, "DisableReadOnlyMessage", 1);
  start(App::PowerPoint);
  ASSERT_TRUE(host->open(element(App::PowerPoint)));
  ASSERT_TRUE(host->open(private_file(App::PowerPoint)));
  EXPECT_EQ(popups(), 1);
  EXPECT_EQ(states(), kNotElement) << "refreshed for the presentation just opened";
}

TEST_F(OfficeTest, TheBuildLeavesEveryClipboardFormatAsItWas) {
  const std::string text = "the user's text";
  const std::vector<uint8_t> picture = {'B', 'M', 1, 2, 3};
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  for (auto [format, bytes] : {std::pair<UINT, std::vector<uint8_t>>{CF_TEXT, {text.begin(), text.end()}},
                               std::pair<UINT, std::vector<uint8_t>>{CF_BITMAP, picture}}) {
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(g), bytes.data(), bytes.size());
    GlobalUnlock(g);
    SetClipboardData(format, g);
  }
  CloseClipboard();
  start(App::Excel);
  ASSERT_NE(popup(), nullptr);
  EXPECT_FALSE(button(0)->face.empty());
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto read = [](UINT format) {
    HANDLE h = GetClipboardData(format);
    if (!h) return std::vector<uint8_t>{};
    const auto* p = static_cast<const uint8_t*>(GlobalLock(h));
    std::vector<uint8_t> bytes(p, p + GlobalSize(h));
    GlobalUnlock(h);
    return bytes;
  };
  EXPECT_EQ(read(CF_TEXT), std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_EQ(read(CF_BITMAP), picture);
  EXPECT_EQ(CountClipboardFormats(), 2);
  CloseClipboard();
}

TEST_F(OfficeTest, WordWithoutTheTemplateWarnsAndBuildsNoMenu) {
  ASSERT_TRUE(DeleteFileA((std::string(office::kWordTemplateFolder) + "\\vandrel.dot").c_str()));
  ui::Expectation e;
  e.kind = ui::PromptKind::MessageBox;
  e.text = "Cannot find the template vandrel.dot";
  e.answer.button = IDOK;
  e.inspect = [](const ui::Prompt& p) {
    EXPECT_EQ(p.text, "Cannot find the template vandrel.dot\r\n\r\nRe-run the Microsoft Office Integration Configuration "
                      "program and re-start the Office application. ");
    EXPECT_EQ(p.caption, "Vandrel Warning");
    EXPECT_EQ(p.style & MB_ICONMASK, MB_ICONWARNING);
  };
  user->expect(e);
  start(App::Word);
  EXPECT_EQ(popup(), nullptr);
  user.expect_done();
}

TEST_F(OfficeTest, WordBuildsTheMenuInTheTemplateAndDisconnectionUninstallsIt) {
  start(App::Word);
  ASSERT_NE(popup(), nullptr);
  EXPECT_EQ(popup()->owner.substr(popup()->owner.size() - 11), "vandrel.dot");
  host->quit();
  EXPECT_EQ(popup(), nullptr) << "the template that carries the popup is uninstalled";
  EXPECT_EQ(addin_errors(), std::vector<std::string>{});
}

TEST_F(OfficeTest, ExcelDisconnectionDeletesThePopupAndIgnoresOneAlreadyGone) {
  start(App::Excel);
  ASSERT_NE(popup(), nullptr);
  ASSERT_TRUE(host->unload_addin("vdmsoaddin.dsrExcel"));
  EXPECT_EQ(popup(), nullptr);
  ASSERT_TRUE(host->load_addin("vdmsoaddin.dsrExcel"));
  ASSERT_NE(popup(), nullptr);
  com::Dispatch(popup()).call("Delete");  // the user deleted it
  ASSERT_TRUE(host->unload_addin("vdmsoaddin.dsrExcel"));
  EXPECT_EQ(addin_errors(), std::vector<std::string>{});
}

// Three document states x three hosts: the buttons and the window caption.
struct StateCase {
  App app;
  const char* state;  // "private", "in", "out"
};
class RefreshState : public OfficeTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(RefreshState, ButtonsAndCaptionFollowTheDocument) {
  const StateCase& c = GetParam();
  set_dword(kWordKey, "DisableReadOnlyMessage", 1);
  const std::string state = c.state;
  std::string path = state == "private" ? private_file(c.app) : element(c.app);
  if (state == "out") {
    ASSERT_TRUE(store->checkout(path).ok());
  }
  start(c.app);
  ASSERT_TRUE(host->open(path)) << host->last_error();
  const std::string name = path.substr(path.find_last_of('\\') + 1);
  if (state == "private") {
    EXPECT_EQ(states(), kNotElement);
    EXPECT_EQ(caption(), name);
  } else if (state == "in") {
    EXPECT_EQ(states(), kCheckedIn);
    EXPECT_EQ(caption(), c.app == App::Excel ? name : name + " --- Vandrel Version:  " + version_text(path, false));
  } else {
    EXPECT_EQ(states(), kCheckedOut);
    EXPECT_EQ(caption(), c.app == App::Excel ? name : name + " - [Checked out] - Vandrel Version:  " + version_text(path, true));
  }
  EXPECT_EQ(addin_errors(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshState,
    ::testing::Values(StateCase{App::Word, "private"}, StateCase{App::Word, "in"}, StateCase{App::Word, "out"},
                      StateCase{App::Excel, "private"}, StateCase{App::Excel, "in"}, StateCase{App::Excel, "out"},
                      StateCase{App::PowerPoint, "private"}, StateCase{App::PowerPoint, "in"},
                      StateCase{App::PowerPoint, "out"}),
    [](const auto& info) { return std::string(host_name(info.param.app)) + "_" + info.param.state; });

TEST_F(OfficeTest, ARefusedCaptionLeavesTheButtonsSetAllTheSame) {
  set_dword(kWordKey, "DisableReadOnlyMessage", 1);
  ASSERT_TRUE(store->checkout(element(App::PowerPoint)).ok());
  start(App::PowerPoint);
  application().refuse_captions = true;
  ASSERT_TRUE(host->open(element(App::PowerPoint)));
  EXPECT_EQ(states(), kCheckedOut);
  EXPECT_EQ(caption(), "slides.ppt");
  EXPECT_EQ(addin_errors(), std::vector<std::string>{}) << "450 is recovered quietly";
}

TEST_F(OfficeTest, ExcelLoadedWithoutAStoredWorkbookTakesTheActiveOne) {
  set_dword(kWordKey, "DisableReadOnlyMessage", 1);
  set_dword("Software\\Microsoft\\Office\\Excel\\Addins\\vdmsoaddin.dsrExcel", "LoadBehavior", 0);
  start(App::Excel);
  ASSERT_TRUE(host->open(private_file(App::Excel)));
  ASSERT_TRUE(host->load_addin("vdmsoaddin.dsrExcel"));
  EXPECT_EQ(states(), kNotElement) << "the refresh's 91 took the active workbook and went on";
  EXPECT_EQ(addin_errors(), std::vector<std::string>{});
}

TEST_F(OfficeTest, AHostCallFailingWithoutDetailEndsTheRefreshQuietly) {
  set_dword(kWordKey, "DisableReadOnlyMessage", 1);
  start(App::Excel);
  win::set_fault("office.Document.FullName", true);
  ASSERT_TRUE(host->open(element(App::Excel)));
  win::set_fault("office.Document.FullName", false);
  EXPECT_EQ(states(), "+++++++++++++++") << "ended at the first use of the path";
  EXPECT_TRUE(popup()->visible);
  EXPECT_EQ(addin_errors(), std::vector<std::string>{});
}

TEST_F(OfficeTest, WordRebindsAllButtonHoldersToAPopupTheTemplateCarries) {
  // vandrel.dot in Word's start-up folder carries the popup; Connected 0 builds none.
  std::vector<std::pair<std::string, std::string>> buttons;
  const char* tags[] = {"Vandrel Explorer", "Find Checkouts", "Update View", "Check Out", "Check In", "Undo Checkout",
                        "Add to Version Control", "History", "Version Tree", "Compare with Previous Version", "Merge",
                        "Properties of Version", "Properties of Element", "Tolvar Vandrel Help",
                        "About Vandrel Integration"};
  const char* captions[] = {"Vandrel E&xplorer", "&Find Checkouts...", "Update Vie&w...", "Check &Out...", "Check &In...",
                            "&Undo Checkout...", "&Add to Version Control...", "&History", "&Version Tree",
                            "&Compare with Previous Version", "&Merge...", "&Properties of Version",
                            "Properties of &Element", "Tolvar Vandrel He&lp", "A&bout Vandrel Integration"};
  for (int i = 0; i < 15; ++i) buttons.emplace_back(captions[i], tags[i]);
  write_file(std::string(office::kWordStartupFolder) + "\\vandrel.dot",
             office::write_template({{"Menu Bar", "&Vandrel", "Vandrel Menu", buttons}}));
  set_dword(kSwitchKey, "Connected", 0);
  set_dword(kWordKey, "DisableReadOnlyMessage", 1);
  start(App::Word);
  ASSERT_NE(popup(), nullptr);
  ASSERT_TRUE(host->open(element(App::Word)));
  EXPECT_EQ(states(), kCheckedIn);
  ASSERT_TRUE(host->click("A&bout Vandrel Integration")) << "button 14's holder was bound too";
  EXPECT_EQ(user->shown(), std::vector<std::string>{"Form 403 (modeless) \"About Vandrel Integration\": Vandrel Microsoft "
                                                    "Office Integration 8.0.1.0"});
  EXPECT_EQ(addin_errors(), std::vector<std::string>{});
}

TEST_F(OfficeTest, TheLastWorkbookOrPresentationClosingHidesThePopup) {
  set_dword(kWordKey, "DisableReadOnlyMessage", 1);
  for (App app : {App::Excel, App::PowerPoint}) {
    SCOPED_TRACE(host_name(app));
    start(app);
    ASSERT_TRUE(host->open(element(app)));
    ASSERT_TRUE(host->open(private_file(app)));
    ASSERT_TRUE(host->close_active());
    EXPECT_TRUE(popup()->visible) << "one of two closed";
    ASSERT_TRUE(host->close_active());
    EXPECT_FALSE(popup()->visible) << "the last one closed";
    ASSERT_TRUE(host->open(element(app)));
    EXPECT_TRUE(popup()->visible) << "the next refresh shows it again";
    host->quit();
  }
}

TEST_F(OfficeTest, WordHidesThePopupWhenNoDocumentIsLeft) {
  set_dword(kWordKey, "DisableReadOnlyMessage", 1);
  start(App::Word);
  ASSERT_TRUE(host->open(private_file(App::Word)));
  ASSERT_TRUE(host->close_active());
  EXPECT_FALSE(popup()->visible);
  ASSERT_TRUE(host->open(private_file(App::Word)));
  EXPECT_TRUE(popup()->visible);
}

TEST_P(PerHost, OpeningACheckedInElementWarnsWithTheSound) {
  const App app = GetParam();
  start(app);
  user->expect(read_only_warning());
  win::clear_recorded_calls();
  ASSERT_TRUE(host->open(element(app)));
  user.expect_done();
  auto calls = win::recorded_calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "PlaySoundA(SystemAsterisk, null, SND_ALIAS|SND_ASYNC)"), calls.end());
  // A checked-out element and a view-private file: no warning (the scripted user fails on any).
  ASSERT_TRUE(store->checkout(element(app)).ok());
  ASSERT_TRUE(host->close_active());
  ASSERT_TRUE(host->open(element(app)));
  ASSERT_TRUE(host->open(private_file(app)));
  EXPECT_EQ(get_dword(HKEY_CURRENT_USER, kWordKey, "DisableReadOnlyMessage"), std::nullopt) << "the box was not ticked";
}

TEST_F(OfficeTest, WordShowsNoWarningDuringAComparison) {
  set_dword(kWordKey, "ComparisonInProgress", 1);
  start(App::Word);
  ASSERT_TRUE(host->open(element(App::Word)));  // no prompt expected
  EXPECT_EQ(popup(), nullptr);
}

TEST_F(OfficeTest, DontShowAgainSilencesTheWarningInAllThreeHosts) {
  start(App::Word);
  user->expect(read_only_warning(/*tick=*/true));
  ASSERT_TRUE(host->open(element(App::Word)));
  user.expect_done();
  EXPECT_EQ(get_dword(HKEY_CURRENT_USER, kWordKey, "DisableReadOnlyMessage"), 1u);
  host->quit();
  for (App app : {App::Word, App::Excel, App::PowerPoint}) {
    start(app);
    ASSERT_TRUE(host->open(element(app)));  // no prompt expected
    host->quit();
  }
}

TEST_F(OfficeTest, TheWarningsBoxCountsOnlyWhenOkClosedTheForm) {
  start(App::Excel);
  ui::Expectation e = read_only_warning();
  e.steps = {ui::Step::set_check(102, 1), ui::Step::press(IDCANCEL)};  // the window's close box
  e.inspect = [](const ui::Prompt& p) {
    EXPECT_EQ(p.caption, "Vandrel");
    const ui::Control* text = p.pages[0].find(103);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "&Don't show this message next time an MS Office application opens a checked-in file.");
    EXPECT_EQ(p.pages[0].find(1)->text, "OK");
    EXPECT_EQ(p.pages[0].find(102)->check, 0) << "unchecked when shown";
  };
  user->expect(e);
  ASSERT_TRUE(host->open(element(App::Excel)));
  user.expect_done();
  EXPECT_EQ(get_dword(HKEY_CURRENT_USER, kWordKey, "DisableReadOnlyMessage"), std::nullopt);
}

TEST_F(OfficeTest, TheFirstClickRefreshesThenRunsTheCommandOfItsTag) {
  set_dword(kWordKey, "DisableReadOnlyMessage", 1);
  const char* path = std::getenv("PATH");
  const std::string old_path = path ? path : "";
  setenv("PATH", "/nonexistent", 1);  // no tool starts: each command says so
  start(App::Word);
  ASSERT_TRUE(host->open(element(App::Word)));
  EXPECT_TRUE(button(2)->enabled) << "Update View before any command";
  user->expect_message("Cannot check out element.", IDOK);
  ASSERT_TRUE(host->click("Check &Out..."));
  EXPECT_FALSE(button(2)->enabled) << "the first command's refresh asked the view: a dynamic one";
  user->expect_message("Cannot start the History Browser.", IDOK);
  ASSERT_TRUE(host->click("&History"));
  user.expect_done();
  EXPECT_FALSE(host->click("Check &In...")) << "a disabled button cannot be clicked";
  EXPECT_EQ(addin_errors(), std::vector<std::string>{});
  setenv("PATH", old_path.c_str(), 1);
}

TEST_F(OfficeTest, InASnapshotViewUpdateViewStaysOfferedAfterTheFirstCommand) {
  set_dword(kWordKey, "DisableReadOnlyMessage", 1);
  start(App::Word);
  ASSERT_TRUE(host->open(std::string(kSnapRoot) + "\\src\\docs\\report.doc")) << host->last_error();
  ASSERT_TRUE(host->click("A&bout Vandrel Integration"));
  EXPECT_TRUE(button(2)->enabled);
}

}  // namespace
}  // namespace office_test
