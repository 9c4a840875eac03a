// SccDiff, SccHistory, SccRunScc and SccProperties: the product's own tools shown as child
// processes.
#include "ChildProcess.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "VDSccSrvr.h"
#include "win/machine.h"

namespace {

const char kQuickDiff[] = "vandtool diff -options -status_only -predecessor ";
const char kGraphicalDiff[] = "vandtool diff -graphical -predecessor ";
const char kHistory[] = "vandhistory";
const char kExplorer[] = "vandexplorer";
const char kDescribe[] = "vanddescribe ";

// Exit codes of the status-only comparison.
const DWORD kIdentical = 0;
const DWORD kDifferent = 1;

}  // namespace

CChildProcess* CChildProcess::Start(const char* commandLine, BOOL shown) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  if (!shown) {
    startup.dwFlags |= STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
  }
  CString line(commandLine);
  CChildProcess* child = new (std::nothrow) CChildProcess;
  if (!child) return nullptr;
  if (!CreateProcessA(nullptr, line.GetBuffer(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                      &startup, &child->m_Info)) {
    delete child;
    return nullptr;
  }
  CloseHandle(child->m_Info.hThread);
  child->m_Info.hThread = nullptr;
  return child;
}

DWORD CChildProcess::Wait() {
  DWORD code = kUnknownExit;
  if (WaitForSingleObject(m_Info.hProcess, INFINITE) == WAIT_OBJECT_0 && !GetExitCodeProcess(m_Info.hProcess, &code))
    code = kUnknownExit;
  CloseHandle(m_Info.hProcess);
  delete this;
  return code;
}

void CChildProcess::Detach() {
  CloseHandle(m_Info.hProcess);
  delete this;
}

bool QuoteString(const char* text, CString& quoted) {
  const std::optional<std::string> q = win::quote_path(text ? text : "");
  if (!q) return false;
  quoted = q->c_str();
  return true;
}

namespace {

// The started tool, or null (the failure told to the IDE).
CChildProcess* StartTool(CVDSccSrvr& srvr, const CString& commandLine, BOOL shown) {
  CChildProcess* child = CChildProcess::Start(commandLine, shown);
  if (!child) srvr.SendTextOut("Could not start the tool: " + commandLine, SCC_MSG_ERROR);
  return child;
}

// Starts the tool and lets it run on; false when it cannot start.
bool StartDetached(CVDSccSrvr& srvr, const CString& commandLine, BOOL shown = TRUE) {
  CChildProcess* child = StartTool(srvr, commandLine, shown);
  if (child) child->Detach();
  return child != nullptr;
}

// The command line with the quoted path appended; false (told to the IDE) when the path cannot
// be passed safely.
bool AppendPath(CVDSccSrvr& srvr, CString& commandLine, const char* path) {
  CString quoted;
  if (!QuoteString(path, quoted)) {
    srvr.SendTextOut(CString("This path cannot be passed to a tool: ") + (path ? path : ""), SCC_MSG_ERROR);
    return false;
  }
  commandLine += quoted;
  return true;
}

void SendHijacked(CVDSccSrvr& srvr) {
  CString text;
  text.LoadString(IDS_HIJACKED_NOT_SUPPORTED);
  srvr.SendTextOut(text, SCC_MSG_ERROR);
}

}  // namespace

SCCRTN CVDSccSrvr::Diff(HWND, LPCSTR fileName, LONG options, LPVOID) {
  CSccOpFrame frame(this);
  Trace("Entering Diff", 0);
  CVDFnode node(fileName ? fileName : "");
  SCCRTN result = SCC_OK;
  if (!IsProjectOpen()) {
    result = SCC_E_PROJNOTOPEN;
  } else if (options & SCC_DIFF_QUICK_DIFF) {
    if (node.IsCheckedOut()) {
      CString commandLine(kQuickDiff);
      CChildProcess* child = nullptr;
      if (!AppendPath(*this, commandLine, node.GetFullPath()) || !(child = StartTool(*this, commandLine, FALSE))) {
        result = SCC_E_NONSPECIFICERROR;
      } else {
        const DWORD code = child->Wait();
        if (code == kDifferent) {
          result = SCC_I_FILEDIFFERS;
        } else if (code != kIdentical) {
          // A comparison that did not run says nothing about the file.
          char text[64];
          std::snprintf(text, sizeof text, " failed (exit code %lu)", static_cast<unsigned long>(code));
          SendTextOut("The comparison " + commandLine + text, SCC_MSG_ERROR);
          result = SCC_E_NONSPECIFICERROR;
        }
      }
    }
  } else if (node.IsHijacked()) {
    SendHijacked(*this);
  } else {
    CString commandLine(kGraphicalDiff);
    if (!AppendPath(*this, commandLine, node.GetFullPath()) || !StartDetached(*this, commandLine, FALSE))
      result = SCC_E_NONSPECIFICERROR;
  }
  FlushOutput();
  Trace("Leaving Diff", result);
  return result;
}

SCCRTN CVDSccSrvr::History(HWND, LONG nFiles, LPCSTR* fileNames, LONG, LPVOID) {
  CSccOpFrame frame(this);
  Trace("Entering History", 0);
  if (!fileNames) nFiles = 0;
  SCCRTN result = SCC_OK;
  if (!IsProjectOpen()) {
    result = SCC_E_PROJNOTOPEN;
  } else {
    CString commandLine(kHistory);
    int appended = 0;
    for (LONG i = 0; i < nFiles; ++i) {
      if (!fileNames[i]) continue;
      CVDFnode node(fileNames[i]);
      if (node.IsHijacked()) {
        SendHijacked(*this);
        continue;
      }
      CString next(commandLine);
      next += " ";
      if (!AppendPath(*this, next, node.GetFullPath())) {
        result = SCC_E_NONSPECIFICERROR;
        continue;
      }
      commandLine = next;
      ++appended;
    }
    if (appended && !StartDetached(*this, commandLine)) result = SCC_E_NONSPECIFICERROR;
  }
  FlushOutput();
  Trace("Leaving History", result);
  return result;
}

SCCRTN CVDSccSrvr::RunScc(HWND, LONG, LPCSTR*) {
  CSccOpFrame frame(this);
  Trace("Entering RunScc", 0);
  CVDSccSrvr* open = FindOpenServer();
  CString commandLine(kExplorer);
  SCCRTN result = SCC_OK;
  if (open->IsProjectOpen()) {
    commandLine += " ";
    if (!AppendPath(*this, commandLine, open->m_ProjNode.GetFullPath())) result = SCC_E_NONSPECIFICERROR;
  }
  if (result == SCC_OK && !StartDetached(*this, commandLine)) result = SCC_E_NONSPECIFICERROR;
  Trace("Leaving RunScc", result);
  return result;
}

SCCRTN CVDSccSrvr::Properties(HWND, LPCSTR fileName) {
  CSccOpFrame frame(this);
  Trace("Entering Properties", 0);
  SCCRTN result = SCC_OK;
  if (!IsProjectOpen()) {
    result = SCC_E_PROJNOTOPEN;
  } else {
    CVDFnode node(fileName ? fileName : "");
    if (node.IsHijacked()) {
      SendHijacked(*this);
    } else if (node.IsInView()) {
      CString commandLine(kDescribe);
      if (!AppendPath(*this, commandLine, node.GetFullPath()) || !StartDetached(*this, commandLine))
        result = SCC_E_NONSPECIFICERROR;
    }
  }
  FlushOutput();
  Trace("Leaving Properties", result);
  return result;
}
