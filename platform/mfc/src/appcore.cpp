// Module states, the application and thread objects, message boxes and resources.
#include <afxole.h>
#include <afxwin.h>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "afx_internal.h"

namespace {

DWORD current_thread_id() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

// The program's state: current wherever no library made its own current.
AFX_MODULE_STATE& program_state() {
  static AFX_MODULE_STATE state(GetModuleHandleA(nullptr));
  return state;
}

thread_local AFX_MODULE_STATE* t_current_state = nullptr;

std::string base_name_without_extension(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = leaf.rfind('.');
  if (dot != std::string::npos && dot > 0) leaf.resize(dot);
  if (leaf.size() > 3 && leaf.compare(0, 3, "lib") == 0) leaf.erase(0, 3);
  return leaf;
}

}  // namespace

AFX_MODULE_STATE* AFXAPI AfxGetModuleState() {
  return t_current_state ? t_current_state : &program_state();
}

AFX_MODULE_STATE* AFXAPI AfxSetModuleState(AFX_MODULE_STATE* pNewState) {
  AFX_MODULE_STATE* previous = t_current_state;
  t_current_state = pNewState;
  return previous;
}

AfxModuleInitializer::AfxModuleInitializer(AFX_MODULE_STATE* pModuleState) : m_pModuleState(pModuleState) {
  CWinApp* app = pModuleState->m_pCurrentWinApp;
  if (!app) return;
  AFX_MANAGE_STATE(pModuleState);
  app->m_nThreadID = current_thread_id();
  BOOL ok = FALSE;
  try {
    ok = app->InitInstance();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: InitInstance failed: %s\n", app->m_pszAppName, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: InitInstance failed\n", app->m_pszAppName);
  }
  if (ok) {
    pModuleState->m_bInitialized = TRUE;
    return;
  }
  // As a library whose start failed: its application is ended at once.
  try {
    app->ExitInstance();
  } catch (...) {
  }
}

AfxModuleInitializer::~AfxModuleInitializer() {
  CWinApp* app = m_pModuleState->m_pCurrentWinApp;
  if (!app || !m_pModuleState->m_bInitialized) return;
  AFX_MANAGE_STATE(m_pModuleState);
  m_pModuleState->m_bInitialized = FALSE;
  try {
    app->ExitInstance();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: ExitInstance failed: %s\n", app->m_pszAppName, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: ExitInstance failed\n", app->m_pszAppName);
  }
}

BOOL CCmdTarget::DispatchCommand(UINT nID, UINT nCode) {
  auto it = m_handlers.find({nID, nCode});
  if (it == m_handlers.end() || !it->second) return FALSE;
  // A copy: the handler may register handlers itself.
  std::function<void()> handler = it->second;
  handler();
  return TRUE;
}

CWinThread::CWinThread() : m_pMessageFilter(new COleMessageFilter) {}

CWinThread::~CWinThread() { delete m_pMessageFilter; }

CWinApp::CWinApp(LPCTSTR lpszAppName, AFX_MODULE_STATE* pModuleState)
    : m_pszAppName(nullptr), m_hInstance(pModuleState->m_hCurrentInstanceHandle), m_pModuleState(pModuleState) {
  if (lpszAppName) {
    m_strAppName = lpszAppName;
  } else {
    char path[4096];
    DWORD n = GetModuleFileNameA(m_hInstance, path, sizeof path);
    if (n > 0 && n < sizeof path) m_strAppName = base_name_without_extension(path);
  }
  m_pszAppName = m_strAppName.c_str();
  pModuleState->m_pCurrentWinApp = this;
  pModuleState->m_lpszCurrentAppName = m_pszAppName;
}

CWinApp::~CWinApp() {
  if (m_pModuleState->m_pCurrentWinApp == this) {
    m_pModuleState->m_pCurrentWinApp = nullptr;
    m_pModuleState->m_lpszCurrentAppName = nullptr;
  }
}

CWinApp* AFXAPI AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

CWinThread* AFXAPI AfxGetThread() {
  CWinApp* app = AfxGetApp();
  return app && app->m_nThreadID == current_thread_id() ? app : nullptr;
}

HINSTANCE AFXAPI AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }
HINSTANCE AFXAPI AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource) {
  AfxGetModuleState()->m_hCurrentResourceHandle = hInstResource;
}
LPCTSTR AFXAPI AfxGetAppName() {
  LPCTSTR name = AfxGetModuleState()->m_lpszCurrentAppName;
  return name ? name : "";
}

COleMessageFilter* AFXAPI AfxOleGetMessageFilter() {
  if (CWinThread* thread = AfxGetThread()) return thread->m_pMessageFilter;
  thread_local COleMessageFilter filter;
  return &filter;
}

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT /*nIDHelp*/) {
  return MessageBoxA(nullptr, lpszText ? lpszText : "", AfxGetAppName(), nType);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text;
  if (!text.LoadString(nIDPrompt)) return 0;
  return AfxMessageBox(text, nType, nIDHelp == (UINT)-1 ? nIDPrompt : nIDHelp);
}

const AFX_DLGTEMPLATE* AFXAPI AfxLoadDialogTemplate(UINT nIDTemplate) {
  HINSTANCE module = AfxGetResourceHandle();
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(nIDTemplate), RT_DIALOG);
  if (!found) return nullptr;
  HGLOBAL data = LoadResource(module, found);
  auto* t = static_cast<const AFX_DLGTEMPLATE*>(LockResource(data));
  if (!t || SizeofResource(module, found) != sizeof(AFX_DLGTEMPLATE) || t->signature != AFX_DLGTEMPLATE_SIGNATURE) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return t;
}

namespace afx {

HINSTANCE resource_handle() { return AfxGetResourceHandle(); }

bool load_string(HINSTANCE module, UINT id, std::string& out) {
  std::vector<char> buf(256);
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    int n = LoadStringA(module, id, buf.data(), static_cast<int>(buf.size()));
    if (n <= 0) {
      // An empty string resource is a string; a missing one is not.
      if (n == 0 && GetLastError() == ERROR_SUCCESS) {
        out.clear();
        return true;
      }
      return false;
    }
    // A text that filled the buffer may have been cut: read it again with more room.
    if (static_cast<size_t>(n) + 4 < buf.size()) {
      out.assign(buf.data(), static_cast<size_t>(n));
      return true;
    }
    buf.resize(buf.size() * 4);
  }
}

}  // namespace afx
