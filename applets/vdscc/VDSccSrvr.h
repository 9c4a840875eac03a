// The general server: project state of one SccInitialize, the frame every operation runs in
// (lock, object-cache scope, process registration, log scope) and the trace lines.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include <functional>
#include <optional>

#include "CmdRunner.h"
#include "FileNode.h"
#include "ProcessLock.h"
#include "SccSrvr.h"
#include "shlobj.h"
#include "ks/imsg.h"
#include "sum/sum.h"

// The log file of the outermost running operation; null while none is open.
extern imsg_log_t* g_LogHandle;

class CVDSccSrvr;

// Servers that completed Initialize, in the order of their initialisation.
extern CArray<CVDSccSrvr*, CVDSccSrvr*> g_SrvrList;
extern int g_SrvrInitCount;

// Log scope: the outermost one opens vdscc.log when DebugTrace asks for it and closes it.
class CLogImsgs {
 public:
  CLogImsgs();
  ~CLogImsgs();
  CLogImsgs(const CLogImsgs&) = delete;
  CLogImsgs& operator=(const CLogImsgs&) = delete;

 private:
  int m_AlreadyOpen;
};

// The value SCC\PROCESSES\<process id> under the per-user common key while the scope lives.
class CVDSccRegisterProcess {
 public:
  CVDSccRegisterProcess();
  ~CVDSccRegisterProcess();
  CVDSccRegisterProcess(const CVDSccRegisterProcess&) = delete;
  CVDSccRegisterProcess& operator=(const CVDSccRegisterProcess&) = delete;

  // The key path below HKEY_CURRENT_USER and the value name (the process id).
  static CString KeyPath();
  const char* ValueName() const { return m_ProcessId; }

 private:
  char m_ProcessId[11];
};

// Object-cache scope of the VOB library; closed only when opening it succeeded.
class CObjectCacheScope {
 public:
  CObjectCacheScope();
  ~CObjectCacheScope();
  CObjectCacheScope(const CObjectCacheScope&) = delete;
  CObjectCacheScope& operator=(const CObjectCacheScope&) = delete;

 private:
  int m_OpenResult;
};

// The frame of one operation: lock, object-cache scope, optional process registration and log
// scope, released in reverse order on every path. The server counts as busy while it lives.
class CSccOpFrame {
 public:
  enum {
    kDefault = 0,
    kNoLog = 0x1,              // SetOption, ExecCmd
    kRegisterBeforeLog = 0x2,  // check-out, check-in, add
    kRegisterAfterLog = 0x4,   // undo check-out
  };
  explicit CSccOpFrame(CVDSccSrvr* srvr, int flags = kDefault);
  ~CSccOpFrame();
  CSccOpFrame(const CSccOpFrame&) = delete;
  CSccOpFrame& operator=(const CSccOpFrame&) = delete;

 private:
  CProcessLock m_Lock;
  CObjectCacheScope m_Cache;
  std::optional<CVDSccRegisterProcess> m_RegisterBefore;
  std::optional<CLogImsgs> m_Log;
  std::optional<CVDSccRegisterProcess> m_RegisterAfter;
  CVDSccSrvr* m_Srvr;
};

class CVDSccSrvr : public CSccSrvr {
 public:
  CVDSccSrvr();
  ~CVDSccSrvr() override;
  CVDSccSrvr(const CVDSccSrvr&) = delete;
  CVDSccSrvr& operator=(const CVDSccSrvr&) = delete;

  SCCRTN Initialize(HWND hWnd, LPCSTR callerName, LPSTR sccName, LPLONG caps, LPSTR auxPathLabel,
                    LPLONG checkoutCommentLen, LPLONG commentLen) override;
  SCCRTN Uninitialize() override;
  SCCRTN OpenProject(HWND hWnd, LPSTR user, LPSTR projName, LPCSTR localProjPath, LPSTR auxProjPath,
                     LPCSTR comment, LPTEXTOUTPROC textOutProc, LONG flags) override;
  SCCRTN CloseProject() override;
  SCCRTN Checkout(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LPCSTR comment, LONG options,
                  LPVOID optionsIn) override;
  SCCRTN Uncheckout(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LONG options, LPVOID optionsIn) override;
  SCCRTN Checkin(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LPCSTR comment, LONG options,
                 LPVOID optionsIn) override;
  SCCRTN AddFilesToSourceControl(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LPCSTR comment,
                                 LONG* perFileOptions, LPVOID optionsIn) override;
  SCCRTN Remove(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LPCSTR comment, LONG options,
                LPVOID optionsIn) override;
  SCCRTN Get(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LONG options, LPVOID optionsIn) override;
  SCCRTN Diff(HWND hWnd, LPCSTR fileName, LONG options, LPVOID optionsIn) override;
  SCCRTN History(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LONG options, LPVOID optionsIn) override;
  SCCRTN QueryInfo(LONG nFiles, LPCSTR* fileNames, LPLONG status) override;
  SCCRTN QueryInfoEx(LONG nFiles, LPCSTR* fileNames, LPLONG status, QUERYCHANGESFUNC callback,
                     LPVOID callerData) override;
  SCCRTN GetEvents(LPSTR fileName, LPLONG status, LPLONG eventsRemaining) override;
  SCCRTN RunScc(HWND hWnd, LONG nFiles, LPCSTR* fileNames) override;
  SCCRTN GetProjPath(HWND hWnd, LPSTR user, LPSTR projName, LPSTR localPath, LPSTR auxProjPath,
                     BOOL allowChangePath, LPBOOL isNew) override;
  SCCRTN GetCommandOptions(HWND hWnd, enum SCCCOMMAND command, LPVOID* optionsOut) override;
  SCCRTN Rename(HWND hWnd, LPCSTR fileName, LPCSTR newName) override;
  SCCRTN AddFromScc(HWND hWnd, LPLONG nFiles, LPCSTR** fileNames) override;
  SCCRTN Properties(HWND hWnd, LPCSTR fileName) override;
  SCCRTN PopulateList(enum SCCCOMMAND command, LONG nFiles, LPCSTR* fileNames, POPLISTFUNC populate,
                      LPVOID callerData, LPLONG status, LONG options) override;
  SCCRTN SetOption(LONG option, LONG value) override;
  SCCRTN ExecCmd(LPCSTR directory, LPCSTR commandLine) override;

  bool IsProjectOpen() const { return m_ProjState != 0; }
  void Trace(const char* text, long code);
  void Trace2(const char* text, long code);
  // Gives up the module state held by the server for the scope (an IDE callback, which may call
  // into the provider again) and makes a fresh switch at its end where one was held, so that a
  // call that entered without one leaves none behind.
  class CIdeCallbackScope {
   public:
    explicit CIdeCallbackScope(CVDSccSrvr* srvr) : m_Srvr(srvr), m_Held(srvr->m_ModuleState != nullptr) {
      m_Srvr->ReleaseModuleState();
    }
    ~CIdeCallbackScope() {
      if (m_Held) m_Srvr->RemakeModuleState();
    }
    CIdeCallbackScope(const CIdeCallbackScope&) = delete;
    CIdeCallbackScope& operator=(const CIdeCallbackScope&) = delete;

   private:
    CVDSccSrvr* m_Srvr;
    bool m_Held;
  };

  // Both leave the module state around the IDE's callback.
  void SendTextOut(const char* text, DWORD type);
  void FlushOutput();
  // The first initialised server with a project open, else this one.
  CVDSccSrvr* FindOpenServer();

  // Builds m_View for the view that holds the path.
  enum { kViewRead = 0, kNoViewInfo = 1, kNoViewObject = 2 };
  int ReadView(const char* path);
  // Visits every file (not the folders) of the named folders; visit returns false to end the walk.
  void WalkFolders(LONG nFiles, LPCSTR* folders, const std::function<bool(CVDFnode&)>& visit);
  // Walks the project folder's tree breadth first (links to folders are not followed); visit
  // sees every file and returns false to end the walk.
  void WalkProjectTree(const std::function<bool(CVDFnode&)>& visit);

  // The WKF activity check before an operation that makes new versions: 1 go on, 0 stop.
  int CheckActivity(HWND hWnd);
  // The check for a batch, by its first file; a "~sak" probe's result covers the next batch.
  int CheckActivityForFiles(HWND hWnd, LPCSTR* fileNames);
  // The SCC status word of the node's cached state, and whether the node suits a command.
  LONG SccStatus(CVDFnode& node);
  bool IsCommandApplicable(CVDFnode& node, LONG command);

  // Visual Basic forms and user controls bring their binary companions (.frx, .ctx).
  void AddVbCompanions(CVDFnodeList& list);
  // Every entry but the companions whose form is in the list, each once.
  void CopyWithoutVbCompanions(CVDFnodeList& from, CVDFnodeList& to);
  // The named files as nodes in `batch`; a "~sak" probe only takes the status given, and a path
  // that no node can hold is refused with an error line. False when a path was refused.
  bool CollectBatch(LONG nFiles, LPCSTR* fileNames, int probeCheckedOut, CVDFnodeList& batch);
  bool RefuseUnusable(CVDFnode& node, const char* given);

  CVDFnodeList m_SakFiles;
  CString m_CallerName;
  CString m_ProjName;
  CVDFnode m_ProjNode;
  LPTEXTOUTPROC m_TextOutProc;
  int m_ProjState;
  int m_Snapshot;
  SUM_View m_View;
  int m_ActivityChecked;

  // Frames of this server's operations running now (an IDE callback may call in again).
  int m_Busy;

 private:
  void TraceLine(const char* parameter, const char* text, long code);
  void ReleaseModuleState();
  void RemakeModuleState();
};

// For the length of one export call, the engine's output goes to the IDE of the call's server,
// whatever another server opened or closed meanwhile; what is still queued when the call ends
// reaches that IDE (or nobody, when the server has no callback). A call nested in another (from
// an IDE callback) sets the outer call's queued lines aside and gives them and the outer binding
// back when it ends. Bindings are per thread.
class CTextOutBinding {
 public:
  explicit CTextOutBinding(CVDSccSrvr* srvr);
  ~CTextOutBinding();
  CTextOutBinding(const CTextOutBinding&) = delete;
  CTextOutBinding& operator=(const CTextOutBinding&) = delete;

 private:
  CVDSccSrvr* m_Srvr;
  LPTEXTOUTPROC m_Previous;
  bool m_Nested;
  CCmdRunnerPending m_Pending;
};

// The last component of a path (after the last backslash or slash).
const char* LeafOf(const char* path);
// The IDE's "~sak" probe files are never handed to the product.
bool IsProbe(const char* path);

// The shell's folder browser for a view folder, starting at root (none: the whole name space);
// the chosen folder's path goes to localPath (MAX_PATH bytes). SCC_OK, or SCC_I_OPERATIONCANCELED
// when cancelled or when the folder has no path.
SCCRTN BrowseForViewFolder(HWND hWnd, LPCITEMIDLIST root, LPMALLOC allocator, LPSTR localPath);

// One message box (OK) with the prefix on its own line, when there is one, and every message the
// redirector collected.
void ShowImsgMessages(const char* prefix, const SUM_ImsgRedirector& redirector);

// String resources of the module.
enum {
  IDS_ADDPROJECT_ERROR = 22,
  IDS_PROJECT_NOT_IN_VIEW = 23,
  IDS_SELECT_VIEW_FOLDER = 38,
  IDS_OPTIONS_SHEET = 1,
  IDS_RESTART_FOR_GET = 2,
  IDS_WARNING = 3,
  IDS_HIJACKED_NOT_SUPPORTED = 2053,
  IDS_PRODUCT = 2055,
  IDS_SOLUTION_ALREADY_OPENED = 2060,
  IDS_FOLDER_HAS_OPENED_SOLUTIONS = 2061,
  IDS_COMMAND_OPTIONS = 2059,
  IDS_RAVELLE_NOT_INSTALLED = 57345,
  IDS_RAVELLE_START_WORK_ERROR = 57349,
};
