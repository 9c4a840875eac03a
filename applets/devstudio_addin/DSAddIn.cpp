// The library's application object, its COM exports and registration, and the add-in object
// that Developer Studio connects.
#include <afxwin.h>

#include <clocale>
#include <string>

#include "VandAddIn.h"
#include "com/registrar.h"
#include "com/server.h"
#include "ks/imsg.h"
#include "ks/ks.h"
#include "nt/nt.h"
#include "tbs/tbs.h"
#include "win/winreg.h"

namespace {

com::ServerModule g_module;

class CVandAddInApp : public CWinApp {
 public:
  CVandAddInApp() : CWinApp(nullptr) {}
  BOOL InitInstance() override {
    m_hResourceDll = nt_load_resource_dll(AfxGetInstanceHandle(), 0);
    if (m_hResourceDll) AfxSetResourceHandle(m_hResourceDll);
    // The messages' caption is the application title, as the IDE's user knows the product.
    if (m_title.LoadString(IDS_APP_TITLE)) {
      m_pszAppName = m_title;
      AfxGetStaticModuleState()->m_lpszCurrentAppName = m_title;
    }
    m_PlatformStarted = false;
    return CWinApp::InitInstance();
  }
  int ExitInstance() override {
    if (m_hResourceDll) {
      AfxSetResourceHandle(AfxGetInstanceHandle());
      FreeLibrary(m_hResourceDll);
      m_hResourceDll = nullptr;
    }
    return CWinApp::ExitInstance();
  }

  HMODULE m_hResourceDll = nullptr;
  bool m_PlatformStarted = false;

 private:
  CString m_title;
};

CVandAddInApp theApp;

}  // namespace

AFX_MODULE_INITIALIZER()

HINSTANCE VandAddInState::instance() { return theApp.m_hInstance; }

void VandAddInState::StartPlatform() {
  if (theApp.m_PlatformStarted) return;
  theApp.m_PlatformStarted = true;
  std::setlocale(LC_ALL, "");
  ks_system_init();
  ks_set_force_gui(1);
  imsg_suppress_prefix(1);
}

bool VandAddInState::IsZelkAvailable() { return (tbs_zelk_ws_flags() & TBS_ZELK_WS_UNAVAILABLE) == 0; }

// ---- The add-in object ----

namespace {

struct CommandRow {
  const char* name;
  const char* method;
  UINT string_id;
  long glyph;
  bool needs_zelk;
};

const CommandRow kCommands[] = {
    {"VandrelVersionTree", "VersionTree", 11, 6, false},
    {"VandrelProjectCheckouts", "ProjectCheckouts", 13, 8, false},
    {"VandrelCreateView", "CreateView", 4, 0, false},
    {"VandrelViewProperties", "ViewProperties", 7, 13, false},
    {"VandrelUpdateView", "UpdateView", 16, 11, false},
    {"VandrelSetupPrivateBranch", "SetupPrivateBranch", 14, 9, false},
    {"VandrelFinishPrivateBranch", "FinishPrivateBranch", 15, 10, false},
    {"VandrelDeliverStream", "DeliverStream", 25, 14, false},
    {"VandrelRebaseStream", "RebaseStream", 26, 15, false},
    {"VandrelStartView", "StartView", 5, 1, true},
    {"VandrelStopView", "StopView", 6, 2, true},
    {"VandrelStartVOB", "StartVOB", 8, 3, true},
    {"VandrelStopVOB", "StopVOB", 9, 4, true},
    {"VandrelMergeManager", "MergeManager", 10, 5, false},
    {"VandrelBuildProject", "BuildProject", 19, 12, false},
    {"VandrelHelp", "Help", 12, 7, false},
};

}  // namespace

CDSAddIn::~CDSAddIn() {
  if (m_pCommands) OnDisconnection(VARIANT_TRUE);
}

HRESULT CDSAddIn::OnConnection(IApplication* pApp, VARIANT_BOOL bFirstTime, long dwCookie, VARIANT_BOOL* bOnConnection) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  VandAddInState::StartPlatform();
  if (bOnConnection) *bOnConnection = VARIANT_FALSE;
  com::Ptr<IApplication> app;
  if (!pApp || FAILED(pApp->QueryInterface(IApplication::iid, app.out_void())) || !app) return S_OK;
  try {
    m_dwCookie = dwCookie;
    m_pCommands = g_module.make<CCommands>();
    m_pCommands->SetApplicationObject(app.detach());
    com::Dispatch ide(static_cast<IDispatch*>(pApp));
    ide.call("SetAddInInfo", {static_cast<int64_t>(reinterpret_cast<intptr_t>(VandAddInState::instance())),
                              com::Variant(static_cast<IDispatch*>(m_pCommands.get())),
                              static_cast<int32_t>(IDR_TOOLBAR_MEDIUM), static_cast<int32_t>(IDR_TOOLBAR_LARGE),
                              static_cast<int32_t>(m_dwCookie)});
    const bool zelk = VandAddInState::IsZelkAvailable();
    for (const CommandRow& r : kCommands)
      if (!r.needs_zelk || zelk) RegisterCommand(ide, r.name, r.string_id, r.method, r.glyph);
    if (bFirstTime == VARIANT_TRUE) AddToolbarButtons(ide);
  } catch (...) {
    // Half a connection is none: let go of what was made.
    OnDisconnection(VARIANT_FALSE);
    return S_OK;
  }
  if (bOnConnection) *bOnConnection = VARIANT_TRUE;
  return S_OK;
}

HRESULT CDSAddIn::OnDisconnection(VARIANT_BOOL) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // A refused connection made no commands object.
  if (m_pCommands) {
    m_pCommands->UnadviseFromEvents();
    m_pCommands = nullptr;
  }
  return S_OK;
}

bool CDSAddIn::RegisterCommand(const com::Dispatch& app, const char* name, UINT string_id, const char* method, long glyph) {
  CString text;
  text.LoadString(string_id);
  const std::string command = std::string(name) + static_cast<LPCTSTR>(text);
  try {
    return app.call("AddCommand", {command, method, static_cast<int32_t>(glyph), static_cast<int32_t>(m_dwCookie)})
        .to_bool();
  } catch (const com::Error&) {
    return false;
  }
}

void CDSAddIn::AddToolbarButtons(const com::Dispatch& app) {
  const bool zelk = VandAddInState::IsZelkAvailable();
  for (const CommandRow& r : kCommands)
    if (!r.needs_zelk || zelk)
      app.call("AddCommandBarButton", {static_cast<int32_t>(dsGlyph), r.name, static_cast<int32_t>(m_dwCookie)});
}

// ---- Registration ----

HRESULT CDSAddIn::UpdateRegistry(BOOL bRegister) {
  return com::UpdateRegistryFromResource(VandAddInState::instance(), IDR_VANDADDIN, bRegister);
}

namespace {

std::string guid_text(const GUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

LSTATUS set_text(HKEY root, const std::string& path, const char* name, const std::string& value) {
  HKEY k = nullptr;
  LSTATUS rc = RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &k, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
  RegCloseKey(k);
  return rc;
}

struct Line {
  std::string key;
  const char* name;
  std::string value;
};

HRESULT write_lines(std::initializer_list<Line> lines) {
  for (const Line& l : lines)
    if (LSTATUS rc = set_text(HKEY_CLASSES_ROOT, l.key, l.name, l.value); rc != ERROR_SUCCESS)
      return HRESULT_FROM_WIN32(static_cast<unsigned long>(rc));
  return S_OK;
}

// The type library's keys; our COM binds by name, so no binary library stands behind them.
HRESULT register_type_library() {
  const std::string lib = guid_text(LIBID_VandAddIn);
  const std::string itf = "Interface\\" + guid_text(ICommands::iid);
  const std::string path = com::this_module_path();
  return write_lines({
      {"TypeLib\\" + lib + "\\1.0", nullptr, "VANDADDIN Developer Studio Add-in"},
      {"TypeLib\\" + lib + "\\1.0\\0\\win32", nullptr, path},
      {"TypeLib\\" + lib + "\\1.0\\FLAGS", nullptr, "0"},
      {itf, nullptr, "ICommands"},
      {itf + "\\ProxyStubClsid32", nullptr, "{00020424-0000-0000-C000-000000000046}"},
      {itf + "\\TypeLib", nullptr, lib},
      {itf + "\\TypeLib", "Version", "1.0"},
  });
}

}  // namespace

VD_COM_EXPORT HRESULT DllCanUnloadNow(void) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return g_module.can_unload() ? S_OK : S_FALSE;
}

VD_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* ppv) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return com::get_class_object(g_module, clsid, iid, ppv, {{&CLSID_DSAddIn, com::factory_of<CDSAddIn>}});
}

VD_COM_EXPORT HRESULT DllRegisterServer(void) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return com::self_registration([]() -> HRESULT {
    if (HRESULT hr = CDSAddIn::UpdateRegistry(TRUE); FAILED(hr)) return hr;
    if (HRESULT hr = register_type_library(); FAILED(hr)) return hr;
    HKEY clsid_key = nullptr, key = nullptr;
    if (LSTATUS rc = RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ | KEY_WRITE, &clsid_key); rc != ERROR_SUCCESS)
      return HRESULT_FROM_WIN32(static_cast<unsigned long>(rc));
    LSTATUS rc = RegOpenKeyExA(clsid_key, guid_text(CLSID_DSAddIn).c_str(), 0, KEY_READ | KEY_WRITE, &key);
    RegCloseKey(clsid_key);
    if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<unsigned long>(rc));
    CString description;
    description.LoadString(IDS_ADDIN_DESCRIPTION);
    set_text(key, "Description", nullptr, static_cast<LPCTSTR>(description));
    RegCloseKey(key);
    return S_OK;
  });
}

VD_COM_EXPORT HRESULT DllUnregisterServer(void) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CDSAddIn::UpdateRegistry(FALSE);
  return S_OK;
}
