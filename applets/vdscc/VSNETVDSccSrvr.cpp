#include "VSNETVDSccSrvr.h"

#include <cstring>
#include <string>
#include <vector>

#include "ProcessLock.h"
#include "SccOptions.h"
#include "SolutionReader.h"
#include "ks/fileutl.h"
#include "nt/nt.h"
#include "nt/ntregy.h"
#include "view/view.h"
#include "win/winfile.h"

std::atomic<int> g_VsnetInitCount{0};
std::atomic<int> g_OfscFlag{0};

namespace {

const int kNameLength = 31;
// Options of SccPopulateList: this value alone lists folders.
const LONG kPopulateDirectories = 1;

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

CString Line(const char* head, const std::string& tail) {
  CString line(head);
  line += tail.c_str();
  return line;
}

// "<common key>\SCC" below HKEY_CURRENT_USER.
CString SccKey() {
  CString key(ntregy_get_common_key());
  key += "\\SCC";
  return key;
}

// The view that holds the path, by its uuid.
bool ViewOf(const std::string& path, tbs_uuid_t& uuid) {
  return view_get_view_info(path.c_str(), 1, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, &uuid) == 0;
}

// The server counts as busy during the operation (as in an operation frame), so that an IDE
// callback cannot uninitialise it underneath.
class CBusyScope {
 public:
  explicit CBusyScope(CVDSccSrvr* srvr) : m_Srvr(srvr) { ++m_Srvr->m_Busy; }
  ~CBusyScope() { --m_Srvr->m_Busy; }
  CBusyScope(const CBusyScope&) = delete;
  CBusyScope& operator=(const CBusyScope&) = delete;

 private:
  CVDSccSrvr* m_Srvr;
};

}  // namespace

CVSNETVDSccSrvr::CVSNETVDSccSrvr() : m_FirstGet(0), m_GetProjPathEntered(0) {
  g_Options.SetMode(CSccOptions::kModeVsNet);
}

CVSNETVDSccSrvr::~CVSNETVDSccSrvr() {}

// ---- Initialise and uninitialise ----

SCCRTN CVSNETVDSccSrvr::Initialize(HWND hWnd, LPCSTR callerName, LPSTR sccName, LPLONG caps, LPSTR auxPathLabel,
                                   LPLONG checkoutCommentLen, LPLONG commentLen) {
  const SCCRTN result =
      CVDSccSrvr::Initialize(hWnd, callerName, sccName, caps, auxPathLabel, checkoutCommentLen, commentLen);
  CProcessLock lock;
  if (++g_VsnetInitCount == 1 && result == SCC_OK) RestoreAll();
  return result;
}

SCCRTN CVSNETVDSccSrvr::Uninitialize() {
  // Refused from inside one of its own operations: the general one says so, and nothing here
  // changes.
  if (m_Busy > 0) return CVDSccSrvr::Uninitialize();
  {
    CProcessLock lock;
    if (g_VsnetInitCount == 1) RestoreAll();
    --g_VsnetInitCount;
  }
  // Outside the lock: the last server's uninitialise gives the lock up to stop the idle timer.
  return CVDSccSrvr::Uninitialize();
}

// ---- Choosing the project folder ----

LPITEMIDLIST CVSNETVDSccSrvr::PathToPidl(const char* path) {
  if (!path) return nullptr;
  LPSHELLFOLDER desktop = nullptr;
  if (SHGetDesktopFolder(&desktop) != S_OK || !desktop) return nullptr;
  LPITEMIDLIST pidl = nullptr;
  const int wideChars = MultiByteToWideChar(CP_THREAD_ACP, 0, path, -1, nullptr, 0);
  if (wideChars > 0) {
    std::vector<WCHAR> wide(static_cast<size_t>(wideChars));
    ULONG eaten = 0;
    if (MultiByteToWideChar(CP_THREAD_ACP, 0, path, -1, wide.data(), wideChars) == wideChars &&
        desktop->ParseDisplayName(nullptr, nullptr, wide.data(), &eaten, &pidl, nullptr) != S_OK)
      pidl = nullptr;
  }
  desktop->Release();
  return pidl;
}

SCCRTN CVSNETVDSccSrvr::GetProjPath(HWND hWnd, LPSTR, LPSTR projName, LPSTR localPath, LPSTR, BOOL allowChangePath,
                                    LPBOOL) {
  CSccOpFrame frame(this);
  Trace("Entering CVSNETVDSccSrvr::GetProjPath", 0);
  if (!localPath) {
    Trace("Leaving CVSNETVDSccSrvr::GetProjPath", 0);
    return SCC_E_NONSPECIFICERROR;
  }
  SCCRTN result = SCC_OK;
  fileutl_get_true_pn(localPath);
  if (g_VsnetInitCount == 1) RestoreAll();

  if (allowChangePath) {
    LPMALLOC allocator = nullptr;
    if (SHGetMalloc(&allocator) == S_OK && allocator) {
      // Where the browser starts, left by whoever asked for the open; used once. A value too long
      // for its place is not used, and goes too.
      char folder[MAX_PATH] = "";
      HKEY key = nullptr;
      const CString sccKey = SccKey();
      const DWORD read = ntregy_get_value(HKEY_CURRENT_USER, sccKey, "OFS Dir", folder, sizeof folder, &key);
      if (read == 0) ntregy_close_key(key);
      if (read == 0 || read == ERROR_MORE_DATA) ntregy_del_value(HKEY_CURRENT_USER, sccKey, "OFS Dir");
      LPITEMIDLIST root = nullptr;
      if (read == 0 && folder[0]) {
        std::string start(folder);
        if (start.back() != '\\') start += '\\';
        root = PathToPidl(start.c_str());
      }
      result = BrowseForViewFolder(hWnd, root, allocator, localPath);
      if (root) allocator->Free(root);
      allocator->Release();
    }
    if (result == SCC_OK) {
      // A solution opened from version control before has its user options (".suo") beside it.
      int solutions = 0, userOptions = 0;
      CVDFnodeList entries;
      entries.AddDirectory(localPath);
      for (POSITION pos = entries.GetHeadPosition(); pos;) {
        const char* path = entries.GetNext(pos).GetFullPath();
        const std::string full = path ? path : "";
        if (EndsWith(full, ".sln")) ++solutions;
        if (EndsWith(full, ".suo")) ++userOptions;
      }
      CString caption;
      caption.LoadString(IDS_PRODUCT);
      if (solutions > 0 && userOptions == solutions) {
        CString text;
        text.LoadString(IDS_SOLUTION_ALREADY_OPENED);
        MessageBoxA(hWnd, text, caption, MB_OK | MB_ICONERROR);
        result = SCC_I_OPERATIONCANCELED;
      } else if (userOptions > 0) {
        CString text;
        text.LoadString(IDS_FOLDER_HAS_OPENED_SOLUTIONS);
        if (MessageBoxA(hWnd, text, caption, MB_YESNO | MB_ICONWARNING) == IDNO) result = SCC_I_OPERATIONCANCELED;
      }
    }
    if (result == SCC_OK && projName) {
      const char* backslash = std::strrchr(localPath, '\\');
      const char* name = backslash && backslash[1] ? backslash + 1 : localPath;
      std::strncpy(projName, name, kNameLength);
      projName[kNameLength] = '\0';
    }
  }

  if (result == SCC_OK && !CVDFnode(localPath).IsInView()) {
    CString text, caption;
    text.LoadString(IDS_PROJECT_NOT_IN_VIEW);
    caption.LoadString(IDS_ADDPROJECT_ERROR);
    MessageBoxA(hWnd, text, caption, MB_OK | MB_ICONERROR);
    result = SCC_I_OPERATIONCANCELED;
  }

  if (result == SCC_OK && allowChangePath) {
    fileutl_get_true_pn(localPath);
    m_ProjNode.SetPath(localPath);
    if (!m_ProjNode.IsInView() && !m_ProjNode.RegisterSnapshotView()) {
      Trace("Leaving CVSNETVDSccSrvr::GetProjPath, not in a view", 0);
      return SCC_E_UNKNOWNPROJECT;
    }
    if (ReadView(localPath) != kViewRead) result = SCC_E_NONSPECIFICERROR;
    if (!CheckActivity(hWnd)) {
      Trace("Leaving CVSNETVDSccSrvr::GetProjPath with a CheckActivity failure", 0);
      return SCC_E_NONSPECIFICERROR;
    }
    m_GetProjPathEntered = 1;
    g_OfscFlag = 1;
  }
  Trace("Leaving CVSNETVDSccSrvr::GetProjPath", 0);
  return result;
}

// ---- Populate list ----

CVSNETVDSccSrvr::PopulateStep CVSNETVDSccSrvr::HideForPopulate(CVDFnode& node, bool listMode) {
  if (!m_GetProjPathEntered) return PopulateStep::Report;
  const char* full = node.GetFullPath();
  std::string path = full ? full : "";
  if (IsSolution(node)) {
    if (!CorrectPathCase(path)) {
      Trace(Line("Could not correct the case of path: ", path), SCC_E_NONSPECIFICERROR);
      return PopulateStep::Failed;
    }
    if (!m_CheckedOutList.Find(path)) {
      CVDFnode solution(path.c_str());
      HideFile(solution);
    }
  }
  // The IDE is not to see the project files and the solution's version-control files; only
  // the last component counts, so a folder whose name holds "proj" hides nothing.
  const std::string leaf = LeafOf(path.c_str());
  if (EndsWith(leaf, listMode ? ".vsscc" : "vsscc") || EndsWith(leaf, "proj")) return PopulateStep::Skip;
  return PopulateStep::Report;
}

SCCRTN CVSNETVDSccSrvr::PopulateList(enum SCCCOMMAND command, LONG nFiles, LPCSTR* fileNames, POPLISTFUNC populate,
                                     LPVOID callerData, LPLONG status, LONG options) {
  CSccOpFrame frame(this);
  Trace("Entering CVSNETVDSccSrvr::PopulateList", 0);
  auto tell = [&](LONG word, const char* path) {
    if (populate) populate(callerData, TRUE, word, path ? path : "");
  };
  if (!fileNames) nFiles = 0;
  SCCRTN result = SCC_OK;
  if (!IsProjectOpen()) {
    result = SCC_E_PROJNOTOPEN;
  } else if (options == kPopulateDirectories) {
    bool failed = false;
    WalkFolders(nFiles, fileNames, [&](CVDFnode& entry) {
      if (!IsCommandApplicable(entry, command)) return true;
      const PopulateStep step = HideForPopulate(entry, false);
      if (step == PopulateStep::Failed) return !(failed = true);
      if (step == PopulateStep::Report) tell(SccStatus(entry), entry.GetFullPath());
      return true;
    });
    if (failed) return SCC_E_NONSPECIFICERROR;
  } else {
    CVDFnodeList ideFiles;
    for (LONG i = 0; i < nFiles; ++i) {
      if (!fileNames[i]) continue;
      CVDFnode node(fileNames[i]);
      const LONG word = SccStatus(node);
      if (status) status[i] = word;
      if (IsCommandApplicable(node, command)) {
        ideFiles.AddTail(node);
        continue;
      }
      const PopulateStep step = HideForPopulate(node, true);
      if (step == PopulateStep::Failed) return SCC_E_NONSPECIFICERROR;
      if (step == PopulateStep::Report) tell(word, node.GetFullPath());
    }
    if (g_Options.IsPopulateList()) {
      bool failed = false;
      WalkProjectTree([&](CVDFnode& entry) {
        if (!IsCommandApplicable(entry, command) || ideFiles.Find(entry)) return true;
        const PopulateStep step = HideForPopulate(entry, true);
        if (step == PopulateStep::Failed) return !(failed = true);
        if (step == PopulateStep::Report) tell(SccStatus(entry), entry.GetFullPath());
        return true;
      });
      if (failed) return SCC_E_NONSPECIFICERROR;
    }
  }
  FlushOutput();
  Trace("Leaving CVSNETVDSccSrvr::PopulateList", result);
  return result;
}

// ---- Get ----

SCCRTN CVSNETVDSccSrvr::HideProjects(const std::string& solution) {
  CSolutionReader reader;
  const std::string sidecar = solution.size() >= 3 ? solution.substr(0, solution.size() - 3) + "vdscc" : "";
  const bool read = !sidecar.empty() && unix_nt_access(sidecar.c_str(), 0) == 0 ? reader.ReadListFile(sidecar)
                                                                                 : reader.ReadSolution(solution);
  if (!read) return SCC_E_NONSPECIFICERROR;
  tbs_uuid_t solutionView{};
  const bool inView = ViewOf(solution, solutionView);
  for (int i = 0; i < reader.GetProjectCount(); ++i) {
    std::string path = reader.GetProjectPath(i);
    if (!CorrectPathCase(path)) {
      Trace(Line("Could not correct the case of path: ", path), SCC_E_NONSPECIFICERROR);
      return SCC_E_NONSPECIFICERROR;
    }
    // The list is the user's text: it hides nothing outside the solution's view.
    tbs_uuid_t projectView{};
    if (!inView || !ViewOf(path, projectView) || !tbs_uuid_eq(&solutionView, &projectView)) {
      Trace(Line("    Not in the solution's view, left alone: ", path), SCC_E_NONSPECIFICERROR);
      continue;
    }
    CVDFnode project(path.c_str());
    HideFile(project);
  }
  return SCC_OK;
}

SCCRTN CVSNETVDSccSrvr::Get(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LONG options, LPVOID optionsIn) {
  CBusyScope busy(this);
  CLogImsgs log;
  Trace("Entering CVSNETVDSccSrvr::Get", 0);
  if (!fileNames || nFiles < 0) nFiles = 0;
  auto nameOf = [&](LONG i) -> const char* { return fileNames[i] ? fileNames[i] : ""; };
  auto traceFile = [&](const char* name) { Trace2(Line("    Get called on ", name), 0); };
  SCCRTN result = SCC_OK;

  if (m_GetProjPathEntered && nFiles == 1) {
    Trace2("    Case is (m_GetProjPathEntered && (nFiles == 1))", 0);
    m_GetProjPathEntered = 0;
    const std::string name = nameOf(0);
    traceFile(name.c_str());
    if (EndsWithNoCase(name, ".sln")) {
      CVDFnode solution(name.c_str());
      RestoreFile(solution, false);
      const char* full = solution.GetFullPath();
      result = HideProjects(full ? full : name);
      if (result != SCC_OK) return result;
    } else if (EndsWithNoCase(name, "proj")) {
      std::string path = name;
      if (!CorrectPathCase(path)) {
        Trace(Line("Could not correct the case of path: ", path), SCC_E_NONSPECIFICERROR);
        return SCC_E_NONSPECIFICERROR;
      }
      CVDFnode project(path.c_str());
      HideFile(project);
    }
  } else if (m_GetProjPathEntered) {
    Trace2("    Case is (m_GetProjPathEntered)", 0);
    m_GetProjPathEntered = 0;
    m_FirstGet = 1;
    for (LONG i = 0; i < nFiles; ++i) {
      traceFile(nameOf(i));
      CVDFnode node(nameOf(i));
      RestoreFile(node, true);
    }
  } else if (m_FirstGet) {
    Trace2("    Case is (m_FirstGet)", 0);
    m_FirstGet = 0;
    if (nFiles > 0) {
      traceFile(nameOf(0));
      RestoreAll();
      CVDFnode first(nameOf(0));
      if (m_Snapshot) UpdateParentFolder(first);
      const char* full = first.GetFullPath();
      std::string path = full ? full : nameOf(0);
      if (!CorrectPathCase(path)) {
        Trace(Line("Could not correct the case of path: ", path), SCC_E_NONSPECIFICERROR);
        return SCC_E_NONSPECIFICERROR;
      }
      if (EndsWith(path, ".sln")) {
        result = HideProjects(path);
        if (result != SCC_OK) return result;
      }
    }
  } else if (!m_CheckedOutList.IsEmpty()) {
    Trace2("    Case is (!m_CheckedOutList.IsEmpty())", 0);
    for (LONG i = 0; i < nFiles; ++i) {
      traceFile(nameOf(i));
      CVDFnode node(nameOf(i));
      RestoreFile(node, false);
    }
  } else {
    Trace2("    Case is (all else)", 0);
    DWORD flag = 0;
    HKEY key = nullptr;
    if (ntregy_get_value(HKEY_CURRENT_USER, SccKey(), "OFSC", &flag, sizeof flag, &key) == 0) {
      ntregy_close_key(key);
      Trace2("    OFSC Reg Flag read successfully.", 0);
      g_OfscFlag = static_cast<int>(flag);
    } else if (g_OfscFlag) {
      Trace2("    Case is (OFSC - SCC)", 0);
      if (nFiles > 0 && std::strlen(nameOf(0)) > 7 && EndsWithNoCase(nameOf(0), ".vssscc")) g_OfscFlag = 0;
    }
    if (g_OfscFlag) {
      Trace2("    Case is (OFSC - REG FLAG)", 0);
    } else {
      result = CVDSccSrvr::Get(hWnd, nFiles, fileNames, options, optionsIn);
    }
  }
  Trace("Leaving CVSNETVDSccSrvr::Get", 0);
  return result;
}
