// The commands object: the IDE's event sinks and the commands that start the product's tools.
#include <afxwin.h>

#include <string>

#include "VandAddIn.h"
#include "ks/fileutl.h"
#include "sum/sum.h"
#include "tbs/tbs.h"
#include "ui/winui.h"
#include "view/view.h"
#include "vob/vob.h"
#include "win/machine.h"
#include "win/winproc.h"
#include "win/winreg.h"
#include "win/winsync.h"

// An event sink of the IDE: every handler makes the module state current and does nothing.
class CCommands::Sink : public com::DispatchImpl<> {
 public:
  Sink(const IID& iid, std::initializer_list<const char*> events) {
    expose_as(iid);
    for (const char* e : events)
      method(e, [](com::Args&) {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        return com::Variant();
      });
  }
};

namespace {

DWORD advise(IUnknown* source, const IID& iid, IUnknown* sink) {
  com::Ptr<IConnectionPointContainer> container;
  if (!source || FAILED(source->QueryInterface(IConnectionPointContainer::iid, container.out_void()))) return 0;
  com::Ptr<IConnectionPoint> point;
  if (FAILED(container->FindConnectionPoint(iid, point.out()))) return 0;
  DWORD cookie = 0;
  return SUCCEEDED(point->Advise(sink, &cookie)) ? cookie : 0;
}

void unadvise(IUnknown* source, const IID& iid, DWORD cookie) {
  com::Ptr<IConnectionPointContainer> container;
  if (!source || !cookie || FAILED(source->QueryInterface(IConnectionPointContainer::iid, container.out_void()))) return;
  com::Ptr<IConnectionPoint> point;
  if (SUCCEEDED(container->FindConnectionPoint(iid, point.out()))) point->Unadvise(cookie);
}

CString Quote(const CString& text) {
  CString q("\"");
  q += text;
  q += "\"";
  return q;
}

}  // namespace

CCommands::CCommands() {
  expose_as(ICommands::iid);
  struct Entry {
    const char* name;
    DISPID id;
    HRESULT (CCommands::*fn)();
  };
  const Entry entries[] = {
      {"StartView", 2, &CCommands::StartView},         {"StopView", 3, &CCommands::StopView},
      {"CreateView", 4, &CCommands::CreateView},       {"StartVOB", 6, &CCommands::StartVOB},
      {"StopVOB", 7, &CCommands::StopVOB},             {"MergeManager", 8, &CCommands::MergeManager},
      {"Help", 9, &CCommands::Help},                   {"VersionTree", 10, &CCommands::VersionTree},
      {"ProjectCheckouts", 11, &CCommands::ProjectCheckouts}, {"SetupPrivateBranch", 12, &CCommands::SetupPrivateBranch},
      {"FinishPrivateBranch", 13, &CCommands::FinishPrivateBranch}, {"UpdateView", 14, &CCommands::UpdateView},
      {"BuildProject", 17, &CCommands::BuildProject},  {"ViewProperties", 18, &CCommands::ViewProperties},
      {"DeliverStream", 19, &CCommands::DeliverStream}, {"RebaseStream", 20, &CCommands::RebaseStream},
  };
  for (const Entry& e : entries)
    method(e.name, [this, fn = e.fn](com::Args&) {
      (this->*fn)();
      return com::Variant();
    }).id(e.id);
}

CCommands::~CCommands() = default;

void CCommands::SetApplicationObject(IApplication* pApplication) {
  m_pApplication = com::Ptr<IApplication>::adopt(pApplication);
  m_pApplicationEventsObj = com::make<Sink>(IApplicationEvents::iid,
                                            std::initializer_list<const char*>{"BeforeBuildStart", "BuildFinish",
                                                                               "BeforeApplicationShutDown", "DocumentOpen",
                                                                               "BeforeDocumentClose", "DocumentSave",
                                                                               "NewDocument", "WindowActivate",
                                                                               "WindowDeactivate", "WorkspaceOpen",
                                                                               "WorkspaceClose", "NewWorkspace"});
  m_appCookie = advise(m_pApplication.get(), IApplicationEvents::iid, m_pApplicationEventsObj->unknown());
  com::Variant debugger;
  try {
    debugger = app().get("Debugger");
  } catch (const com::Error&) {
  }
  if (debugger.is_object()) {
    m_pDebugger = debugger.to_dispatch();
    if (m_pDebugger) {
      m_pDebuggerEventsObj = com::make<Sink>(IDebuggerEvents::iid, std::initializer_list<const char*>{"BreakpointHit"});
      m_dbgCookie = advise(m_pDebugger.get(), IDebuggerEvents::iid, m_pDebuggerEventsObj->unknown());
    }
  }
}

void CCommands::UnadviseFromEvents() {
  if (m_pApplicationEventsObj) {
    unadvise(m_pApplication.get(), IApplicationEvents::iid, std::exchange(m_appCookie, 0));
    m_pApplicationEventsObj = nullptr;
  }
  // The debugger advised on, not whatever the IDE would answer now.
  if (m_pDebuggerEventsObj) {
    unadvise(m_pDebugger.get(), IDebuggerEvents::iid, std::exchange(m_dbgCookie, 0));
    m_pDebuggerEventsObj = nullptr;
  }
  m_pDebugger = nullptr;
}

void CCommands::EnableModeless(bool on) {
  try {
    app().call("EnableModeless", {on});
  } catch (const com::Error&) {
  }
}

namespace {
// EnableModeless off for a command's length, back on whichever way it ends.
class ModelessFrame {
 public:
  explicit ModelessFrame(const std::function<void(bool)>& set) : set_(set) { set_(false); }
  ~ModelessFrame() { set_(true); }

 private:
  std::function<void(bool)> set_;
};
}  // namespace

#define COMMAND_FRAME()                          \
  AFX_MANAGE_STATE(AfxGetStaticModuleState());   \
  ModelessFrame frame_([this](bool on) { EnableModeless(on); })

void CCommands::LaunchTool(const CString& program, const CString& arguments, const char* folder, DWORD flags) {
  std::string line = std::string(program) + " " + std::string(arguments);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, folder, &si, &pi)) {
    const DWORD error = GetLastError();
    CString message;
    message.FormatMessage(IDS_LAUNCH_FAILED, static_cast<LPCTSTR>(program), static_cast<LPCTSTR>(arguments), error);
    AfxMessageBox(message, MB_ICONINFORMATION);
    return;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

namespace {
// A path inside double quotes by the Windows rules; none when it cannot be quoted safely.
bool QuotePath(const CString& path, CString& out) {
  const auto q = win::quote_path(static_cast<LPCTSTR>(path));
  if (!q) return false;
  out = q->c_str();
  return true;
}
}  // namespace

BOOL CCommands::GetActiveProjectPath(CString& path, BOOL report) {
  try {
    com::Variant project = app().get("ActiveProject");
    if (project.is_object()) {
      com::Ptr<IDispatch> obj = project.to_dispatch();
      com::Ptr<IGenericProject> generic;
      if (obj && SUCCEEDED(obj->QueryInterface(IGenericProject::iid, generic.out_void()))) {
        path = com::Dispatch(static_cast<IDispatch*>(generic.get())).get("FullName").to_string().c_str();
        return TRUE;
      }
    }
  } catch (const com::Error&) {
  }
  if (report) AfxMessageBox(IDS_NO_ACTIVE_PROJECT, MB_OK);
  return FALSE;
}

BOOL CCommands::GetTruePath(CString& path) {
  if (path.GetLength() > 259) return FALSE;
  char buf[260];
  if (fileutl_get_true_pname(path, sizeof buf, buf) != 0) return FALSE;
  path = buf;
  return TRUE;
}

CString CCommands::GetStreamSelector(const CString& project) {
  char tag[1024];
  tbs_uuid_t uuid{};
  int snapshot = 0;
  if (view_get_view_info(project, 1, tag, sizeof tag, nullptr, 0, nullptr, 0, &snapshot, nullptr, &uuid) == 0) {
    SUM_View view;
    if (SUM_View::construct_from_uuid(SUM_Uuid(uuid), view) == 0) {
      // A view without a stream leaves the stream null, whose selector query then fails.
      SUM_Stream stream;
      view.stream(stream);
      char selector[1024];
      if (vob_obj_get_selector(stream.vob().handle(), stream.dbid(), sizeof selector, selector) == 0)
        return CString(selector);
    }
  }
  AfxMessageBox(IDS_NO_STREAM, MB_OK);
  return CString();
}

template <class F>
HRESULT CCommands::OnProject(F&& work) {
  COMMAND_FRAME();
  CString path;
  if (!GetActiveProjectPath(path, TRUE)) return S_OK;
  GetTruePath(path);
  work(path);
  return S_OK;
}

namespace {
// The fixed option, a blank and the quoted path; message 20 when the path cannot be quoted.
CString OptionAndPath(const char* option, const CString& path, bool& ok) {
  CString quoted;
  ok = QuotePath(path, quoted);
  CString args(option);
  if (*option) args += " ";
  args += quoted;
  return args;
}
}  // namespace

#define PATH_TOOL(program, option, path)                                                  \
  do {                                                                                    \
    bool ok_ = false;                                                                     \
    CString args_ = OptionAndPath(option, path, ok_);                                     \
    if (ok_) LaunchTool(program, args_, nullptr, 0);                                      \
    else {                                                                                \
      CString m_;                                                                         \
      m_.FormatMessage(IDS_LAUNCH_FAILED, program, static_cast<LPCTSTR>(path), ERROR_BAD_PATHNAME); \
      AfxMessageBox(m_, MB_ICONINFORMATION);                                              \
    }                                                                                     \
  } while (0)

HRESULT CCommands::StartView() { COMMAND_FRAME(); LaunchTool("vanddlg", "/startview", nullptr, 0); return S_OK; }
HRESULT CCommands::StopView() { COMMAND_FRAME(); LaunchTool("vanddlg", "/stopview", nullptr, 0); return S_OK; }
HRESULT CCommands::CreateView() { COMMAND_FRAME(); LaunchTool("vandviewtool", "", nullptr, 0); return S_OK; }
HRESULT CCommands::StartVOB() { COMMAND_FRAME(); LaunchTool("vanddlg", "/mount", nullptr, 0); return S_OK; }
HRESULT CCommands::StopVOB() { COMMAND_FRAME(); LaunchTool("vanddlg", "/unmount", nullptr, 0); return S_OK; }
HRESULT CCommands::MergeManager() { COMMAND_FRAME(); LaunchTool("vandmrgman", "", nullptr, 0); return S_OK; }

HRESULT CCommands::Help() {
  COMMAND_FRAME();
  const CString launcher("help_start.topic.bat");
  const CString topic("/com.kelto.tolvar.vandrel.int.doc\\topics\\scc_int\\default_topic.htm");
  std::string home;
  HKEY key = nullptr;
  if (RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Ulmora\\Vandrel\\CurrentVersion", &key) == ERROR_SUCCESS) {
    char buf[261] = {};
    DWORD type = 0, size = 260;
    if (RegQueryValueExA(key, "ProductHome", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS &&
        type == REG_SZ)
      home.assign(buf, strnlen(buf, size));
    RegCloseKey(key);
  }
  if (home.empty()) {
    CString m;
    m.FormatMessage(IDS_LAUNCH_FAILED, static_cast<LPCTSTR>(launcher), static_cast<LPCTSTR>(topic), ERROR_FILE_NOT_FOUND);
    AfxMessageBox(m, MB_ICONINFORMATION);
    return S_OK;
  }
  const std::string folder = home + "\\doc\\";
  CString program;
  if (!QuotePath((folder + "help_start.topic.bat").c_str(), program)) {
    CString m;
    m.FormatMessage(IDS_LAUNCH_FAILED, static_cast<LPCTSTR>(launcher), static_cast<LPCTSTR>(topic), ERROR_BAD_PATHNAME);
    AfxMessageBox(m, MB_ICONINFORMATION);
    return S_OK;
  }
  LaunchTool(program, topic, folder.c_str(), CREATE_NO_WINDOW);
  return S_OK;
}

HRESULT CCommands::VersionTree() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CString name;
  bool answered = false;
  try {
    com::Variant doc = app().get("ActiveDocument");
    answered = true;
    if (doc.is_object()) {
      com::Ptr<IDispatch> obj = doc.to_dispatch();
      com::Ptr<IGenericDocument> generic;
      if (obj && SUCCEEDED(obj->QueryInterface(IGenericDocument::iid, generic.out_void())))
        name = com::Dispatch(static_cast<IDispatch*>(generic.get())).get("FullName").to_string().c_str();
    }
  } catch (const com::Error&) {
    answered = false;
  }
  if (!name.IsEmpty()) GetTruePath(name);
  ModelessFrame frame([this](bool on) { EnableModeless(on); });
  if (!answered) {
    LaunchTool("vandvtree", "", nullptr, 0);
    return S_OK;
  }
  if (name.IsEmpty()) LaunchTool("vandvtree", Quote(name), nullptr, 0);
  else PATH_TOOL("vandvtree", "", name);
  return S_OK;
}

HRESULT CCommands::ProjectCheckouts() {
  return OnProject([this](const CString& path) {
    char dir[260], leaf[260];
    CString target = path;
    if (fileutl_strip_leaf(path, sizeof dir, dir, sizeof leaf, leaf) == 0) target = dir;
    PATH_TOOL("vandfindco", "", target);
  });
}

HRESULT CCommands::SetupPrivateBranch() {
  return OnProject([this](const CString& path) { PATH_TOOL("vandviewtool", "/branch", path); });
}
HRESULT CCommands::FinishPrivateBranch() {
  return OnProject([this](const CString& path) { PATH_TOOL("vandviewtool", "/merge", path); });
}
HRESULT CCommands::ViewProperties() {
  return OnProject([this](const CString& path) { PATH_TOOL("vanddlg", "/viewprop", path); });
}

HRESULT CCommands::UpdateView() {
  return OnProject([this](const CString& path) {
    int in_ws = 0;
    ws_is_in_ws(path, 1, &in_ws, 0, 0, nullptr);
    if (in_ws) PATH_TOOL("vandviewupdate", "-ws", path);
    else AfxMessageBox(IDS_SNAPSHOT_ONLY, MB_ICONINFORMATION);
  });
}

HRESULT CCommands::DeliverStream() { return OnStream("/deliver /stream "); }
HRESULT CCommands::RebaseStream() { return OnStream("/rebase /stream "); }

HRESULT CCommands::OnStream(const char* option) {
  return OnProject([this, option](const CString& path) {
    CString selector = GetStreamSelector(path);
    if (selector.IsEmpty()) return;
    // Stream and project names may hold blanks: such a selector must still reach the tool whole.
    CString args(option);
    args += win::quote_argument(static_cast<LPCTSTR>(selector)).c_str();
    LaunchTool("vandmrgman", args, nullptr, 0);
  });
}
