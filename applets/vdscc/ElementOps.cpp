// The operations that change what is under version control: add, check-out, undo check-out and
// check-in through the product's common-dialog library, remove name, move and update through the
// command runner. Each holds the process lock for its length, as the node queries do: called
// outside a provider operation, it would otherwise use the runner while the last Uninitialize on
// another thread deletes it.
#include <new>

#include "CmdRunner.h"
#include "FileNode.h"
#include "IdleTimer.h"
#include "ProcessLock.h"
#include "vdcmndlg/fileoplist.h"
#include "win/machine.h"

namespace {

// The library shows its own errors; they must not reach the IDE a second time. Capture comes
// back on every way out, an exception included.
class CErrorCaptureOff {
 public:
  CErrorCaptureOff() : m_Runner(g_CmdRunner) {
    if (m_Runner) m_Runner->SuspendErrorCapture();
  }
  ~CErrorCaptureOff() {
    if (m_Runner) m_Runner->ResumeErrorCapture();
  }
  CErrorCaptureOff(const CErrorCaptureOff&) = delete;
  CErrorCaptureOff& operator=(const CErrorCaptureOff&) = delete;

 private:
  CCmdRunner* m_Runner;
};

CString Comment(const char* comment) { return comment ? CrLfToLf(comment) : CString(); }

void SetCheckoutFields(CFileOperationList& list, unsigned word) {
  list.m_CoReserved = (word & 0x0002) ? 1 : 0;
  list.m_CoUnreservedIfReserved = (word & 0x0004) ? 1 : 0;
  list.m_CoNonmastered = (word & 0x4000) ? 1 : 0;
  list.m_CoPreserveTime = (word & 0x1000) ? 1 : 0;
}

void SetUncheckoutFields(CFileOperationList& list, unsigned word) {
  list.m_UncoKeepCopy = (word & 0x0800) ? 1 : 0;
  list.m_UncoOptionsFlag = (word & 0x2000) ? 1 : 0;
}

// The comment text a check-in passes: a query per file or no comment leaves it empty.
CString CheckinComment(const char* comment, unsigned word) {
  if (!comment || !*comment || (word & 0x0200)) return CString();
  return CrLfToLf(comment);
}

void SetCheckinFields(CFileOperationList& list, const char* comment, unsigned word) {
  list.m_CiIdentical = (word & 0x0008) ? 1 : 0;
  list.m_CiNoComment = (!comment || !*comment || (word & 0x0200)) ? 1 : 0;
  list.m_CiQueryComment = (word & 0x0200) ? 1 : 0;
  list.m_CiPreserveTime = (word & 0x1000) ? 1 : 0;
}

// The check-out that keeps a checked-in file checked out.
unsigned RecheckoutWord(unsigned checkinWord) { return (checkinWord & 0x1000) ? 0x1006u : 0x0006u; }

// Adds every node of the list to the batch; the nodes forget their status first, whatever the
// operation does to them.
void AddNodes(CFileOperationList& files, CVDFnodeList& nodes) {
  // The statuses are taken in one look at the disk: nothing is changed before the operation.
  win::CallScope look;
  for (POSITION pos = nodes.GetHeadPosition(); pos;) {
    CVDFnode& node = nodes.GetNext(pos);
    const char* path = node.GetFullPath();
    if (path) files.AddFile(path, 0);
    node.Invalidate();
  }
}

// A one-file result: done only when the library says so and the file's own status word agrees.
int OneFileResult(CVDFnode& node, CFileOperationList& files, int result) {
  const COperationObj* obj = files.GetAt(0);
  if (!result || !obj || obj->m_Status != VDOP_DONE) return 0;
  node.Invalidate();
  return 1;
}

// One node's operation through a list of its own; `run` sets up the list and starts it for the path.
template <typename Run>
int OneFileOperation(CVDFnode& node, Run run) {
  const char* path = node.GetFullPath();
  if (!path) return 0;
  const CString fullPath(path);
  CFileOperationList files;
  int result;
  {
    CErrorCaptureOff captureOff;
    result = run(files, fullPath);
  }
  return OneFileResult(node, files, result);
}

// Runs the library operation; a failure to run it at all (no memory, a throw inside) is a
// failed operation, never an exception out of the provider.
template <typename Run>
int Guarded(Run run) {
  try {
    return run();
  } catch (...) {
    return 0;
  }
}

}  // namespace

// ---- Node lists ----

int CVDFnodeList::AddToSourceControl(const char* comment, unsigned word, int interactive) {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  return Guarded([&] {
    const CString text = Comment(comment);
    CFileOperationList files;
    AddNodes(files, *this);
    CErrorCaptureOff captureOff;
    if (text.IsEmpty() && interactive) return files.AddToSrc(nullptr);
    files.SetATSComment(text);
    files.m_AtsKeepCheckedOut = (word & 0x0001) ? 1 : 0;
    files.m_AtsPreserveTime = (word & 0x1000) ? 1 : 0;
    return files.AddToSrcWithOptions(nullptr);
  });
}

int CVDFnodeList::Checkout(const char* comment, unsigned word) {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  if (IsEmpty()) return 1;
  return Guarded([&] {
    const CString text = Comment(comment);
    CFileOperationList files;
    AddNodes(files, *this);
    CErrorCaptureOff captureOff;
    files.SetCOComment(text);
    SetCheckoutFields(files, word);
    return files.CheckoutWithOptions(nullptr);
  });
}

int CVDFnodeList::Uncheckout(unsigned word) {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  return Guarded([&] {
    CFileOperationList files;
    AddNodes(files, *this);
    CErrorCaptureOff captureOff;
    SetUncheckoutFields(files, word);
    return files.UncheckoutWithOptions(nullptr);
  });
}

int CVDFnodeList::Checkin(const char* comment, unsigned word) {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  const int result = Guarded([&] {
    const CString text = CheckinComment(comment, word);
    CFileOperationList files;
    AddNodes(files, *this);
    CErrorCaptureOff captureOff;
    files.SetCIComment(text);
    SetCheckinFields(files, comment, word);
    return files.CheckinWithOptions(nullptr);
  });
  if (result && (word & 0x0001)) return Checkout("", RecheckoutWord(word));
  return result;
}

// ---- One node ----

int CVDFnode::Checkout(const char* comment, unsigned word) {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  return Guarded([&] {
    const CString text = Comment(comment);
    return OneFileOperation(*this, [&](CFileOperationList& files, const CString& fullPath) {
      files.SetCOComment(text);
      SetCheckoutFields(files, word);
      return files.CheckoutWithOptions(fullPath, nullptr);
    });
  });
}

int CVDFnode::Uncheckout(unsigned word) {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  return Guarded([&] {
    return OneFileOperation(*this, [&](CFileOperationList& files, const CString& fullPath) {
      SetUncheckoutFields(files, word);
      return files.UncheckoutWithOptions(fullPath, nullptr);
    });
  });
}

int CVDFnode::Checkin(const char* comment, unsigned word) {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  const int result = Guarded([&] {
    const CString text = CheckinComment(comment, word);
    return OneFileOperation(*this, [&](CFileOperationList& files, const CString& fullPath) {
      files.SetCIComment(text);
      SetCheckinFields(files, comment, word);
      return files.CheckinWithOptions(fullPath, nullptr);
    });
  });
  if (result && (word & 0x0001)) return Checkout("", RecheckoutWord(word));
  return result;
}

int CVDFnode::RemoveName(const char* comment) {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  return Guarded([&] {
    const CString text = Comment(comment);
    const char* path = GetFullPath();
    if (!path) return 0;
    const CString fullPath(path);
    const int result = text.IsEmpty()
                           ? CCmdRunner::ExecArgs(g_CmdRunner, nullptr, "rmname", "-nc", (const char*)fullPath,
                                                  static_cast<const char*>(nullptr))
                           : CCmdRunner::ExecArgs(g_CmdRunner, nullptr, "rmname", "-c", (const char*)text,
                                                  (const char*)fullPath, static_cast<const char*>(nullptr));
    if (!result) return 0;
    Invalidate();
    return 1;
  });
}

int CVDFnode::Move(CVDFnode target) {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  const int result = Guarded([&] {
    const char* from = GetFullPath();
    const char* to = target.GetFullPath();
    if (!from || !to) return 0;
    const CString source(from);
    const CString destination(to);
    if (!CCmdRunner::ExecArgs(g_CmdRunner, nullptr, "mv", (const char*)source, (const char*)destination,
                              static_cast<const char*>(nullptr)))
      return 0;
    Invalidate();
    return 1;
  });
  target.Release();
  return result;
}

int CVDFnode::Update() {
  CProcessLock lock;
  return Guarded([&] {
    const char* path = GetFullPath();
    if (!path) return 0;
    const CString fullPath(path);
    if (!CCmdRunner::ExecArgs(g_CmdRunner, nullptr, "update", "-log", "NUL", (const char*)fullPath,
                              static_cast<const char*>(nullptr)))
      return 0;
    Invalidate();
    return 1;
  });
}
