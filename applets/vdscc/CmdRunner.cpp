#include "CmdRunner.h"

#include <cstdarg>
#include <new>
#include <string>
#include <vector>

#include "IdleTimer.h"
#include "ProcessLock.h"
#include "cmdsyn/cmdsyn.h"
#include "ks/clp.h"
#include "ks/ks.h"
#include "ks/stg.h"
#include "nt/nt.h"
#include "vob/vob.h"

CCmdRunner* g_CmdRunner = nullptr;

namespace {

class CSplitter {
 public:
  explicit CSplitter(const char* line) : m_Handle(clp_create_hdl_using_string(line, "", 0)) {}
  ~CSplitter() { clp_destroy_hdl(&m_Handle); }
  CSplitter(const CSplitter&) = delete;
  CSplitter& operator=(const CSplitter&) = delete;
  clp_hdl* Get() const { return m_Handle; }

 private:
  clp_hdl* m_Handle;
};

// The process's current directory, or false when it cannot be read.
bool CurrentDirectory(std::string& directory) {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return false;
    if (length < buffer.size()) {
      directory.assign(buffer.data(), length);
      return true;
    }
    // Too long for the buffer: the result is the size it needs.
    buffer.resize(length + 1);
  }
}

// Makes the directory current for the scope and the one before it current again afterwards.
class CDirectorySwitch {
 public:
  explicit CDirectorySwitch(const char* directory) : m_Switched(false) {
    if (!CurrentDirectory(m_Previous)) return;
    m_Switched = SetCurrentDirectoryA(directory) != FALSE;
  }
  ~CDirectorySwitch() {
    if (m_Switched) SetCurrentDirectoryA(m_Previous.c_str());
  }
  CDirectorySwitch(const CDirectorySwitch&) = delete;
  CDirectorySwitch& operator=(const CDirectorySwitch&) = delete;
  bool Switched() const { return m_Switched; }

 private:
  std::string m_Previous;
  bool m_Switched;
};

CString TooManyArguments(int count) {
  CString text;
  text.Format("Error: The command has %d arguments; at most %d can be run. Nothing was run.\n", count,
              CCmdRunner::kMaxArgs);
  return text;
}

}  // namespace

CCmdRunner::CCmdRunner()
    : m_OutputCallback(nullptr),
      m_OutputUserValue(0),
      m_OutputLines(10),
      m_OutputLineOut(false),
      m_ErrorCallback(nullptr),
      m_ErrorUserValue(0),
      m_ErrorLines(10),
      m_ErrorLineOut(false),
      m_CaptureErrors(true),
      m_Redirection(nullptr) {
  ks_system_init();
  imsg_set_app_name("Vandrel");
  m_Redirection = imsg_redirect_output(&CCmdRunner::CaptureOutput, this, &CCmdRunner::CaptureError, this);
  ks_set_force_gui(1);
}

CCmdRunner::~CCmdRunner() {
  // Waits for captures in flight on other threads; they need only the queue mutex.
  if (m_Redirection) imsg_withdraw_redirect(m_Redirection);
}

void CCmdRunner::CaptureOutput(void* runner, const char* text) {
  if (!runner || !text) return;
  CCmdRunner* self = static_cast<CCmdRunner*>(runner);
  try {
    std::lock_guard<std::mutex> guard(self->m_QueueMutex);
    self->m_OutputLines.AddTail(CString(text));
  } catch (...) {
    // Out of memory: the text is lost, the queue stays as it was.
  }
}

void CCmdRunner::CaptureError(void* runner, const char* text) {
  if (!runner || !text) return;
  CCmdRunner* self = static_cast<CCmdRunner*>(runner);
  try {
    std::lock_guard<std::mutex> guard(self->m_QueueMutex);
    if (self->m_CaptureErrors) self->m_ErrorLines.AddTail(CString(text));
  } catch (...) {
  }
}

void CCmdRunner::QueueError(const CString& text) {
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  m_ErrorLines.AddTail(text);
}

void CCmdRunner::SuspendErrorCapture() {
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  m_CaptureErrors = false;
}

void CCmdRunner::ResumeErrorCapture() {
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  m_CaptureErrors = true;
}

const char* CCmdRunner::NextOutputLine() { return NextLine(m_OutputLines, m_OutputLineOut); }

const char* CCmdRunner::NextErrorLine() { return NextLine(m_ErrorLines, m_ErrorLineOut); }

// Captures only ever add at the tail, so the head entry handed out stays put until the next
// request.
const char* CCmdRunner::NextLine(CStringList& lines, bool& lineOut) {
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  if (lineOut && !lines.IsEmpty()) lines.RemoveHead();
  lineOut = false;
  if (lines.IsEmpty()) return nullptr;
  CString& line = lines.GetHead();
  int feed;
  while ((feed = line.Find('\n')) < 0) {
    POSITION next = lines.GetHeadPosition();
    lines.GetNext(next);
    if (!next) {
      lineOut = true;
      return line;
    }
    line += lines.GetAt(next);
    lines.RemoveAt(next);
  }
  if (feed + 1 < line.GetLength()) lines.InsertAfter(lines.GetHeadPosition(), line.Mid(feed + 1));
  line.Delete(feed, line.GetLength() - feed);
  lineOut = true;
  return line;
}

// Each callback gets a copy of its line: an IDE may call the provider again from the callback,
// and that call's own delivery changes the queue under the line.
void CCmdRunner::Flush() {
  while (const char* line = NextOutputLine()) {
    if (LPCMDLINEPROC callback = m_OutputCallback) callback(CString(line), m_OutputUserValue);
  }
  while (const char* line = NextErrorLine()) {
    if (LPCMDLINEPROC callback = m_ErrorCallback) callback(CString(line), m_ErrorUserValue);
  }
  Reset();
}

namespace {

// The line handed out last was delivered already; the rest moves.
void MoveQueue(CStringList& from, bool& lineOut, CStringList& to) {
  if (lineOut && !from.IsEmpty()) from.RemoveHead();
  lineOut = false;
  while (!from.IsEmpty()) to.AddTail(from.RemoveHead());
}

void PutInFront(CStringList& saved, CStringList& queue, bool lineOut) {
  while (!saved.IsEmpty()) {
    CString line = saved.RemoveTail();
    if (lineOut && !queue.IsEmpty())
      queue.InsertAfter(queue.GetHeadPosition(), line);
    else
      queue.AddHead(line);
  }
}

}  // namespace

void CCmdRunner::SetAside(CCmdRunnerPending& pending) {
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  MoveQueue(m_OutputLines, m_OutputLineOut, pending.m_Output);
  MoveQueue(m_ErrorLines, m_ErrorLineOut, pending.m_Errors);
}

void CCmdRunner::PutBack(CCmdRunnerPending& pending) {
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  PutInFront(pending.m_Output, m_OutputLines, m_OutputLineOut);
  PutInFront(pending.m_Errors, m_ErrorLines, m_ErrorLineOut);
}

void CCmdRunner::Reset() {
  std::lock_guard<std::mutex> guard(m_QueueMutex);
  m_OutputLines.RemoveAll();
  m_ErrorLines.RemoveAll();
  m_OutputLineOut = false;
  m_ErrorLineOut = false;
}

int CCmdRunner::Exec(const char* directory, int argc, char** argv) {
  CScratchArea area;
  if (!area.Get()) return 0;
  if (directory) {
    CDirectorySwitch current(directory);
    if (!current.Switched()) return 0;
    return cmdsyn_execv(argc, argv, area.Get()) == CMDSYN_OK ? 1 : 0;
  }
  return cmdsyn_execv(argc, argv, area.Get()) == CMDSYN_OK ? 1 : 0;
}

int CCmdRunner::ExecVector(const char* directory, const char* const* args, int count) {
  if (count > kMaxArgs) {
    QueueError(TooManyArguments(count));
    return 0;
  }
  // Slot 0 is the program's, unused; a null follows the last argument.
  std::vector<std::string> words(1);
  words.reserve(count + 1);
  for (int i = 0; i < count; ++i) words.emplace_back(args[i]);
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return Exec(directory, static_cast<int>(words.size()), argv.data());
}

int CCmdRunner::ExecArgs(CCmdRunner* runner, const char* directory, const char* arg, ...) {
  if (!runner) return 0;
  std::vector<const char*> args;
  va_list list;
  va_start(list, arg);
  for (const char* next = arg; next; next = va_arg(list, const char*)) {
    if (*next) args.push_back(next);
  }
  va_end(list);
  return runner->ExecVector(directory, args.data(), static_cast<int>(args.size()));
}

int StartEngineSession() {
  CProcessLock lock;
  g_IdleTimer.Enable();
  CIdleTimerUse use(&g_IdleTimer);
  if (!g_CmdRunner) g_CmdRunner = new (std::nothrow) CCmdRunner;
  return 1;
}

// The process lock may be held here (the last uninitialise holds it): the runner's destructor
// withdraws its capture procedures, which take only the runner's own mutex.
void EndEngineSession() {
  CIdleTimerUse use(&g_IdleTimer);
  CProcessLock lock;
  CCmdRunner* runner = g_CmdRunner;
  g_CmdRunner = nullptr;
  delete runner;
  vob_ob_close_all();
}

namespace {
// Sets one of the running session's callbacks; 0 when no session runs.
int SetCallback(LPCMDLINEPROC CCmdRunner::*callbackField, int CCmdRunner::*userValueField, LPCMDLINEPROC callback,
                int userValue) {
  CProcessLock lock;
  if (!g_CmdRunner) return 0;
  CIdleTimerUse use(&g_IdleTimer);
  g_CmdRunner->*callbackField = callback;
  g_CmdRunner->*userValueField = userValue;
  return 1;
}
}  // namespace

int SetOutputCallback(LPCMDLINEPROC callback, int userValue) {
  return SetCallback(&CCmdRunner::m_OutputCallback, &CCmdRunner::m_OutputUserValue, callback, userValue);
}

int SetErrorCallback(LPCMDLINEPROC callback, int userValue) {
  return SetCallback(&CCmdRunner::m_ErrorCallback, &CCmdRunner::m_ErrorUserValue, callback, userValue);
}

void FlushEngineOutput() {
  CProcessLock lock;
  if (g_CmdRunner) g_CmdRunner->Flush();
}

void DiscardEngineOutput() {
  CProcessLock lock;
  if (g_CmdRunner) g_CmdRunner->Reset();
}

void SetAsideEngineOutput(CCmdRunnerPending& pending) {
  CProcessLock lock;
  if (g_CmdRunner) g_CmdRunner->SetAside(pending);
}

// Without a session the lines have nowhere to go.
void PutBackEngineOutput(CCmdRunnerPending& pending) {
  CProcessLock lock;
  if (g_CmdRunner) g_CmdRunner->PutBack(pending);
  pending.m_Output.RemoveAll();
  pending.m_Errors.RemoveAll();
}

int ExecCommandLine(const char* directory, const char* line) {
  CProcessLock lock;
  if (!g_CmdRunner) return 0;
  CSplitter splitter(line);
  if (!splitter.Get()) return 0;
  std::vector<const char*> args;
  char* arg = nullptr;
  while (clp_get_next_arg(splitter.Get(), &arg) == 0 && arg) args.push_back(arg);
  return g_CmdRunner->ExecVector(directory, args.data(), static_cast<int>(args.size()));
}
