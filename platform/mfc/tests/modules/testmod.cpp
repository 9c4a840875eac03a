// A small library with an application object, strings and a dialog of its own.
#include "../modules/testmod.h"

#include <afxole.h>

#include <string>

#include "win/machine.h"

namespace {

const vd_string_resource kStrings[] = {
    {1, "module " TESTMOD_NAME},
    {2, "%1 from " TESTMOD_NAME},
};
const AFX_DLGITEM kDialogItems[] = {
    {1000, "edit", "", 0},
    {IDOK, "button", "OK", 0},
    {IDCANCEL, "button", "Cancel", 0},
};
const AFX_DLGTEMPLATE kDialog = AFX_DIALOG_TEMPLATE("Dialog of " TESTMOD_NAME, kDialogItems);
const vd_data_resource kResources[] = {AFX_DIALOG_RESOURCE(100, kDialog)};

class CTestModApp : public CWinApp {
 public:
  CTestModApp() : CWinApp("testmod " TESTMOD_NAME) {}

  // Writes what it sees to the call journal, for the test that loads the library.
  BOOL InitInstance() override {
    if (!CWinApp::InitInstance()) return FALSE;
    CString first;
    first.LoadString(1);
    std::string seen = std::string("InitInstance ") + TESTMOD_NAME;
    seen += m_hInstance == win_this_module() ? " instance=own" : " instance=other";
    seen += AfxGetResourceHandle() == m_hInstance ? " resources=own" : " resources=other";
    seen += AfxGetApp() == this ? " app=this" : " app=other";
    seen += AfxGetThread() == this ? " thread=this" : " thread=other";
    seen += std::string(" string1=") + static_cast<LPCTSTR>(first);
    win::record_call(seen);
    return TRUE;
  }
  int ExitInstance() override {
    win::record_call(std::string("ExitInstance ") + TESTMOD_NAME + (AfxGetApp() == this ? " app=this" : " app=other"));
    return CWinApp::ExitInstance();
  }
};

class CTextDialog : public CDialog {
 public:
  CTextDialog() : CDialog(100) {}
  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 1000, m_text); }
  CString m_text;
};

CTestModApp theApp;
AFX_MODULE_INITIALIZER()

const TestModApi kApi = {
    [] { return AfxGetStaticModuleState(); },
    [](UINT id) {
      AFX_MANAGE_STATE(AfxGetStaticModuleState());
      CString s;
      s.LoadString(id);
      return s;
    },
    [](const std::function<void()>& fn) {
      AFX_MANAGE_STATE(AfxGetStaticModuleState());
      fn();
    },
    [](CString& text) {
      AFX_MANAGE_STATE(AfxGetStaticModuleState());
      CTextDialog dlg;
      dlg.m_text = text;
      INT_PTR rc = dlg.DoModal();
      text = dlg.m_text;
      return rc;
    },
    []() -> CWinApp* { return &theApp; },
};

}  // namespace

VD_MODULE_RESOURCES(kStrings, kResources)

extern "C" __attribute__((visibility("default"))) const TestModApi* testmod_api() { return &kApi; }
