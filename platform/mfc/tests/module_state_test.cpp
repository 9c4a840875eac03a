#include <afxole.h>
#include <afxwin.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "test_resources.h"
#include "testmod.h"
#include "testsupport/scripted_user.h"
#include "win/machine.h"

namespace {

// A test library loaded for the length of a test.
class TestModule {
 public:
  explicit TestModule(const char* name) : module_(LoadLibraryA(name)) {
    if (!module_) return;
    auto fn = reinterpret_cast<TestModApiFn>(reinterpret_cast<void (*)()>(GetProcAddress(module_, "testmod_api")));
    api_ = fn ? fn() : nullptr;
  }
  ~TestModule() { unload(); }
  TestModule(const TestModule&) = delete;
  TestModule& operator=(const TestModule&) = delete;
  void unload() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
    api_ = nullptr;
  }
  const TestModApi* operator->() const { return api_; }
  explicit operator bool() const { return api_ != nullptr; }
  HMODULE handle() const { return module_; }

 private:
  HMODULE module_;
  const TestModApi* api_ = nullptr;
};

bool journal_has(const std::string& line) {
  for (const std::string& l : win::recorded_calls())
    if (l == line) return true;
  return false;
}

TEST(ModuleStateTest, InitInstanceRunsAtLoadAndExitInstanceAtUnload) {
  win::clear_recorded_calls();
  TestModule a("vdmfc_testmod_a.dll");
  ASSERT_TRUE(a) << "LoadLibraryA failed with " << GetLastError();
  EXPECT_TRUE(journal_has("InitInstance a instance=own resources=own app=this thread=this string1=module a"))
      << testing::PrintToString(win::recorded_calls());
  EXPECT_FALSE(journal_has("ExitInstance a app=this"));
  EXPECT_EQ(a->app()->m_hInstance, a.handle());
  EXPECT_STREQ(a->app()->m_pszAppName, "testmod a");
  a.unload();
  EXPECT_TRUE(journal_has("ExitInstance a app=this")) << testing::PrintToString(win::recorded_calls());
}

TEST(ModuleStateTest, EachLibraryHasItsOwnStateAndStrings) {
  TestModule a("vdmfc_testmod_a.dll"), b("vdmfc_testmod_b.dll");
  ASSERT_TRUE(a && b);
  AFX_MODULE_STATE* program = AfxGetModuleState();
  EXPECT_NE(a->static_state(), b->static_state());
  EXPECT_NE(a->static_state(), AfxGetStaticModuleState());
  EXPECT_EQ(AfxGetStaticModuleState()->m_hCurrentInstanceHandle, GetModuleHandleA(nullptr));

  EXPECT_STREQ(a->load_inside(1), "module a");
  EXPECT_STREQ(b->load_inside(1), "module b");
  EXPECT_EQ(AfxGetModuleState(), program) << "the caller's state is back after the call";

  CString own;
  EXPECT_TRUE(own.LoadString(kStrGreeting)) << "the program reads its own strings again";
  EXPECT_FALSE(own.LoadString(1));
  EXPECT_EQ(AfxGetApp(), nullptr) << "the program has no application object";
}

TEST(ModuleStateTest, StatesNestAndComeBackAlsoWhenAnExceptionPasses) {
  TestModule a("vdmfc_testmod_a.dll"), b("vdmfc_testmod_b.dll");
  ASSERT_TRUE(a && b);
  AFX_MODULE_STATE* program = AfxGetModuleState();
  std::string inner;
  a->run_inside([&] {
    EXPECT_EQ(AfxGetModuleState(), a->static_state());
    EXPECT_EQ(AfxGetApp(), a->app());
    b->run_inside([&] {
      CString s;
      s.LoadString(1);
      inner = s.str();
    });
    EXPECT_EQ(AfxGetModuleState(), a->static_state()) << "b's scope gave a's state back";
  });
  EXPECT_EQ(inner, "module b");
  EXPECT_EQ(AfxGetModuleState(), program);

  EXPECT_THROW(a->run_inside([&] {
    b->run_inside([] { throw std::runtime_error("passes through both libraries"); });
  }),
               std::runtime_error);
  EXPECT_EQ(AfxGetModuleState(), program) << "both scopes were left as the exception passed";
}

TEST(ModuleStateTest, AHeldSwitchReleasedOutOfOrderRestoresWhatWasCurrentWhenItWasMade) {
  TestModule a("vdmfc_testmod_a.dll");
  ASSERT_TRUE(a);
  AFX_MODULE_STATE* program = AfxGetModuleState();
  // As a server holds one across a call and swaps it around a callback into the host.
  auto* held = new AFX_MAINTAIN_STATE(a->static_state());
  EXPECT_EQ(AfxGetModuleState(), a->static_state());
  delete held;
  EXPECT_EQ(AfxGetModuleState(), program);
  held = new AFX_MAINTAIN_STATE(a->static_state());
  delete held;
  EXPECT_EQ(AfxGetModuleState(), program);
}

TEST(ModuleStateTest, ResourceHandleChoosesWhereStringsAndDialogsComeFrom) {
  TestModule a("vdmfc_testmod_a.dll"), b("vdmfc_testmod_b.dll");
  ASSERT_TRUE(a && b);
  a->run_inside([&] {
    HINSTANCE own = AfxGetResourceHandle();
    // A localised resource library, as the application object may install.
    AfxSetResourceHandle(b.handle());
    CString s;
    s.LoadString(1);
    EXPECT_STREQ(s, "module b");
    AfxSetResourceHandle(own);
    s.LoadString(1);
    EXPECT_STREQ(s, "module a");
  });

  testsupport::ScriptedUserScope user;
  ui::Expectation e;
  e.kind = ui::PromptKind::Dialog;
  e.id = 100;
  e.text = "Dialog of b";
  e.steps = {ui::Step::set_text(1000, "typed in b"), ui::Step::press(IDOK)};
  user->expect(e);
  CString text("start");
  EXPECT_EQ(b->show_dialog(text), IDOK);
  EXPECT_STREQ(text, "typed in b");
  user.expect_done();
}

TEST(ModuleStateTest, MessageBoxesCarryTheApplicationName) {
  TestModule a("vdmfc_testmod_a.dll");
  ASSERT_TRUE(a);
  testsupport::ScriptedUserScope user;
  ui::Expectation e;
  e.kind = ui::PromptKind::MessageBox;
  e.text = "module a";
  e.answer.button = IDOK;
  e.inspect = [](const ui::Prompt& p) { EXPECT_EQ(p.caption, "testmod a"); };
  user->expect(e);
  int answer = 0;
  a->run_inside([&] { answer = AfxMessageBox(1); });
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(AfxMessageBox(kStrMissing), 0) << "a missing string shows nothing";
  user.expect_done();
}

TEST(ModuleStateTest, MessageFilterSwitchesBelongToTheThread) {
  TestModule a("vdmfc_testmod_a.dll");
  ASSERT_TRUE(a);
  a->run_inside([&] {
    ASSERT_EQ(AfxGetThread(), a->app()) << "the loading thread's thread object is the application";
    COleMessageFilter* filter = AfxOleGetMessageFilter();
    ASSERT_EQ(filter, a->app()->m_pMessageFilter);
    filter->EnableBusyDialog(FALSE);
    filter->EnableNotRespondingDialog(FALSE);
    std::thread other([&] {
      AFX_MANAGE_STATE(a->static_state());
      EXPECT_EQ(AfxGetThread(), nullptr);
      COleMessageFilter* own = AfxOleGetMessageFilter();
      EXPECT_NE(own, filter);
      EXPECT_TRUE(own->IsBusyDialogEnabled());
      EXPECT_TRUE(own->IsNotRespondingDialogEnabled());
    });
    other.join();
    EXPECT_FALSE(filter->IsBusyDialogEnabled());
    EXPECT_FALSE(filter->IsNotRespondingDialogEnabled());
    filter->EnableBusyDialog(TRUE);
    EXPECT_TRUE(filter->IsBusyDialogEnabled());
  });
}

TEST(ModuleStateTest, TheCurrentStateIsPerThread) {
  TestModule a("vdmfc_testmod_a.dll");
  ASSERT_TRUE(a);
  AFX_MODULE_STATE* program = AfxGetModuleState();
  AFX_MANAGE_STATE(a->static_state());
  AFX_MODULE_STATE* seen = nullptr;
  std::thread([&] { seen = AfxGetModuleState(); }).join();
  EXPECT_EQ(seen, program);
  EXPECT_EQ(AfxGetModuleState(), a->static_state());
}

}  // namespace
