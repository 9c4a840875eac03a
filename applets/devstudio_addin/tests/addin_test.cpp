// The Developer Studio add-in in the IDE's model: registration, connection, the commands and the
// tools they start, the build through the IDE's Tools menu.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "com/com.h"
#include "devstudio/host.h"
#include "ks/ks.h"
#include "nt/ntregy.h"
#include "testsupport/machine_root.h"
#include "testsupport/scripted_user.h"
#include "tooljournal/journal.h"
#include "ui/winui.h"
#include "vdstore/installation.h"
#include "vdstore/store.h"
#include "win/machine.h"
#include "win/winmodule.h"
#include "win/winreg.h"

namespace {

constexpr const char* kClsidKey = "CLSID\\{6C0ABFD5-7F6A-11D0-9F87-00A024B6BC4C}";
constexpr const char* kTypeLibKey = "TypeLib\\{6C0ABFDA-7F6A-11D0-9F87-00A024B6BC4C}\\1.0";
constexpr const char* kDsRoot = "Software\\Microsoft\\DevStudio\\6.0";

std::string lib_path() { return win::to_windows_path(testsupport::build_lib_dir() + "/libvandaddin.so"); }

std::string get_string(HKEY root, const std::string& key, const char* name = nullptr) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<missing>";
  char buf[1024] = {};
  DWORD size = sizeof buf - 1, type = 0;
  LSTATUS rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS ? std::string(buf) : "<missing>";
}

void set_value(HKEY root, const std::string& key, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(k, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(k);
}
void set_text(HKEY root, const std::string& key, const char* name, const std::string& v) {
  set_value(root, key, name, REG_SZ, v.c_str(), static_cast<DWORD>(v.size() + 1));
}
void set_dword(HKEY root, const std::string& key, const char* name, DWORD v) { set_value(root, key, name, REG_DWORD, &v, 4); }

using Call = HRESULT (*)();
Call entry(const char* name) {
  HMODULE m = LoadLibraryA(lib_path().c_str());
  return m ? reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(m, name))) : nullptr;
}

class AddinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vdstore::InstallOptions options;
    options.help_launcher = testsupport::build_bin_dir() + "/vandhelp";
    auto inst = vdstore::Installation::create(options);
    ASSERT_TRUE(inst.ok()) << inst.message();
    home = inst->home();
    BeforeLoad();
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (testsupport::build_bin_dir() + ":" + (path ? path : "")).c_str(), 1);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    Call reg = entry("DllRegisterServer");
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    app = com::make<devstudio::Application>();
  }
  // What the machine needs before the add-in's library is loaded.
  virtual void BeforeLoad() {}
  void TearDown() override {
    // The IDE disconnects its add-ins as it quits: the add-in holds the IDE until then.
    if (app) app->unload_addin();
    app = nullptr;
    CoUninitialize();
  }
  // Quits the IDE and starts a new one.
  void restart() {
    app->unload_addin();
    app = com::make<devstudio::Application>();
  }
  void connect(bool first = true) {
    std::string error;
    ASSERT_TRUE(app->load_addin("VandAddIn.DSAddIn", first, error)) << error;
  }
  // The journal once it holds `count` entries (the tools run on their own).
  std::vector<tooljournal::JournalEntry> journal(size_t count) {
    std::vector<tooljournal::JournalEntry> entries;
    for (int i = 0; i < 500; ++i) {
      entries = tooljournal::read_journal(home);
      if (entries.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return entries;
  }
  // The journal line of the only tool started.
  std::string started() {
    auto entries = journal(1);
    return entries.size() == 1 ? entries[0].command_line : "<" + std::to_string(entries.size()) + " starts>";
  }
  bool modeless_paired() const {
    const auto& c = app->modeless_calls;
    if (c.size() % 2) return false;
    for (size_t i = 0; i < c.size(); ++i)
      if (c[i] != (i % 2 == 1)) return false;
    return true;
  }

  std::string home;
  com::Ptr<devstudio::Application> app;
};

TEST_F(AddinTest, RegistrationWritesTheScriptsKeysTheTypeLibraryAndTheDescription) {
  EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, "VandAddIn.DSAddIn.1"), "Vandrel");
  EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, "VandAddIn.DSAddIn.1\\CLSID"), "{6C0ABFD5-7F6A-11D0-9F87-00A024B6BC4C}");
  EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, "VandAddIn.DSAddIn\\CurVer"), "VandAddIn.DSAddIn.1");
  EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, kClsidKey), "Vandrel");
  EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, std::string(kClsidKey) + "\\ProgID"), "VandAddIn.DSAddIn.1");
  EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, std::string(kClsidKey) + "\\VersionIndependentProgID"), "VandAddIn.DSAddIn");
  EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, std::string(kClsidKey) + "\\InprocServer32"), lib_path());
  EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, std::string(kClsidKey) + "\\InprocServer32", "ThreadingModel"), "Apartment");
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, (std::string(kClsidKey) + "\\Programmable").c_str(), 0, KEY_READ, &k),
            ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, std::string(kClsidKey) + "\\Description"), "Provides additional Vandrel commands.");
  EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, kTypeLibKey), "VANDADDIN Developer Studio Add-in");
  EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, "Interface\\{6C0ABFD6-7F6A-11D0-9F87-00A024B6BC4C}"), "ICommands");

  ASSERT_EQ(entry("DllUnregisterServer")(), S_OK);
  for (const char* key : {"VandAddIn.DSAddIn.1", "VandAddIn.DSAddIn", kClsidKey})
    EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, key), "<missing>") << key;
  EXPECT_EQ(get_string(HKEY_CLASSES_ROOT, kTypeLibKey), "VANDADDIN Developer Studio Add-in") << "the type library stays";
  EXPECT_EQ(entry("DllUnregisterServer")(), S_OK) << "unregistering twice is no failure";
}

TEST_F(AddinTest, TheDriverFlagGivesSixteenOrTwelveCommandsAndButtonsOnlyAtTheFirstConnection) {
  for (DWORD flags : {0u, 1u}) {
    set_dword(HKEY_LOCAL_MACHINE, vdstore::kProductKey, "ZelkWsFlags", flags);
    restart();
    connect(true);
    const size_t expected = flags ? 12 : 16;
    ASSERT_EQ(app->commands.size(), expected);
    EXPECT_EQ(app->toolbar.size(), expected);
    EXPECT_EQ(app->commands[0].text,
              "VandrelVersionTree\n&Version Tree\nDisplay a version tree of the currently active file\nVersion Tree");
    EXPECT_EQ(app->commands[0].method, "VersionTree");
    EXPECT_EQ(app->commands.back().name, "VandrelHelp");
    EXPECT_EQ(app->commands.back().glyph, 7);
    EXPECT_EQ(app->addin_info_calls, 1);
    EXPECT_TRUE(app->toolbar_pictures) << "the IDE finds both bitmaps in the module it was given";
    app->unload_addin();
    connect(false);
    EXPECT_EQ(app->commands.size(), expected) << "commands are registered at every connection";
    EXPECT_EQ(app->toolbar.size(), expected) << "no second set of buttons";
    app->unload_addin();
  }
}

TEST_F(AddinTest, TheProductsLibrariesAreStartedAtTheFirstConnectionOnly) {
  ks_set_force_gui(0);
  connect();
  EXPECT_EQ(ks_get_force_gui(), 1);
  ks_set_force_gui(0);
  restart();
  connect(false);
  EXPECT_EQ(ks_get_force_gui(), 0) << "started again at a later connection";
}

TEST_F(AddinTest, VersionTreeWithoutAnAnswerFromTheIdeStartsTheToolWithoutArgument) {
  app->fail_active_document = true;
  connect();
  EXPECT_EQ(app->run_command("VandrelVersionTree"), S_OK);
  auto entries = journal(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].tool, "vandvtree");
  EXPECT_TRUE(entries[0].args.empty());
  EXPECT_TRUE(modeless_paired());
}

TEST_F(AddinTest, SinksAreAdvisedWhileConnectedAndEverythingIsReleasedAfter) {
  for (bool debugger : {true, false}) {
    restart();
    app->has_debugger = debugger;
    connect();
    EXPECT_EQ(app->application_sinks(), 1u);
    EXPECT_EQ(app->debugger_sinks(), debugger ? 1u : 0u);
    app->fire("BuildFinish", {com::Variant(int32_t(0)), com::Variant(int32_t(2))});
    app->fire("WorkspaceOpen");
    app->unload_addin();
    EXPECT_EQ(app->application_sinks(), 0u);
    EXPECT_EQ(app->debugger_sinks(), 0u);
    EXPECT_FALSE(app->holds_commands_object());
  }
  app = nullptr;
  EXPECT_EQ(entry("DllCanUnloadNow")(), S_OK) << "no object of the add-in is left alive";
}

TEST_F(AddinTest, ARefusedConnectionAndItsDisconnectionAreHarmless) {
  com::Ptr<IDSAddIn> addin;
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(u"VandAddIn.DSAddIn", &clsid), S_OK);
  ASSERT_EQ(addin.create(clsid), S_OK);
  auto not_ide = com::make<devstudio::NamedObject>(IGenericProject::iid, "FullName", "x");
  VARIANT_BOOL connected = VARIANT_TRUE;
  EXPECT_EQ(addin->OnConnection(reinterpret_cast<IApplication*>(static_cast<IDispatch*>(not_ide.get())), VARIANT_TRUE, 7,
                                &connected),
            S_OK);
  EXPECT_EQ(connected, VARIANT_FALSE);
  EXPECT_EQ(addin->OnConnection(nullptr, VARIANT_TRUE, 7, &connected), S_OK);
  EXPECT_EQ(connected, VARIANT_FALSE);
  EXPECT_EQ(addin->OnDisconnection(VARIANT_TRUE), S_OK);
}

struct CommandCase {
  const char* command;
  const char* project;
  const char* document;
  const char* started;  // the tool's journal line
};

TEST_F(AddinTest, EachCommandStartsItsToolWithTheQuotedPathAndPairsEnableModeless) {
  ASSERT_EQ(::mkdir(win::to_host_path("C:\\Proj").c_str(), 0755), 0);
  testsupport::write_host_file(win::to_host_path("C:\\Proj\\My App\\app.dsp"), "");
  const CommandCase cases[] = {
      {"VandrelCreateView", nullptr, nullptr, "vandviewtool"},
      {"VandrelMergeManager", nullptr, nullptr, "vandmrgman"},
      {"VandrelStartView", nullptr, nullptr, "vanddlg /startview"},
      {"VandrelViewProperties", "c:\\proj\\my app\\APP.dsp", nullptr, "vanddlg /viewprop \"C:\\Proj\\My App\\app.dsp\""},
      {"VandrelSetupPrivateBranch", "C:\\Proj\\My App\\app.dsp", nullptr, "vandviewtool /branch \"C:\\Proj\\My App\\app.dsp\""},
      {"VandrelFinishPrivateBranch", "C:\\Proj\\My App\\app.dsp", nullptr, "vandviewtool /merge \"C:\\Proj\\My App\\app.dsp\""},
      {"VandrelProjectCheckouts", "C:\\Proj\\My App\\app.dsp", nullptr, "vandfindco \"C:\\Proj\\My App\""},
      {"VandrelProjectCheckouts", "C:\\app.dsp", nullptr, "vandfindco C:\\"},
      {"VandrelVersionTree", nullptr, "C:\\Proj\\My App\\app.dsp", "vandvtree \"C:\\Proj\\My App\\app.dsp\""},
      {"VandrelVersionTree", nullptr, nullptr, "vandvtree \"\""},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + (c.project ? c.project : "") + (c.document ? c.document : ""));
    testsupport::write_host_file(win::to_host_path(tooljournal::journal_path(home)), "");
    restart();
    if (c.project) app->active_project = c.project;
    if (c.document) app->active_document = c.document;
    connect();
    EXPECT_EQ(app->run_command(c.command), S_OK);
    EXPECT_EQ(started(), c.started);
    EXPECT_EQ(app->modeless_calls.size(), 2u);
    EXPECT_TRUE(modeless_paired());
  }
}

TEST_F(AddinTest, CommandsThatCannotRunSayWhyAndStartNothing) {
  testsupport::ScriptedUserScope user;
  connect();
  user->expect_message("This command requires that you are using an active project.", IDOK);
  EXPECT_EQ(app->run_command("VandrelViewProperties"), S_OK);
  app->active_project = "C:\\Proj\\p.dsp";
  user->expect_message("Update View is only valid in Snapshot views.", IDOK);
  EXPECT_EQ(app->run_command("VandrelUpdateView"), S_OK);
  user->expect_message("Unable to determine the stream used by this project.", IDOK);
  EXPECT_EQ(app->run_command("VandrelDeliverStream"), S_OK);
  user->expect_message("Unable to determine the stream used by this project.", IDOK);
  EXPECT_EQ(app->run_command("VandrelRebaseStream"), S_OK);
  app->active_project = "C:\\Proj\\\"quoted\".dsp";
  user->expect_message("Failed to start vanddlg <C:\\Proj\\\"quoted\".dsp>.\n Error 161", IDOK);
  EXPECT_EQ(app->run_command("VandrelViewProperties"), S_OK);
  user.expect_done();
  EXPECT_TRUE(modeless_paired());
  EXPECT_EQ(app->modeless_calls.size(), 10u);
  EXPECT_TRUE(tooljournal::read_journal(home).empty());
}

TEST_F(AddinTest, DeliverAndRebaseTakeTheSelectorOfTheStreamOfTheProjectsView) {
  {
    vdstore::Result<vdstore::Store> store = vdstore::Store::open_installed();
    ASSERT_TRUE(store.ok()) << store.message();
    ASSERT_TRUE(store->make_vob("src").ok());
    ASSERT_TRUE(store->add_files("src", {{"app\\app.dsp", ""}}).ok());
    ASSERT_TRUE(store->make_view("dev").ok());
    ASSERT_TRUE(store->make_view("plain").ok());
    ASSERT_TRUE(store->make_project("proj").ok());
    ASSERT_TRUE(store->make_stream("dev_stream", "proj").ok());
    ASSERT_TRUE(store->attach_view("dev", "dev_stream").ok());
    ASSERT_TRUE(store->make_view("blank").ok());
    ASSERT_TRUE(store->make_project("my proj").ok());
    ASSERT_TRUE(store->make_stream("my stream", "my proj").ok());
    ASSERT_TRUE(store->attach_view("blank", "my stream").ok());
  }
  connect();
  app->active_project = "M:\\dev\\src\\app\\app.dsp";
  EXPECT_EQ(app->run_command("VandrelDeliverStream"), S_OK);
  EXPECT_EQ(started(), "vandmrgman /deliver /stream stream:dev_stream@\\proj");
  testsupport::write_host_file(win::to_host_path(tooljournal::journal_path(home)), "");
  EXPECT_EQ(app->run_command("VandrelRebaseStream"), S_OK);
  EXPECT_EQ(started(), "vandmrgman /rebase /stream stream:dev_stream@\\proj");
  testsupport::write_host_file(win::to_host_path(tooljournal::journal_path(home)), "");
  app->active_project = "M:\\blank\\src\\app\\app.dsp";
  EXPECT_EQ(app->run_command("VandrelDeliverStream"), S_OK);
  auto entries = journal(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].args, (std::vector<std::string>{"/deliver", "/stream", "stream:my stream@\\my proj"}))
      << "a selector with blanks reaches the tool whole";
  testsupport::write_host_file(win::to_host_path(tooljournal::journal_path(home)), "");

  struct {
    const char* what;
    const char* project;
    const char* fault;
  } failing[] = {
      {"a view without a stream", "M:\\plain\\src\\app\\app.dsp", nullptr},
      {"a failing stream query", "M:\\dev\\src\\app\\app.dsp", "SUM_View::stream"},
      {"a failing selector query", "M:\\dev\\src\\app\\app.dsp", "vob_obj_get_selector"},
  };
  testsupport::ScriptedUserScope user;
  for (const auto& c : failing) {
    SCOPED_TRACE(c.what);
    app->active_project = c.project;
    if (c.fault) win::set_fault(c.fault, true);
    user->expect_message("Unable to determine the stream used by this project.", IDOK);
    EXPECT_EQ(app->run_command("VandrelDeliverStream"), S_OK);
    user.expect_done();
    if (c.fault) win::set_fault(c.fault, false);
  }
  EXPECT_TRUE(tooljournal::read_journal(home).empty()) << "nothing started";
  EXPECT_TRUE(modeless_paired());
}

TEST_F(AddinTest, AToolNotOnTheSearchPathGivesMessage20WithTheWindowsError) {
  testsupport::ScriptedUserScope user;
  connect();
  ::setenv("PATH", "/nonexistent", 1);
  user->expect_message("Failed to start vanddlg </startview>.\n Error 2", IDOK);
  EXPECT_EQ(app->run_command("VandrelStartView"), S_OK);
  user.expect_done();
}

TEST_F(AddinTest, HelpStartsTheLauncherOfTheProductHomeOrSaysItHasNone) {
  connect();
  EXPECT_EQ(app->run_command("VandrelHelp"), S_OK);
  EXPECT_EQ(started(), "help_start.topic.bat /com.kelto.tolvar.vandrel.int.doc\\topics\\scc_int\\default_topic.htm");

  testsupport::ScriptedUserScope user;
  for (bool as_number : {false, true}) {
    if (as_number) set_dword(HKEY_LOCAL_MACHINE, vdstore::kProductKey, "ProductHome", 5);
    else ASSERT_EQ(ntregy_del_value(HKEY_LOCAL_MACHINE, vdstore::kProductKey, "ProductHome"), 0u);
    user->expect_message("Failed to start help_start.topic.bat </com.kelto.tolvar.vandrel.int.doc\\topics\\scc_int\\default_topic.htm>.\n Error 2", IDOK);
    EXPECT_EQ(app->run_command("VandrelHelp"), S_OK);
  }
  user.expect_done();
  EXPECT_TRUE(modeless_paired());
}

TEST_F(AddinTest, BuildSetsTheFourVariablesAndRunsVbuildThroughItsToolsEntry) {
  const std::string root = "Software\\Custom\\DS";
  ASSERT_EQ(ntregy_set_app_param("VandAddin", "DSRootKey", NTREGY_PARAM_TEXT, root.c_str(), 0), 0u);
  for (const std::string& r : {root, std::string(kDsRoot)}) {
    set_text(HKEY_CURRENT_USER, r + "\\Build System\\Components\\Platforms\\Win32 (x86)\\Directories", "Include Dirs",
             r == root ? "C:\\inc" : "C:\\wrong");
    set_text(HKEY_CURRENT_USER, r + "\\Build System\\Components\\Platforms\\Win32 (x86)\\Directories", "Library Dirs",
             "C:\\lib;C:\\more lib");
    set_dword(HKEY_CURRENT_USER, r + "\\Tools", "NumTools", 3);
    set_text(HKEY_CURRENT_USER, r + "\\Tools", "PathName#0", "C:\\tools\\other.exe");
    set_dword(HKEY_CURRENT_USER, r + "\\Tools", "PathName#1", 7);  // not a text: skipped
    set_text(HKEY_CURRENT_USER, r + "\\Tools",  "PathName#2", win::to_windows_path(testsupport::build_bin_dir() + "/vbuild"));
  }
  app->registry_root = root;
  app->active_configuration = "App - Win32 Debug";
  connect();
  EXPECT_EQ(app->run_command("VandrelBuildProject"), S_OK);
  ASSERT_EQ(app->executed, std::vector<std::string>{"UserTool3"});
  auto entries = journal(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].tool, "vbuild");
  EXPECT_EQ(entries[0].args, (std::vector<std::string>{"CFG=App - Win32 Debug", "LIB=C:\\lib;C:\\more lib",
                                                      "INCLUDE=C:\\inc",
                                                      "VBUILDOPTS=-f \"" + home + "\\bin\\vcmake.mak\""}));
  EXPECT_TRUE(modeless_paired());
  // The entry is found once and kept.
  set_text(HKEY_CURRENT_USER, root + "\\Tools", "PathName#0", "vbuild");
  EXPECT_EQ(app->run_command("VandrelBuildProject"), S_OK);
  EXPECT_EQ(app->executed.back(), "UserTool3");
}

TEST_F(AddinTest, BuildWithoutTheIdesKeysSaysSoAndRunsNothing) {
  testsupport::ScriptedUserScope user;
  connect();
  for (int i = 0; i < 4; ++i) user->expect_message("Couldn't find DevStudio root registry key.", IDOK);
  user->expect_message("Unable to find VBuild tool in the Tools menu.", IDOK);
  EXPECT_EQ(app->run_command("VandrelBuildProject"), S_OK);

  // 5.0 is the last fallback; a count far beyond the values held ends at the values.
  set_dword(HKEY_CURRENT_USER, "Software\\Microsoft\\DevStudio\\5.0\\Tools", "NumTools", 0xFFFFFFFFu);
  user->expect_message("Error 2: Unable to open registry key Build System\\Components\\Platforms\\Win32 (x86)\\Directories.", IDOK)
      .expect_message("Error 2: Unable to open registry key Build System", IDOK)
      .expect_message("Error 2: Unable to open registry key Build System", IDOK)
      .expect_message("Unable to find VBuild tool in the Tools menu.", IDOK);
  EXPECT_EQ(app->run_command("VandrelBuildProject"), S_OK);
  user.expect_done();
  EXPECT_TRUE(app->executed.empty());
  EXPECT_TRUE(modeless_paired());
  EXPECT_EQ(std::string(std::getenv("VBUILDOPTS")), "-f \"" + home + "\\bin\\vcmake.mak\"");

  // A count that is not a number is refused as invalid data.
  set_text(HKEY_CURRENT_USER, "Software\\Microsoft\\DevStudio\\5.0\\Tools", "NumTools", "3");
  user->expect_message("Error 2: Unable to open registry key Build System", IDOK)
      .expect_message("Error 2: Unable to open registry key Build System", IDOK)
      .expect_message("Error 2: Unable to open registry key Build System", IDOK)
      .expect_message("Error 13: Unable to open registry key Tools.", IDOK)
      .expect_message("Unable to find VBuild tool in the Tools menu.", IDOK);
  EXPECT_EQ(app->run_command("VandrelBuildProject"), S_OK);
  user.expect_done();
}

class LocalisedAddinTest : public AddinTest {
 protected:
  void BeforeLoad() override {
    const std::string res_dir = win::to_host_path(home + "\\bin\\res");
    std::filesystem::create_directories(res_dir);
    std::filesystem::copy_file(testsupport::build_lib_dir() + "/libvandaddin_test_resources.so",
                               res_dir + "/libvandaddinres.so");
  }
};

TEST_F(LocalisedAddinTest, TextsAndMessagesComeFromTheLocalisedLibrary) {
  connect();
  ASSERT_EQ(app->commands.size(), 16u);
  EXPECT_EQ(app->commands[0].text, "VandrelVersionTree\n&Localised Tree\nLocalised status text\nLocalised tooltip");
  EXPECT_EQ(app->toolbar.size(), 16u);
  EXPECT_TRUE(app->toolbar_pictures) << "the pictures stay the add-in's own, not the resource library's";
  testsupport::ScriptedUserScope user;
  user->expect({ui::PromptKind::MessageBox, 0, "Localised: open a project first.", {IDOK, false, {}}, {}, {},
                [](const ui::Prompt& p) { EXPECT_EQ(p.caption, "Localised Vandrel"); }});
  EXPECT_EQ(app->run_command("VandrelProjectCheckouts"), S_OK);
  user.expect_done();
}

TEST_F(AddinTest, TheLibraryExportsItsBannerAndCarriesBothToolbarPictures) {
  HMODULE m = LoadLibraryA(lib_path().c_str());
  ASSERT_NE(GetProcAddress(m, "vandaddin_print_verid"), nullptr);
  struct {
    int id, width, height;
  } pictures[] = {{128, 352, 16}, {129, 672, 32}};
  for (const auto& p : pictures) {
    HRSRC r = FindResourceA(m, MAKEINTRESOURCEA(p.id), RT_BITMAP);
    ASSERT_NE(r, nullptr) << p.id;
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(m, r)));
    ASSERT_GE(SizeofResource(m, r), 26u);
    int32_t width = 0, height = 0;
    std::memcpy(&width, bytes + 18, 4);
    std::memcpy(&height, bytes + 22, 4);
    EXPECT_EQ(width, p.width);
    EXPECT_EQ(std::abs(height), p.height);
  }
}

}  // namespace
