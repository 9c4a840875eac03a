#include "VDSccSrvr.h"

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ActivityDialogs.h"
#include "CmdRunner.h"
#include "IdleTimer.h"
#include "SccOptions.h"
#include "ks/fileutl.h"
#include "ks/ks.h"
#include "nautrix/nautrixcore.h"
#include "nt/nt.h"
#include "nt/ntregy.h"
#include "afxole.h"
#include "shlobj.h"
#include "tbs/tbs.h"
#include "ui/winui.h"
#include "view/view.h"
#include "vob/vob.h"

imsg_log_t* g_LogHandle = nullptr;
CArray<CVDSccSrvr*, CVDSccSrvr*> g_SrvrList;
int g_SrvrInitCount = 0;

// Keeps the module's string table linked in wherever the servers are.
extern const int g_VdsccResourcesLinked;
__attribute__((used)) static const int* const g_KeepResources = &g_VdsccResourcesLinked;

namespace {

const char kSccApplication[] = "SCC";
const char kEclipseCaller[] = "Tolvar Vandrel - Eclipse Plugin";
const LONG kCapabilities = 0x5640F8FF;
const LONG kCommentLength = 4096;
const int kNameLength = 31;

// A DWORD application parameter of "SCC"; false when it cannot be read.
bool ReadSccParameter(const char* name, DWORD& value) {
  DWORD read = 0;
  if (ntregy_get_app_param(kSccApplication, name, sizeof read, &read, nullptr) != 0) return false;
  value = read;
  return true;
}

// The text with at most kNameLength characters, the rest of the kNameLength bytes zero.
void CopyPadded(LPSTR buffer, const char* text) {
  if (buffer) std::strncpy(buffer, text, kNameLength);
}

// Gives the lock up once around a wait on a thread that needs it.
class CProcessLockGiveUpOnce {
 public:
  CProcessLockGiveUpOnce() { nt_leave_critical_section(); }
  ~CProcessLockGiveUpOnce() { nt_enter_critical_section(); }
  CProcessLockGiveUpOnce(const CProcessLockGiveUpOnce&) = delete;
  CProcessLockGiveUpOnce& operator=(const CProcessLockGiveUpOnce&) = delete;
};

CString UuidText(const tbs_uuid_t& uuid) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&uuid);
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return CString(text);
}

// The IDE's text-out callback that the runner's lines go to on this thread (the runner is one
// for the process; each call routes its delivery to its own server). Its return type differs
// from the runner's line procedure, so it is called from here rather than bound directly.
thread_local LPTEXTOUTPROC t_EngineTextOut = nullptr;
thread_local int t_BindingDepth = 0;

LONG EngineLineOut(LPCSTR line, LONG type) {
  if (LPTEXTOUTPROC callback = t_EngineTextOut) callback(line, static_cast<DWORD>(type));
  return 0;
}

// Null routes the output nowhere.
void RouteEngineOutput(LPTEXTOUTPROC textOutProc) {
  t_EngineTextOut = textOutProc;
  SetOutputCallback(EngineLineOut, SCC_MSG_INFO);
  SetErrorCallback(EngineLineOut, SCC_MSG_ERROR);
}

}  // namespace

// ---- Scopes ----

CLogImsgs::CLogImsgs() : m_AlreadyOpen(0) {
  if (g_LogHandle) {
    m_AlreadyOpen = 1;
    return;
  }
  DWORD level = 0;
  if (!ReadSccParameter("DebugTrace", level) || (level != 2 && level != 3)) return;
  imsg_set_app_name("VDScc");
  char path[1024];
  if (tbs_product_log_dir("vdscc.log", path, sizeof path) != 0) return;
  g_LogHandle = imsg_start_log_file(path, 0);
}

CLogImsgs::~CLogImsgs() {
  if (g_LogHandle && !m_AlreadyOpen) {
    imsg_end_log_file();
    g_LogHandle = nullptr;
  }
}

CVDSccRegisterProcess::CVDSccRegisterProcess() {
  std::snprintf(m_ProcessId, sizeof m_ProcessId, "%lu", static_cast<unsigned long>(GetCurrentProcessId()));
  const DWORD zero = 0;
  HKEY key = nullptr;
  if (ntregy_create_value(HKEY_CURRENT_USER, KeyPath(), m_ProcessId, &zero, sizeof zero, REG_DWORD, &key) == 0)
    ntregy_close_key(key);
}

CVDSccRegisterProcess::~CVDSccRegisterProcess() { ntregy_del_value(HKEY_CURRENT_USER, KeyPath(), m_ProcessId); }

CString CVDSccRegisterProcess::KeyPath() {
  CString path(ntregy_get_common_key());
  path += "\\SCC\\PROCESSES";
  return path;
}

CObjectCacheScope::CObjectCacheScope() : m_OpenResult(vob_ob_all_cache_action(0, VOB_CACHE_OPEN, 1)) {}

CObjectCacheScope::~CObjectCacheScope() {
  if (m_OpenResult == 0) vob_ob_all_cache_action(0, VOB_CACHE_CLOSE, 1);
}

CSccOpFrame::CSccOpFrame(CVDSccSrvr* srvr, int flags) : m_Srvr(srvr) {
  if (flags & kRegisterBeforeLog) m_RegisterBefore.emplace();
  if (!(flags & kNoLog)) m_Log.emplace();
  if (flags & kRegisterAfterLog) m_RegisterAfter.emplace();
  ++m_Srvr->m_Busy;
}

CSccOpFrame::~CSccOpFrame() { --m_Srvr->m_Busy; }

CTextOutBinding::CTextOutBinding(CVDSccSrvr* srvr)
    : m_Srvr(srvr), m_Previous(t_EngineTextOut), m_Nested(t_BindingDepth > 0) {
  CProcessLock lock;
  ++t_BindingDepth;
  if (m_Nested) SetAsideEngineOutput(m_Pending);
  if (m_Srvr) RouteEngineOutput(m_Srvr->m_TextOutProc);
}

CTextOutBinding::~CTextOutBinding() {
  CProcessLock lock;
  try {
    if (m_Srvr) {
      RouteEngineOutput(m_Srvr->m_TextOutProc);
      m_Srvr->FlushOutput();
    } else {
      DiscardEngineOutput();
    }
    if (m_Nested) PutBackEngineOutput(m_Pending);
  } catch (...) {
    // Out of memory while delivering: the lines are lost, never misdelivered.
    DiscardEngineOutput();
  }
  RouteEngineOutput(m_Previous);
  --t_BindingDepth;
}

// ---- The server ----

CVDSccSrvr::CVDSccSrvr()
    : m_TextOutProc(nullptr), m_ProjState(0), m_Snapshot(0), m_ActivityChecked(0), m_Busy(0) {
  std::setlocale(LC_ALL, "");
}

CVDSccSrvr::~CVDSccSrvr() {}

void CVDSccSrvr::ReleaseModuleState() {
  delete m_ModuleState;
  m_ModuleState = nullptr;
}

void CVDSccSrvr::RemakeModuleState() {
  m_ModuleState = new AFX_MAINTAIN_STATE2(AfxGetStaticModuleState());
  m_MadeModuleState = 1;
}

void CVDSccSrvr::SendTextOut(const char* text, DWORD type) {
  LPTEXTOUTPROC callback = m_TextOutProc;
  if (!callback) return;
  CIdeCallbackScope ide(this);
  callback(text, type);
}

void CVDSccSrvr::FlushOutput() {
  CIdeCallbackScope ide(this);
  FlushEngineOutput();
}

// The texts may hold paths: they are appended, never used as a format.
void CVDSccSrvr::TraceLine(const char* parameter, const char* text, long code) {
  DWORD level = 0;
  if (!ReadSccParameter(parameter, level) || level == 0) return;
  CString line(text);
  char part[96];
  if (line.Find("Leaving") >= 0) {
    std::snprintf(part, sizeof part, " with return code = %ld", code);
    line += part;
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::snprintf(part, sizeof part, " (Timestamp:  %d:%d:%d.%d %d/%d/%d)", now.wHour, now.wMinute, now.wSecond,
                now.wMilliseconds, now.wMonth, now.wDay, now.wYear);
  line += part;
  if (level == 1 || level == 3) SendTextOut(line, code >= 0 ? SCC_MSG_INFO : SCC_MSG_ERROR);
  line += "\n";
  if ((level == 2 || level == 3) && g_LogHandle) imsg_fputs(line, g_LogHandle);
}

void CVDSccSrvr::Trace(const char* text, long code) { TraceLine("DebugTrace", text, code); }

void CVDSccSrvr::Trace2(const char* text, long code) { TraceLine("DebugTrace2", text, code); }

CVDSccSrvr* CVDSccSrvr::FindOpenServer() {
  for (INT_PTR i = 0; i < g_SrvrList.GetSize(); ++i) {
    if (g_SrvrList[i]->m_ProjState != 0) return g_SrvrList[i];
  }
  return this;
}

// ---- Initialise and uninitialise ----

SCCRTN CVDSccSrvr::Initialize(HWND, LPCSTR callerName, LPSTR sccName, LPLONG caps, LPSTR auxPathLabel,
                              LPLONG checkoutCommentLen, LPLONG commentLen) {
  // The count is read under the lock, so that the last Uninitialize on another thread cannot end
  // the session between this look and the count going up.
  CProcessLock lock;
  if (g_SrvrInitCount == 0) StartEngineSession();
  CSccOpFrame frame(this);
  ++g_SrvrInitCount;
  g_SrvrList.Add(this);
  Trace("Entering Initialize", 0);
  m_CallerName = callerName;
  if (m_CallerName == kEclipseCaller) g_Options.SetMode(CSccOptions::kModeEclipse);
  CopyPadded(sccName, "Vandrel");
  CopyPadded(auxPathLabel, "Vandrel Project");
  if (caps) *caps = kCapabilities | (g_Options.IsGetEnabled() ? 0 : SCC_CAP_GET_NOUI);
  if (checkoutCommentLen) *checkoutCommentLen = kCommentLength;
  if (commentLen) *commentLen = kCommentLength;
  Trace("Leaving Initialize", 0);
  return SCC_OK;
}

// Called back from inside one of this server's own operations (an IDE callback), it is refused:
// the IDE would delete the server, and with the last one the engine session, while that
// operation still uses them.
SCCRTN CVDSccSrvr::Uninitialize() {
  const bool reentered = m_Busy > 0;
  CSccOpFrame frame(this);
  Trace("Entering Uninitialize", 0);
  if (reentered) {
    Trace("Leaving Uninitialize, an operation of this server is still running.", SCC_E_NONSPECIFICERROR);
    return SCC_E_NONSPECIFICERROR;
  }
  for (INT_PTR i = 0; i < g_SrvrList.GetSize(); ++i) {
    if (g_SrvrList[i] == this) {
      g_SrvrList.RemoveAt(i);
      --g_SrvrInitCount;
      break;
    }
  }
  if (IsProjectOpen()) {
    CloseProject();
    Trace("Leaving Uninitialize", 0);
  }
  m_CallerName.Empty();
  if (g_SrvrInitCount == 0) {
    EndEngineSession();
    {
      CProcessLockGiveUpOnce giveUp;
      g_IdleTimer.Stop();
    }
    // A server initialised while the lock was given up has started a new session, whose timer
    // this stop must not leave disabled.
    if (g_SrvrInitCount > 0) g_IdleTimer.Enable();
  }
  return SCC_OK;
}

// ---- Projects ----

SCCRTN CVDSccSrvr::OpenProject(HWND, LPSTR, LPSTR projName, LPCSTR localProjPath, LPSTR, LPCSTR,
                               LPTEXTOUTPROC textOutProc, LONG flags) {
  CSccOpFrame frame(this);
  const char* given = localProjPath ? localProjPath : "";
  CString text("Entering OpenProject with path ");
  text += given;
  Trace(text, 0);
  if (!ks_connected()) {
    Trace("Leaving OpenProject, not connected.", SCC_E_UNKNOWNPROJECT);
    return SCC_E_UNKNOWNPROJECT;
  }
  RouteEngineOutput(textOutProc);
  m_ProjName = projName;

  std::vector<char> truePath(given, given + std::strlen(given) + 1);
  fileutl_get_true_pn(truePath.data());
  // An empty path would name the current directory.
  if (truePath[0])
    m_ProjNode.SetPath(truePath.data());
  else
    m_ProjNode.Release();
  SCCRTN result = SCC_OK;
  if (!m_ProjNode.Rep()) {
    if (flags & SCC_OP_CREATEIFNEW) {
      Trace("Could not create unnamed project.", SCC_E_COULDNOTCREATEPROJECT);
      result = SCC_E_COULDNOTCREATEPROJECT;
    } else {
      Trace("Could not open unnamed project.", SCC_E_UNKNOWNPROJECT);
      result = SCC_E_UNKNOWNPROJECT;
    }
  } else if (m_ProjNode.IsInView() || m_ProjNode.RegisterSnapshotView()) {
    m_ProjState = m_ProjNode.IsControlled() ? 4 : 3;
    const CString path(m_ProjNode.GetFullPath());
    if (ws_is_in_ws(path, 3, &m_Snapshot, 0, 0, nullptr) != 0) m_Snapshot = 0;
    const int viewRead = ReadView(path);
    if (viewRead == kNoViewInfo) {
      Trace("Error retrieving view information.", SCC_E_NONSPECIFICERROR);
      result = SCC_E_NONSPECIFICERROR;
    } else if (viewRead == kNoViewObject) {
      Trace("Error constructing view object from uuid.", SCC_E_NONSPECIFICERROR);
      result = SCC_E_NONSPECIFICERROR;
    }
  } else {
    m_ProjState = 1;
    Trace("Project is not in a view.", SCC_E_UNKNOWNPROJECT);
    result = SCC_E_UNKNOWNPROJECT;
  }
  if (result == SCC_OK) {
    m_TextOutProc = textOutProc;
  } else {
    RouteEngineOutput(nullptr);
  }
  text = "Leaving OpenProject with path ";
  text += truePath.data();
  Trace(text, result);
  return result;
}

int CVDSccSrvr::ReadView(const char* path) {
  char tag[1024];
  tbs_uuid_t uuid;
  if (view_get_view_info(path, 1, tag, sizeof tag, nullptr, 0, nullptr, 0, nullptr, nullptr, &uuid) != 0)
    return kNoViewInfo;
  if (SUM_View::construct_from_uuid(SUM_Uuid(static_cast<LPCSTR>(UuidText(uuid))), m_View) != SUM_OK)
    return kNoViewObject;
  return kViewRead;
}

SCCRTN CVDSccSrvr::CloseProject() {
  CSccOpFrame frame(this);
  const char* full = m_ProjNode.GetFullPath();
  CString text("Entering CloseProject with path ");
  text += full ? full : "";
  Trace(text, 0);
  SCCRTN result = SCC_E_PROJNOTOPEN;
  if (IsProjectOpen()) {
    m_ProjName.Empty();
    m_ProjNode.Release();
    m_TextOutProc = nullptr;
    DiscardEngineOutput();
    RouteEngineOutput(nullptr);
    m_ProjState = 0;
    result = SCC_OK;
  }
  Trace("Leaving CloseProject", result);
  return result;
}

SCCRTN BrowseForViewFolder(HWND hWnd, LPCITEMIDLIST root, LPMALLOC allocator, LPSTR localPath) {
  CString title;
  title.LoadString(IDS_SELECT_VIEW_FOLDER);
  // The browser's display name is not kept; a buffer of its own keeps the IDE's path intact
  // when the browsing is cancelled.
  char displayName[MAX_PATH] = "";
  BROWSEINFOA info = {};
  info.hwndOwner = hWnd;
  info.pidlRoot = root;
  info.pszDisplayName = displayName;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_RETURNFSANCESTORS;
  LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
  if (!chosen) return SCC_I_OPERATIONCANCELED;
  SCCRTN result = SCC_OK;
  char chosenPath[MAX_PATH];
  if (SHGetPathFromIDListA(chosen, chosenPath))
    std::strcpy(localPath, chosenPath);
  else
    result = SCC_I_OPERATIONCANCELED;
  allocator->Free(chosen);
  return result;
}

SCCRTN CVDSccSrvr::GetProjPath(HWND hWnd, LPSTR, LPSTR projName, LPSTR localPath, LPSTR, BOOL allowChangePath,
                               LPBOOL) {
  CSccOpFrame frame(this);
  Trace("Entering GetProjPath", 0);
  SCCRTN result = SCC_OK;
  if (localPath) fileutl_get_true_pn(localPath);
  if (allowChangePath && localPath) {
    LPMALLOC allocator = nullptr;
    if (SHGetMalloc(&allocator) == S_OK && allocator) {
      result = BrowseForViewFolder(hWnd, nullptr, allocator, localPath);
      allocator->Release();
    }
    const char* backslash = std::strrchr(localPath, '\\');
    const char* leaf = backslash ? backslash + 1 : localPath;
    if (projName && (!backslash || *leaf)) {
      std::strncpy(projName, leaf, kNameLength);
      projName[kNameLength] = '\0';
    }
  }
  if (result == SCC_OK && localPath && !CVDFnode(localPath).IsInView()) {
    CString message, caption;
    message.LoadString(IDS_PROJECT_NOT_IN_VIEW);
    caption.LoadString(IDS_ADDPROJECT_ERROR);
    MessageBoxA(hWnd, message, caption, MB_OK | MB_ICONERROR);
    result = SCC_I_OPERATIONCANCELED;
  }
  Trace("Leaving GetProjPath", result);
  return result;
}

// ---- Check-out, undo check-out, check-in and add ----

namespace {

const char kVbCaller[] = "Microsoft Visual Basic";
const char kVsSccCaller[] = "VsScc";
const char kCheckbenchCaller[] = "Tolvar Checkbench";

}  // namespace

const char* LeafOf(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  const char* forward = std::strrchr(path, '/');
  if (forward && (!slash || forward > slash)) slash = forward;
  return slash ? slash + 1 : path;
}

bool IsProbe(const char* path) { return std::strncmp(LeafOf(path), "~sak", 4) == 0; }

namespace {

// The extension of the path's last component in lower case, dot included; empty when none.
std::string LeafExtension(const char* path) {
  const char* dot = std::strrchr(LeafOf(path), '.');
  std::string extension = dot ? dot : "";
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool IsVbForm(const char* path) {
  const std::string extension = LeafExtension(path);
  return extension == ".frm" || extension == ".ctl";
}

bool IsVbCompanion(const char* path) {
  const std::string extension = LeafExtension(path);
  return extension == ".frx" || extension == ".ctx";
}

bool FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// The path with the given last character, spelt as the file on disk is when it exists.
CString WithLastCharacter(const char* path, char last) {
  std::vector<char> changed(path, path + std::strlen(path) + 1);
  if (changed.size() > 1) changed[changed.size() - 2] = last;
  if (FileExists(changed.data())) fileutl_get_true_pn(changed.data());
  return CString(changed.data());
}

// Form1.frm: Form1.frx; Control.ctl: Control.ctx.
CString VbCompanionPath(const char* path) { return WithLastCharacter(path, 'x'); }

// Form1.frx: Form1.frm; Control.ctx: Control.ctl.
CString VbFormPath(const char* companion) {
  return WithLastCharacter(companion, LeafExtension(companion) == ".frx" ? 'm' : 'l');
}

// The word the IDE handed back from SccGetCommandOptions replaces the default.
unsigned OptionWord(unsigned defaultWord, LPVOID optionsIn) {
  if (optionsIn) {
    const unsigned given = static_cast<unsigned>(*static_cast<const LONG*>(optionsIn));
    if (given & CSccOptions::kFromDialog) return given;
  }
  return defaultWord;
}

}  // namespace

int CVDSccSrvr::CheckActivity(HWND hWnd) {
  SUM_ImsgRedirector redirector;
  int attached = 0;
  if (m_View.is_null() || m_View.is_sum_view(attached) != SUM_OK || !attached) return 1;

  SUM_Activity current;
  const int activityResult = m_View.current_activity(current);
  if (activityResult != SUM_OK && activityResult != SUM_E_NO_ACTIVITY) {
    ShowImsgMessages("", redirector);
    return 0;
  }
  int rvEnabled = 0;
  if (m_View.is_rv_enabled(rvEnabled) != SUM_OK) {
    ShowImsgMessages("", redirector);
    return 0;
  }

  if (g_Options.IsPromptActivity() || activityResult == SUM_E_NO_ACTIVITY || current.is_null()) {
    CWnd owner;
    owner.m_hWnd = hWnd;
    if (rvEnabled) {
      CSelectRVEntityDialog dialog(&owner);
      dialog.m_View = m_View;
      return dialog.DoModal() == IDOK ? 1 : 0;
    }
    CSelectActivityDialog dialog(&owner);
    dialog.m_View = m_View;
    return dialog.DoModal() == IDOK ? 1 : 0;
  }

  if (rvEnabled) {
    SUM_RVEntityID record;
    if (current.bound_rv_entity_id(record, 1) != SUM_OK) {
      ShowImsgMessages("", redirector);
      return 0;
    }
    COleMessageFilter* filter = nullptr;
    if (AfxGetThread()) {
      Trace("-----------> AfxGetThread returned non-null value!", 0);
      filter = AfxOleGetMessageFilter();
    } else if (CWinApp* app = AfxGetApp()) {
      Trace("-----------> AfxGetApp returned non-null value!", 0);
      filter = app->m_pMessageFilter;
    }
    SUM_Activity started;
    int startResult;
    {
      CMessageFilterQuiet quiet(filter);
      startResult = CNautrix_KA_StartWork::PreambleFromUI(record, SUM_String(), m_View, 1, started, 1);
    }
    if (startResult != 0) {
      SUM_String name;
      record.display_name(name);
      CString prefix;
      AfxFormatString1(prefix, IDS_RAVELLE_START_WORK_ERROR, name.c_str());
      ShowImsgMessages(prefix, redirector);
      return 0;
    }
  }
  return 1;
}

int CVDSccSrvr::CheckActivityForFiles(HWND hWnd, LPCSTR* fileNames) {
  const char* first = fileNames && fileNames[0] ? fileNames[0] : "";
  if (IsProbe(first)) {
    if (m_ActivityChecked == 1) return 1;
    m_ActivityChecked = CheckActivity(hWnd);
    return m_ActivityChecked;
  }
  if (m_ActivityChecked == 1) {
    m_ActivityChecked = 0;
    return 1;
  }
  return CheckActivity(hWnd);
}

void CVDSccSrvr::AddVbCompanions(CVDFnodeList& list) {
  INT_PTR count = list.GetCount();
  POSITION pos = list.GetHeadPosition();
  while (pos && count-- > 0) {
    CVDFnode& node = list.GetNext(pos);
    const char* path = node.GetFullPath();
    if (!path || !IsVbForm(path)) continue;
    const CString companionPath = VbCompanionPath(path);
    CVDFnode companion(companionPath);
    if (!list.Find(companion) && FileExists(companionPath)) list.AddTail(companion);
  }
}

// A companion whose form is not in the list, and a file that is not there, stay: they were asked
// for, and only the product can say what becomes of them.
void CVDSccSrvr::CopyWithoutVbCompanions(CVDFnodeList& from, CVDFnodeList& to) {
  for (POSITION pos = from.GetHeadPosition(); pos;) {
    CVDFnode& node = from.GetNext(pos);
    const char* path = node.GetFullPath();
    if (!path) continue;
    if (IsVbCompanion(path) && from.Find(CVDFnode(VbFormPath(path)))) continue;
    if (!to.Find(node)) to.AddTail(node);
  }
}

bool CVDSccSrvr::RefuseUnusable(CVDFnode& node, const char* given) {
  if (node.FitsPathBuffer()) return false;
  CString line("Error: the path is too long to be handled; nothing was done with it: ");
  line += given;
  SendTextOut(line, SCC_MSG_ERROR);
  return true;
}

bool CVDSccSrvr::CollectBatch(LONG nFiles, LPCSTR* fileNames, int probeCheckedOut, CVDFnodeList& batch) {
  bool all = true;
  for (LONG i = 0; fileNames && i < nFiles; ++i) {
    if (!fileNames[i]) continue;
    CVDFnode node(fileNames[i]);
    if (IsProbe(fileNames[i])) {
      node.SetStatus(1, probeCheckedOut, probeCheckedOut);
    } else if (RefuseUnusable(node, fileNames[i])) {
      all = false;
    } else {
      batch.AddTail(node);
    }
  }
  return all;
}

SCCRTN CVDSccSrvr::Checkout(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LPCSTR comment, LONG, LPVOID optionsIn) {
  CSccOpFrame frame(this, CSccOpFrame::kRegisterBeforeLog);
  Trace("Entering Checkout", 0);
  const unsigned word = OptionWord(g_Options.CheckoutFlags(), optionsIn);
  SCCRTN result = SCC_OK;
  if (!IsProjectOpen()) {
    result = SCC_E_PROJNOTOPEN;
  } else if (nFiles > 0 && fileNames) {
    if (!CheckActivityForFiles(hWnd, fileNames)) return SCC_E_NONSPECIFICERROR;
    CVDFnodeList batch;
    if (!CollectBatch(nFiles, fileNames, 1, batch)) result = SCC_E_NONSPECIFICERROR;
    if (m_CallerName == kVbCaller) AddVbCompanions(batch);
    if (!batch.Checkout(comment, word)) result = SCC_E_NONSPECIFICERROR;
  }
  FlushOutput();
  Trace("Leaving Checkout", result);
  return result;
}

SCCRTN CVDSccSrvr::Uncheckout(HWND, LONG nFiles, LPCSTR* fileNames, LONG, LPVOID optionsIn) {
  CSccOpFrame frame(this, CSccOpFrame::kRegisterAfterLog);
  Trace("Entering Uncheckout", 0);
  const unsigned word = OptionWord(g_Options.UncheckoutFlags() ? CSccOptions::kKeepCopy : 0, optionsIn);
  SCCRTN result = SCC_OK;
  if (!IsProjectOpen()) {
    result = SCC_E_PROJNOTOPEN;
  } else {
    CVDFnodeList batch;
    if (!CollectBatch(nFiles, fileNames, 0, batch)) result = SCC_E_NONSPECIFICERROR;
    if (m_CallerName == kVbCaller) AddVbCompanions(batch);
    if (!batch.IsEmpty() && !batch.Uncheckout(word)) result = SCC_E_NONSPECIFICERROR;
  }
  FlushOutput();
  Trace("Leaving Uncheckout", result);
  return result;
}

SCCRTN CVDSccSrvr::Checkin(HWND, LONG nFiles, LPCSTR* fileNames, LPCSTR comment, LONG options, LPVOID optionsIn) {
  CSccOpFrame frame(this, CSccOpFrame::kRegisterBeforeLog);
  Trace("Entering Checkin", 0);
  SCCRTN result = SCC_OK;
  if (!IsProjectOpen()) {
    result = SCC_E_PROJNOTOPEN;
  } else {
    unsigned word = OptionWord(g_Options.CheckinFlags(), optionsIn);
    if (options & SCC_KEEP_CHECKEDOUT) word |= CSccOptions::kKeepCheckedOut;
    CVDFnodeList batch;
    if (!CollectBatch(nFiles, fileNames, 0, batch)) result = SCC_E_NONSPECIFICERROR;
    if (m_CallerName != kVbCaller) {
      if (!batch.Checkin(comment, word)) result = SCC_E_NONSPECIFICERROR;
    } else {
      // Forms and user controls go in alone, their companions with the rest.
      CVDFnodeList asked;
      for (POSITION pos = batch.GetHeadPosition(); pos;) asked.AddTail(batch.GetNext(pos));
      AddVbCompanions(batch);
      CVDFnodeList main, rest;
      CopyWithoutVbCompanions(batch, main);
      for (POSITION pos = main.GetHeadPosition(); pos;) {
        CVDFnode& node = main.GetNext(pos);
        const char* path = node.GetFullPath();
        if (!path || !IsVbForm(path)) {
          rest.AddTail(node);
          continue;
        }
        const CString companionPath = VbCompanionPath(path);
        CVDFnodeList form;
        form.AddTail(node);
        if (!form.Checkin(comment, word)) {
          result = SCC_E_NONSPECIFICERROR;
          continue;
        }
        CVDFnode companion(companionPath);
        if (!main.Find(companion) && FileExists(companionPath)) rest.AddTail(companion);
      }
      // A companion that joined on its own is not what the IDE asked for: its failure (the
      // product shows it) fails the call only when an asked-for file stayed out.
      if (!rest.IsEmpty() && !rest.Checkin(comment, word)) {
        for (POSITION pos = rest.GetHeadPosition(); pos;) {
          CVDFnode& node = rest.GetNext(pos);
          const char* path = node.GetFullPath();
          if (!asked.Find(node) || !path) continue;
          node.Invalidate();
          if (!FileExists(path) || node.IsCheckedOut()) result = SCC_E_NONSPECIFICERROR;
        }
      }
    }
  }
  FlushOutput();
  Trace("Leaving Checkin", result);
  return result;
}

SCCRTN CVDSccSrvr::AddFilesToSourceControl(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LPCSTR comment,
                                           LONG* perFileOptions, LPVOID) {
  CSccOpFrame frame(this, CSccOpFrame::kRegisterBeforeLog);
  Trace("Entering AddFilesToSourceControl", 0);
  const bool checkbench = m_CallerName == kCheckbenchCaller;
  const bool vsScc = m_CallerName == kVsSccCaller;
  unsigned word = g_Options.AddFlags();
  if ((nFiles > 0 && perFileOptions && (perFileOptions[0] & SCC_KEEP_CHECKEDOUT)) || checkbench)
    word |= CSccOptions::kKeepCheckedOut;
  if (!IsProjectOpen()) {
    FlushOutput();
    Trace("Leaving AddFilesToSourceControl", SCC_E_PROJNOTOPEN);
    return SCC_E_PROJNOTOPEN;
  }
  if (!fileNames) nFiles = 0;
  if (nFiles > 0 && !CheckActivityForFiles(hWnd, fileNames)) return SCC_E_NONSPECIFICERROR;

  CVDFnodeList batch;
  bool refused = false;
  for (LONG i = 0; i < nFiles; ++i) {
    if (!fileNames[i]) continue;
    CVDFnode node(fileNames[i]);
    if (node.IsControlled()) continue;
    if (RefuseUnusable(node, fileNames[i])) {
      refused = true;
      continue;
    }
    if (vsScc && IsProbe(fileNames[i])) {
      if (!m_SakFiles.Find(node)) {
        m_SakFiles.AddTail(node);
        node.SetStatus(1, 0, 0);
      }
      continue;
    }
    const char* leaf = LeafOf(fileNames[i]);
    const size_t leafLength = std::strlen(leaf);
    if (vsScc && leafLength >= 4 && std::strcmp(leaf + leafLength - 4, ".sln") == 0) {
      // The solution's sidecar list file goes in first.
      const char* full = node.GetFullPath();
      if (full && std::strlen(full) >= 3) {
        CString sidecar(full, static_cast<int>(std::strlen(full)) - 3);
        sidecar += "vdscc";
        if (unix_nt_access(sidecar, 0) == 0) batch.AddTail(CVDFnode(sidecar));
      }
    }
    batch.AddTail(node);
  }
  if (batch.IsEmpty() && !refused) {
    Trace("Leaving AddFilesToSourceControl", SCC_OK);
    return SCC_OK;
  }
  if (m_CallerName == kVbCaller) AddVbCompanions(batch);
  SCCRTN result = refused ? SCC_E_NONSPECIFICERROR : SCC_OK;
  if (!batch.IsEmpty()) {
    if (!batch.AddToSourceControl(comment, word, vsScc ? 1 : 0)) result = SCC_E_NONSPECIFICERROR;
    if (checkbench && !batch.Checkin(comment, g_Options.CheckinFlags() | CSccOptions::kIdentical))
      result = SCC_E_NONSPECIFICERROR;
  }
  FlushOutput();
  Trace("Leaving AddFilesToSourceControl", result);
  return result;
}

// ---- In-process command line ----

SCCRTN CVDSccSrvr::ExecCmd(LPCSTR directory, LPCSTR commandLine) {
  CSccOpFrame frame(this, CSccOpFrame::kNoLog);
  Trace("Entering ExecCmd", 0);
  SCCRTN result = SCC_OK;
  if (!IsProjectOpen())
    result = SCC_E_PROJNOTOPEN;
  else if (!commandLine || !ExecCommandLine(directory, commandLine))
    result = SCC_E_NONSPECIFICERROR;
  FlushOutput();
  Trace("Leaving ExecCmd", result);
  return result;
}

SCCRTN CVDSccSrvr::AddFromScc(HWND, LPLONG, LPCSTR**) { return SCC_E_OPNOTSUPPORTED; }

// ---- Messages ----

void ShowImsgMessages(const char* prefix, const SUM_ImsgRedirector& redirector) {
  CString text;
  if (prefix && *prefix) {
    text = prefix;
    text += "\n";
  }
  for (int i = 0; i < redirector.count(); ++i) {
    if (const char* message = redirector.message(i)) text += message;
  }
  MessageBoxA(nullptr, text, nullptr, MB_OK);
}
