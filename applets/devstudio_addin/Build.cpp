// The build with the product's make tool: the build variables put into the IDE's environment,
// and the make tool's Tools-menu entry found in the IDE's settings and run by the IDE.
#include <afxwin.h>

#include <string>

#include "VandAddIn.h"
#include "nt/ntregy.h"
#include "ui/winui.h"
#include "win/winenv.h"
#include "win/winreg.h"

namespace {

const char* const kDirectoriesKey = "Build System\\Components\\Platforms\\Win32 (x86)\\Directories";
// A Tools key may claim any count; no IDE menu holds more entries than this.
constexpr DWORD kMaxTools = 1024;

// A text value read whole; false when it is missing or not a text.
bool ReadText(HKEY key, const char* name, CString& out) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return false;
  std::string buf(size + 1, '\0');
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  out = buf.c_str();
  return true;
}

void ShowKeyError(LSTATUS error, const char* key) {
  CString m;
  m.FormatMessage(IDS_CANNOT_OPEN_KEY, static_cast<DWORD>(error), key);
  AfxMessageBox(m, MB_ICONERROR);
}

}  // namespace

HRESULT CCommands::BuildProject() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  EnableModeless(false);
  SetBuildEnvironment();
  RunVBuildTool();
  EnableModeless(true);
  return S_OK;
}

void CCommands::SetBuildEnvironment() {
  SetEnvironmentVariableA("CFG", GetConfigurationName());
  SetEnvironmentVariableA("LIB", GetLibraryDirs());
  SetEnvironmentVariableA("INCLUDE", GetIncludeDirs());
  SetEnvironmentVariableA("VBUILDOPTS", GetVBuildOptions());
}

CString CCommands::GetConfigurationName() {
  try {
    com::Variant config = app().get("ActiveConfiguration");
    if (config.is_object()) {
      com::Ptr<IDispatch> obj = config.to_dispatch();
      com::Ptr<IConfiguration> c;
      if (obj && SUCCEEDED(obj->QueryInterface(IConfiguration::iid, c.out_void())))
        m_ConfigName = com::Dispatch(static_cast<IDispatch*>(c.get())).get("Name").to_string().c_str();
    }
  } catch (const com::Error&) {
  }
  return m_ConfigName;
}

CString CCommands::GetLibraryDirs() {
  ReadBuildSettings();
  return m_LibraryDirs;
}
CString CCommands::GetIncludeDirs() {
  ReadBuildSettings();
  return m_IncludeDirs;
}
CString CCommands::GetVBuildOptions() {
  ReadBuildSettings();
  return m_VBuildOptions;
}

HKEY CCommands::OpenDevStudioRootKey() {
  char path[256] = {};
  HKEY key = nullptr;
  DWORD type = 0;
  if (ntregy_get_app_param("VandAddin", "DSRootKey", sizeof path, path, &type) == 0 && type == NTREGY_PARAM_TEXT &&
      RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) == ERROR_SUCCESS)
    return key;
  for (const char* fallback : {"Software\\Microsoft\\DevStudio\\6.0", "Software\\Microsoft\\DevStudio\\5.0"})
    if (RegOpenKeyExA(HKEY_CURRENT_USER, fallback, 0, KEY_READ, &key) == ERROR_SUCCESS) return key;
  return nullptr;
}

void CCommands::ReadBuildSettings() {
  if (m_SettingsRead) return;
  char home[260] = {};
  CString makefile = ntregy_get_param(NTREGY_INSTALL_DIR, sizeof home, home, 0) == 0 ? CString(home) : CString("C:\\Ulmora");
  makefile += "\\bin\\vcmake.mak";
  m_VBuildOptions = "-f \"";
  m_VBuildOptions += makefile;
  m_VBuildOptions += "\"";

  HKEY root = OpenDevStudioRootKey();
  if (!root) {
    AfxMessageBox(IDS_NO_DEVSTUDIO_ROOT, MB_ICONINFORMATION);
    return;
  }
  HKEY dirs = nullptr;
  if (LSTATUS rc = RegOpenKeyExA(root, kDirectoriesKey, 0, KEY_READ, &dirs); rc != ERROR_SUCCESS) {
    ShowKeyError(rc, kDirectoriesKey);
    RegCloseKey(root);
    return;
  }
  ReadText(dirs, "Include Dirs", m_IncludeDirs);
  ReadText(dirs, "Library Dirs", m_LibraryDirs);
  RegCloseKey(dirs);
  RegCloseKey(root);
  m_SettingsRead = true;
}

BOOL CCommands::FindVBuildTool(std::string& command) {
  if (!m_ToolCommand.IsEmpty()) {
    command = static_cast<LPCTSTR>(m_ToolCommand);
    return TRUE;
  }
  HKEY root = OpenDevStudioRootKey();
  if (!root) {
    AfxMessageBox(IDS_NO_DEVSTUDIO_ROOT, MB_ICONERROR);
    return FALSE;
  }
  HKEY tools = nullptr;
  LSTATUS rc = RegOpenKeyExA(root, "Tools", 0, KEY_READ, &tools);
  RegCloseKey(root);
  if (rc != ERROR_SUCCESS) {
    ShowKeyError(rc, "Tools");
    return FALSE;
  }
  DWORD count = 0, type = 0, size = sizeof count;
  rc = RegQueryValueExA(tools, "NumTools", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size);
  if (rc == ERROR_SUCCESS && (type != REG_DWORD || size != sizeof count)) rc = ERROR_INVALID_DATA;
  if (rc != ERROR_SUCCESS) {
    ShowKeyError(rc, "Tools");
    RegCloseKey(tools);
    return FALSE;
  }
  // The count is only a claim: never look past the values the key really holds.
  DWORD values = 0;
  if (RegQueryInfoKeyA(tools, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                       nullptr) == ERROR_SUCCESS && count > values)
    count = values;
  if (count > kMaxTools) count = kMaxTools;
  for (DWORD i = 0; i < count; ++i) {
    CString program;
    if (!ReadText(tools, ("PathName#" + std::to_string(i)).c_str(), program)) continue;
    program.MakeUpper();
    if (program.Find("VBUILD") >= 0) {
      m_ToolCommand = ("UserTool" + std::to_string(i + 1)).c_str();
      RegCloseKey(tools);
      command = static_cast<LPCTSTR>(m_ToolCommand);
      return TRUE;
    }
  }
  RegCloseKey(tools);
  return FALSE;
}

void CCommands::RunVBuildTool() {
  std::string command;
  if (!FindVBuildTool(command)) {
    AfxMessageBox(IDS_NO_VBUILD_TOOL, MB_ICONERROR);
    return;
  }
  try {
    app().call("ExecuteCommand", {command});
  } catch (const com::Error&) {
  }
}
