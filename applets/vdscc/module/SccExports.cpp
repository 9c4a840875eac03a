// The SCC exports: each one guards the call (COM, the library's module state) and hands it to the
// server that the IDE's context points to. SccInitialize chooses the server by the caller name.
#include <afxwin.h>

#include <com/comdef.h>

#include <cstring>
#include <new>
#include <optional>

#include "PBVDSccSrvr.h"
#include "SccSrvr.h"
#include "VDSccSrvr.h"
#include "VSNETVDSccSrvr.h"
#include "scc.h"

namespace {

// COM for the length of one call, balanced unless the thread already lives in another apartment.
class CComInit {
 public:
  CComInit() : m_Initialized(SUCCEEDED(CoInitialize(nullptr))) {}
  ~CComInit() {
    if (m_Initialized) CoUninitialize();
  }
  CComInit(const CComInit&) = delete;
  CComInit& operator=(const CComInit&) = delete;

 private:
  bool m_Initialized;
};

// Enters the server's module state unless a call on it already holds one. The call that made the
// switch releases whichever switch the server holds at its end: the operation may have replaced
// it around a callback into the IDE.
class CModuleStateScope {
 public:
  explicit CModuleStateScope(CSccSrvr* srvr) : m_Srvr(srvr), m_Made(false) {
    if (m_Srvr->m_ModuleState) {
      m_Srvr->m_MadeModuleState = 0;
      return;
    }
    m_Srvr->m_ModuleState = new AFX_MAINTAIN_STATE2(AfxGetStaticModuleState());
    m_Srvr->m_MadeModuleState = 1;
    m_Made = true;
  }
  ~CModuleStateScope() {
    if (!m_Made) return;
    delete m_Srvr->m_ModuleState;
    m_Srvr->m_ModuleState = nullptr;
    m_Srvr->m_MadeModuleState = 0;
  }
  CModuleStateScope(const CModuleStateScope&) = delete;
  CModuleStateScope& operator=(const CModuleStateScope&) = delete;

  bool Made() const { return m_Made; }

 private:
  CSccSrvr* m_Srvr;
  bool m_Made;
};

enum class Com { Init, None };
enum class Reentry { Allowed, Refused };

// The guarded call of every forwarding export. A null context is no server: refused before
// anything runs. Nothing thrown leaves the library.
template <class Operation>
SCCRTN GuardedCall(LPVOID context, Com com, Reentry reentry, Operation operation) {
  if (!context) return SCC_E_NONSPECIFICERROR;
  try {
    std::optional<CComInit> comInit;
    if (com == Com::Init) comInit.emplace();
    CSccSrvr* srvr = static_cast<CSccSrvr*>(context);
    CModuleStateScope state(srvr);
    // Another call on this server is still running (the IDE called back from inside it): the
    // query would run inside that call's state and callbacks.
    if (reentry == Reentry::Refused && !state.Made()) return SCC_OK;
    CTextOutBinding binding(dynamic_cast<CVDSccSrvr*>(srvr));
    return operation(srvr);
  } catch (...) {
    return SCC_E_NONSPECIFICERROR;
  }
}

template <class Operation>
SCCRTN GuardedCall(LPVOID context, Operation operation) {
  return GuardedCall(context, Com::Init, Reentry::Allowed, operation);
}

// The server class for a caller name, compared exactly.
CSccSrvr* MakeServer(LPCSTR callerName) {
  const char* name = callerName ? callerName : "";
  if (std::strcmp(name, "PowerBuilder") == 0) return new (std::nothrow) CPBVDSccSrvr;
  if (std::strcmp(name, "VsScc") == 0 || std::strcmp(name, "VssProvider") == 0)
    return new (std::nothrow) CVSNETVDSccSrvr;
  return new (std::nothrow) CVDSccSrvr;
}

}  // namespace

#pragma GCC visibility push(default)

extern "C" {

SCCRTN SccGetVersion(void) { return 0x00010001; }

SCCRTN SccInitialize(LPVOID* ppContext, HWND hWnd, LPCSTR lpCallerName, LPSTR lpSccName, LPLONG lpSccCaps,
                     LPSTR lpAuxPathLabel, LPLONG pnCheckoutCommentLen, LPLONG pnCommentLen) {
  try {
    if (!ppContext) return SCC_E_INITIALIZEFAILED;
    CComInit comInit;
    *ppContext = nullptr;
    CSccSrvr* srvr = nullptr;
    try {
      srvr = MakeServer(lpCallerName);
    } catch (...) {
      srvr = nullptr;
    }
    if (!srvr) return SCC_E_INITIALIZEFAILED;
    SCCRTN rc;
    try {
      CModuleStateScope state(srvr);
      CTextOutBinding binding(dynamic_cast<CVDSccSrvr*>(srvr));
      rc = srvr->Initialize(hWnd, lpCallerName, lpSccName, lpSccCaps, lpAuxPathLabel, pnCheckoutCommentLen,
                            pnCommentLen);
    } catch (...) {
      rc = SCC_E_INITIALIZEFAILED;
    }
    if (rc < 0) {
      delete srvr;
      return rc;
    }
    *ppContext = srvr;
    return SCC_OK;
  } catch (...) {
    return SCC_E_INITIALIZEFAILED;
  }
}

SCCRTN SccUninitialize(LPVOID pContext) {
  if (!pContext) return SCC_E_NONSPECIFICERROR;
  try {
    CComInit comInit;
    CSccSrvr* srvr = static_cast<CSccSrvr*>(pContext);
    SCCRTN rc;
    {
      CModuleStateScope state(srvr);
      CTextOutBinding binding(dynamic_cast<CVDSccSrvr*>(srvr));
      rc = srvr->Uninitialize();
    }
    if (rc == SCC_OK) delete srvr;
    return rc;
  } catch (...) {
    return SCC_E_NONSPECIFICERROR;
  }
}

SCCRTN SccOpenProject(LPVOID pContext, HWND hWnd, LPSTR lpUser, LPSTR lpProjName, LPCSTR lpLocalProjPath,
                      LPSTR lpAuxProjPath, LPCSTR lpComment, LPTEXTOUTPROC lpTextOutProc, LONG dwFlags) {
  return GuardedCall(pContext, [&](CSccSrvr* s) {
    return s->OpenProject(hWnd, lpUser, lpProjName, lpLocalProjPath, lpAuxProjPath, lpComment, lpTextOutProc,
                          dwFlags);
  });
}

SCCRTN SccCloseProject(LPVOID pContext) {
  return GuardedCall(pContext, Com::None, Reentry::Allowed, [](CSccSrvr* s) { return s->CloseProject(); });
}

SCCRTN SccCheckout(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment,
                   LONG fOptions, LPVOID pvOptions) {
  return GuardedCall(pContext, [&](CSccSrvr* s) {
    return s->Checkout(hWnd, nFiles, lpFileNames, lpComment, fOptions, pvOptions);
  });
}

SCCRTN SccUncheckout(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LONG fOptions,
                     LPVOID pvOptions) {
  return GuardedCall(pContext,
                     [&](CSccSrvr* s) { return s->Uncheckout(hWnd, nFiles, lpFileNames, fOptions, pvOptions); });
}

SCCRTN SccCheckin(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment, LONG fOptions,
                  LPVOID pvOptions) {
  return GuardedCall(pContext, [&](CSccSrvr* s) {
    return s->Checkin(hWnd, nFiles, lpFileNames, lpComment, fOptions, pvOptions);
  });
}

SCCRTN SccAdd(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment, LONG* pfOptions,
              LPVOID pvOptions) {
  return GuardedCall(pContext, [&](CSccSrvr* s) {
    return s->AddFilesToSourceControl(hWnd, nFiles, lpFileNames, lpComment, pfOptions, pvOptions);
  });
}

SCCRTN SccRemove(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment, LONG fOptions,
                 LPVOID pvOptions) {
  return GuardedCall(pContext, [&](CSccSrvr* s) {
    return s->Remove(hWnd, nFiles, lpFileNames, lpComment, fOptions, pvOptions);
  });
}

SCCRTN SccGet(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LONG fOptions, LPVOID pvOptions) {
  return GuardedCall(pContext, [&](CSccSrvr* s) { return s->Get(hWnd, nFiles, lpFileNames, fOptions, pvOptions); });
}

SCCRTN SccDiff(LPVOID pContext, HWND hWnd, LPCSTR lpFileName, LONG fOptions, LPVOID pvOptions) {
  return GuardedCall(pContext, [&](CSccSrvr* s) { return s->Diff(hWnd, lpFileName, fOptions, pvOptions); });
}

SCCRTN SccHistory(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LONG fOptions, LPVOID pvOptions) {
  return GuardedCall(pContext,
                     [&](CSccSrvr* s) { return s->History(hWnd, nFiles, lpFileNames, fOptions, pvOptions); });
}

SCCRTN SccQueryInfo(LPVOID pContext, LONG nFiles, LPCSTR* lpFileNames, LPLONG lpStatus) {
  return GuardedCall(pContext, [&](CSccSrvr* s) { return s->QueryInfo(nFiles, lpFileNames, lpStatus); });
}

SCCRTN SccQueryInfoEx(LPVOID pContext, LONG nFiles, LPCSTR* lpFileNames, LPLONG lpStatus,
                      QUERYCHANGESFUNC pfnCallback, LPVOID pvCallerData) {
  return GuardedCall(pContext, Com::Init, Reentry::Refused, [&](CSccSrvr* s) {
    return s->QueryInfoEx(nFiles, lpFileNames, lpStatus, pfnCallback, pvCallerData);
  });
}

SCCRTN SccGetEvents(LPVOID pContext, LPSTR lpFileName, LPLONG lpStatus, LPLONG pnEventsRemaining) {
  return GuardedCall(pContext, [&](CSccSrvr* s) { return s->GetEvents(lpFileName, lpStatus, pnEventsRemaining); });
}

SCCRTN SccRunScc(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames) {
  return GuardedCall(pContext, [&](CSccSrvr* s) { return s->RunScc(hWnd, nFiles, lpFileNames); });
}

SCCRTN SccGetProjPath(LPVOID pContext, HWND hWnd, LPSTR lpUser, LPSTR lpProjName, LPSTR lpLocalPath,
                      LPSTR lpAuxProjPath, BOOL bAllowChangePath, LPBOOL pbNew) {
  return GuardedCall(pContext, [&](CSccSrvr* s) {
    return s->GetProjPath(hWnd, lpUser, lpProjName, lpLocalPath, lpAuxProjPath, bAllowChangePath, pbNew);
  });
}

SCCRTN SccGetCommandOptions(LPVOID pContext, HWND hWnd, enum SCCCOMMAND iCommand, LPVOID* ppvOptions) {
  return GuardedCall(pContext, [&](CSccSrvr* s) { return s->GetCommandOptions(hWnd, iCommand, ppvOptions); });
}

SCCRTN SccRename(LPVOID pContext, HWND hWnd, LPCSTR lpFileName, LPCSTR lpNewName) {
  return GuardedCall(pContext, [&](CSccSrvr* s) { return s->Rename(hWnd, lpFileName, lpNewName); });
}

SCCRTN SccAddFromScc(LPVOID pContext, HWND hWnd, LPLONG pnFiles, LPCSTR** lplpFileNames) {
  return GuardedCall(pContext, [&](CSccSrvr* s) { return s->AddFromScc(hWnd, pnFiles, lplpFileNames); });
}

SCCRTN SccProperties(LPVOID pContext, HWND hWnd, LPCSTR lpFileName) {
  return GuardedCall(pContext, [&](CSccSrvr* s) { return s->Properties(hWnd, lpFileName); });
}

SCCRTN SccPopulateList(LPVOID pContext, enum SCCCOMMAND nCommand, LONG nFiles, LPCSTR* lpFileNames,
                       POPLISTFUNC pfnPopulate, LPVOID pvCallerData, LPLONG lpStatus, LONG fOptions) {
  return GuardedCall(pContext, [&](CSccSrvr* s) {
    return s->PopulateList(nCommand, nFiles, lpFileNames, pfnPopulate, pvCallerData, lpStatus, fOptions);
  });
}

SCCRTN SccSetOption(LPVOID pContext, LONG nOption, LONG dwVal) {
  return GuardedCall(pContext, [&](CSccSrvr* s) { return s->SetOption(nOption, dwVal); });
}

// Runs under the library's own module state only: no COM and not the server's switch.
SCCRTN ASccExecCmd(LPVOID pContext, LPVOID /*reserved*/, LPCSTR lpDirectory, LPCSTR lpCommandLine) {
  if (!pContext) return SCC_E_NONSPECIFICERROR;
  try {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CSccSrvr* srvr = static_cast<CSccSrvr*>(pContext);
    CTextOutBinding binding(dynamic_cast<CVDSccSrvr*>(srvr));
    return srvr->ExecCmd(lpDirectory, lpCommandLine);
  } catch (...) {
    return SCC_E_NONSPECIFICERROR;
  }
}

}  // extern "C"

#pragma GCC visibility pop
