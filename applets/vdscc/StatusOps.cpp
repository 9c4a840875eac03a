// The version-control state of files for the IDE: status words, command suitability,
// SccQueryInfo, SccQueryInfoEx, SccGetEvents and SccPopulateList.
#include <cstdio>
#include <cstring>
#include <deque>

#include "CmdRunner.h"
#include "SccOptions.h"
#include "VDSccSrvr.h"

namespace {

const char kPowerBuilderCaller[] = "PowerBuilder";
// Options of SccPopulateList: this value alone lists directories.
const LONG kPopulateDirectories = 1;

// "     <name> = <word>"; the name is appended, never used as a format.
CString StatusLine(const char* name, LONG word) {
  CString line("     ");
  line += name;
  char number[24];
  std::snprintf(number, sizeof number, " = %ld", static_cast<long>(word));
  line += number;
  return line;
}

// The listing text as the record carries it: at most its last characters.
const char* ListingTail(CVDFnode& node) {
  int length = 0;
  const char* text = node.GetListingText(&length);
  if (!text) return "";
  return length > SCC_QUERYINFOEX_LISTING_MAX ? text + (length - SCC_QUERYINFOEX_LISTING_MAX) : text;
}

// A link to a folder can lead back up the tree; the walk does not follow one.
bool IsLink(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

LONG CVDSccSrvr::SccStatus(CVDFnode& node) {
  if (!node.IsControlled()) return SCC_STATUS_NOTCONTROLLED;
  if (node.IsCheckedOut()) {
    const LONG out = SCC_STATUS_CONTROLLED | SCC_STATUS_CHECKEDOUT | SCC_STATUS_OUTBYUSER;
    return node.IsReserved() ? out | SCC_STATUS_OUTEXCLUSIVE : out;
  }
  if (node.IsHijacked()) return SCC_STATUS_CONTROLLED | SCC_STATUS_MODIFIED;
  return SCC_STATUS_CONTROLLED;
}

bool CVDSccSrvr::IsCommandApplicable(CVDFnode& node, LONG command) {
  CProcessLock lock;
  CObjectCacheScope cache;
  switch (static_cast<unsigned long>(command)) {
    case SCC_COMMAND_CHECKOUT:
      return node.IsControlled() && !node.IsCheckedOut();
    case SCC_COMMAND_CHECKIN:
    case SCC_COMMAND_UNCHECKOUT:
      return node.IsControlled() && node.IsCheckedOut();
    case SCC_COMMAND_ADD:
      return !node.IsControlled();
    case SCC_COMMAND_GET:
    case SCC_COMMAND_REMOVE:
    case SCC_COMMAND_DIFF:
    case SCC_COMMAND_HISTORY:
    case SCC_COMMAND_RENAME:
    case SCC_COMMAND_PROPERTIES:
      return node.IsControlled();
    default:
      return false;
  }
}

SCCRTN CVDSccSrvr::QueryInfo(LONG nFiles, LPCSTR* fileNames, LPLONG status) {
  CSccOpFrame frame(this);
  Trace("Entering QueryInfo", 0);
  SCCRTN result = SCC_OK;
  if (!IsProjectOpen()) {
    result = SCC_E_PROJNOTOPEN;
  } else if (fileNames && status) {
    for (LONG i = 0; i < nFiles; ++i) {
      if (!fileNames[i]) {
        status[i] = SCC_STATUS_NOTCONTROLLED;
        continue;
      }
      CVDFnode node(fileNames[i]);
      // The project folder is always read fresh.
      if (node == m_ProjNode) node.Invalidate();
      status[i] = SccStatus(node);
      Trace(StatusLine(fileNames[i], status[i]), 0);
    }
  }
  FlushOutput();
  Trace("Leaving QueryInfo", result);
  return result;
}

SCCRTN CVDSccSrvr::QueryInfoEx(LONG nFiles, LPCSTR* fileNames, LPLONG status, QUERYCHANGESFUNC callback,
                               LPVOID callerData) {
  CSccOpFrame frame(this);
  Trace("Entering QueryInfo", 0);
  QueryInfoExRecord record = {};
  record.dwSize = sizeof record;
  if (!fileNames || !status) nFiles = 0;

  if (nFiles > 0 && fileNames[0]) {
    CVDFnode first(fileNames[0]);
    status[0] = SccStatus(first);
  }
  // PowerBuilder asks about a library that is not under version control: nothing to report.
  const bool powerBuilder = m_CallerName.CompareNoCase(kPowerBuilderCaller) == 0;
  const bool stop = powerBuilder && nFiles > 0 && fileNames[0] && status[0] == SCC_STATUS_NOTCONTROLLED;
  SCCRTN result = SCC_OK;
  bool discard = stop;
  if (!IsProjectOpen()) result = SCC_E_PROJNOTOPEN;
  if (IsProjectOpen() && !stop) {
    for (LONG i = 0; i < nFiles; ++i) {
      if (!fileNames[i]) {
        status[i] = SCC_STATUS_NOTCONTROLLED;
        continue;
      }
      CVDFnode node(fileNames[i]);
      status[i] = SccStatus(node);
      // PowerBuilder's probe file: what the product printed about it is not for the IDE.
      if (powerBuilder && std::strstr(fileNames[i], "testscc.txt")) discard = true;
      Trace(StatusLine(fileNames[i], status[i]), 0);
      const char* path = node.GetFullPath();
      record.lpFileName = path ? path : "";
      record.lpListing = ListingTail(node);
      if (callback) callback(callerData, &record);
    }
  }
  if (discard)
    DiscardEngineOutput();
  else
    FlushOutput();
  Trace("Leaving QueryInfo", result);
  return result;
}

SCCRTN CVDSccSrvr::GetEvents(LPSTR, LPLONG, LPLONG) {
  CSccOpFrame frame(this);
  Trace("Entering GetEvents", 0);
  const SCCRTN result = IsProjectOpen() ? SCC_OK : SCC_E_PROJNOTOPEN;
  FlushOutput();
  Trace("Leaving GetEvents", result);
  return result;
}

void CVDSccSrvr::WalkFolders(LONG nFiles, LPCSTR* folders, const std::function<bool(CVDFnode&)>& visit) {
  for (LONG i = 0; folders && i < nFiles; ++i) {
    if (!folders[i]) continue;
    CVDFnodeList entries;
    entries.AddDirectory(folders[i]);
    for (POSITION pos = entries.GetHeadPosition(); pos;) {
      CVDFnode& entry = entries.GetNext(pos);
      if (!entry.IsDirectory() && !visit(entry)) return;
    }
  }
}

void CVDSccSrvr::WalkProjectTree(const std::function<bool(CVDFnode&)>& visit) {
  if (!m_ProjNode.Rep()) return;
  // Breadth first from the project folder: every folder is listed once.
  std::deque<CVDFnode> folders{m_ProjNode};
  while (!folders.empty()) {
    CVDFnodeList entries;
    entries.AddDirectory(folders.front().GetFullPath());
    folders.pop_front();
    for (POSITION pos = entries.GetHeadPosition(); pos;) {
      CVDFnode& entry = entries.GetNext(pos);
      if (entry.IsDirectory()) {
        if (!IsLink(entry.GetFullPath())) folders.push_back(entry);
      } else if (!visit(entry)) {
        return;
      }
    }
  }
}

SCCRTN CVDSccSrvr::PopulateList(enum SCCCOMMAND command, LONG nFiles, LPCSTR* fileNames, POPLISTFUNC populate,
                                LPVOID callerData, LPLONG status, LONG options) {
  CSccOpFrame frame(this);
  Trace("Entering PopulateList", 0);
  auto tell = [&](BOOL addKeep, LONG word, const char* path) {
    if (!populate) return;
    CIdeCallbackScope ide(this);
    populate(callerData, addKeep, word, path ? path : "");
  };
  if (!fileNames) nFiles = 0;
  SCCRTN result = SCC_OK;
  if (!IsProjectOpen()) {
    result = SCC_E_PROJNOTOPEN;
  } else if (options == kPopulateDirectories) {
    WalkFolders(nFiles, fileNames, [&](CVDFnode& entry) {
      if (IsCommandApplicable(entry, command)) tell(TRUE, SccStatus(entry), entry.GetFullPath());
      return true;
    });
    return SCC_OK;
  } else {
    CVDFnodeList kept;
    for (LONG i = 0; i < nFiles; ++i) {
      if (!fileNames[i]) continue;
      CVDFnode node(fileNames[i]);
      const LONG word = SccStatus(node);
      if (status) status[i] = word;
      if (IsCommandApplicable(node, command))
        kept.AddTail(node);
      else
        tell(FALSE, word, node.GetFullPath());
    }
    if (g_Options.IsPopulateList()) {
      WalkProjectTree([&](CVDFnode& entry) {
        if (IsCommandApplicable(entry, command) && !kept.Find(entry)) tell(TRUE, SccStatus(entry), entry.GetFullPath());
        return true;
      });
    }
  }
  FlushOutput();
  Trace("Leaving PopulateList", result);
  return result;
}
