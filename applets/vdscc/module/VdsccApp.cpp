// The provider's application object: takes texts and dialogs from the product's localised
// resource library when one is installed for this module.
#include <afxwin.h>

#include <windows.h>

#include "nt/nt.h"

class CVdsccApp : public CWinApp {
 public:
  CVdsccApp() : m_hResourceDll(nullptr) {}
  BOOL InitInstance() override;
  int ExitInstance() override;

  HMODULE m_hResourceDll;
};

BOOL CVdsccApp::InitInstance() {
  if (!CWinApp::InitInstance()) return FALSE;
  m_hResourceDll = nt_load_resource_dll(AfxGetInstanceHandle(), 0);
  if (m_hResourceDll) AfxSetResourceHandle(m_hResourceDll);
  return TRUE;
}

int CVdsccApp::ExitInstance() {
  if (m_hResourceDll) {
    // Nothing may load from the library once it is gone.
    AfxSetResourceHandle(AfxGetInstanceHandle());
    FreeLibrary(m_hResourceDll);
    m_hResourceDll = nullptr;
  }
  return CWinApp::ExitInstance();
}

CVdsccApp theApp;

AFX_MODULE_INITIALIZER()
