// The Developer Studio add-in: its application object, the add-in object that the IDE connects,
// and the commands object whose methods the IDE calls by name.
#pragma once

#include <afx.h>

#include <string>

#include "com/com.h"
#include "devstudio/ide.h"

inline constexpr CLSID CLSID_DSAddIn = {0x6C0ABFD5, 0x7F6A, 0x11D0, {0x9F, 0x87, 0x00, 0xA0, 0x24, 0xB6, 0xBC, 0x4C}};
inline constexpr CLSID CLSID_Commands = {0x6C0ABFD7, 0x7F6A, 0x11D0, {0x9F, 0x87, 0x00, 0xA0, 0x24, 0xB6, 0xBC, 0x4C}};
inline constexpr CLSID CLSID_ApplicationEvents = {0x6C0ABFD8, 0x7F6A, 0x11D0, {0x9F, 0x87, 0x00, 0xA0, 0x24, 0xB6, 0xBC, 0x4C}};
inline constexpr CLSID CLSID_DebuggerEvents = {0x6C0ABFD9, 0x7F6A, 0x11D0, {0x9F, 0x87, 0x00, 0xA0, 0x24, 0xB6, 0xBC, 0x4C}};
inline constexpr IID LIBID_VandAddIn = {0x6C0ABFDA, 0x7F6A, 0x11D0, {0x9F, 0x87, 0x00, 0xA0, 0x24, 0xB6, 0xBC, 0x4C}};

struct ICommands : IDispatch {
  static constexpr IID iid = {0x6C0ABFD6, 0x7F6A, 0x11D0, {0x9F, 0x87, 0x00, 0xA0, 0x24, 0xB6, 0xBC, 0x4C}};
  using Base = IDispatch;
};

// String resources.
enum {
  IDS_ADDIN_DESCRIPTION = 2,
  IDS_LAUNCH_FAILED = 20,
  IDS_NO_ACTIVE_PROJECT = 21,
  IDS_NO_VBUILD_TOOL = 22,
  IDS_NO_DEVSTUDIO_ROOT = 23,
  IDS_CANNOT_OPEN_KEY = 24,
  IDS_NO_STREAM = 27,
  IDS_SNAPSHOT_ONLY = 28,
  IDS_APP_TITLE = 57344,
};
inline constexpr UINT IDR_TOOLBAR_MEDIUM = 128, IDR_TOOLBAR_LARGE = 129, IDR_VANDADDIN = 130;

// The application object's state that the add-in's objects use.
struct VandAddInState {
  static HINSTANCE instance();
  // Starts the product's libraries once per process.
  static void StartPlatform();
  static bool IsZelkAvailable();
};

class CCommands;

class CDSAddIn : public com::Implements<IDSAddIn> {
 public:
  ~CDSAddIn() override;
  HRESULT OnConnection(IApplication* pApp, VARIANT_BOOL bFirstTime, long dwCookie, VARIANT_BOOL* bOnConnection) override;
  HRESULT OnDisconnection(VARIANT_BOOL bLastTime) override;
  // Runs the registry script (resource 130) that registers or unregisters the class.
  static HRESULT UpdateRegistry(BOOL bRegister);

 private:
  bool RegisterCommand(const com::Dispatch& app, const char* name, UINT string_id, const char* method, long glyph);
  void AddToolbarButtons(const com::Dispatch& app);
  com::Ptr<CCommands> m_pCommands;
  long m_dwCookie = 0;
};

class CCommands : public com::DispatchImpl<ICommands> {
 public:
  CCommands();
  ~CCommands() override;
  void SetApplicationObject(IApplication* pApplication);
  void UnadviseFromEvents();

  HRESULT StartView();
  HRESULT StopView();
  HRESULT CreateView();
  HRESULT StartVOB();
  HRESULT StopVOB();
  HRESULT MergeManager();
  HRESULT Help();
  HRESULT VersionTree();
  HRESULT ProjectCheckouts();
  HRESULT SetupPrivateBranch();
  HRESULT FinishPrivateBranch();
  HRESULT UpdateView();
  HRESULT BuildProject();
  HRESULT ViewProperties();
  HRESULT DeliverStream();
  HRESULT RebaseStream();

  // Shared routines.
  void LaunchTool(const CString& program, const CString& arguments, const char* folder, DWORD flags);
  BOOL GetActiveProjectPath(CString& path, BOOL report);
  BOOL GetTruePath(CString& path);
  CString GetStreamSelector(const CString& project);

  // The build.
  void SetBuildEnvironment();
  CString GetConfigurationName();
  CString GetLibraryDirs();
  CString GetIncludeDirs();
  CString GetVBuildOptions();
  HKEY OpenDevStudioRootKey();
  void ReadBuildSettings();
  BOOL FindVBuildTool(std::string& command);
  void RunVBuildTool();

 private:
  class Sink;
  com::Dispatch app() const { return com::Dispatch(static_cast<IDispatch*>(m_pApplication.get())); }
  void EnableModeless(bool on);
  // Runs a command on the active project in the frame every command has.
  template <class F>
  HRESULT OnProject(F&& work);
  // Deliver or rebase: the merge manager on the project's stream.
  HRESULT OnStream(const char* option);

  com::Ptr<IApplication> m_pApplication;
  com::Ptr<Sink> m_pApplicationEventsObj, m_pDebuggerEventsObj;
  com::Ptr<IDispatch> m_pDebugger;  // the debugger object the sink was advised on
  DWORD m_appCookie = 0, m_dbgCookie = 0;
  CString m_ToolCommand, m_ConfigName;
  bool m_SettingsRead = false;
  CString m_VBuildOptions, m_LibraryDirs, m_IncludeDirs;
};
