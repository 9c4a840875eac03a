// The engine session: the product's libraries started once per process, everything they print
// captured line by line for the IDE, and subcommands of the command language run in process.
#pragma once

#include <afx.h>
#include <afxcoll.h>

#include <mutex>

#include "ks/imsg.h"

// Receives one captured line; the IDE's text-out callback has this shape, so it can be bound
// directly. The result is not looked at.
typedef LONG (*LPCMDLINEPROC)(LPCSTR line, LONG userValue);

// Queued lines set aside while a call nested in another runs, to be given back afterwards.
struct CCmdRunnerPending {
  CStringList m_Output;
  CStringList m_Errors;
};

class CCmdRunner {
 public:
  // At most this many arguments after the subcommand's slot 0.
  static const int kMaxArgs = 31;

  CCmdRunner();
  ~CCmdRunner();
  CCmdRunner(const CCmdRunner&) = delete;
  CCmdRunner& operator=(const CCmdRunner&) = delete;

  int Exec(const char* directory, int argc, char** argv);
  // The arguments end with a null pointer; empty ones are skipped.
  static int ExecArgs(CCmdRunner* runner, const char* directory, const char* arg, ...)
      __attribute__((sentinel));
  void Flush();
  void Reset();
  // The next complete line, valid until the next request on the same queue; null when empty.
  const char* NextOutputLine();
  const char* NextErrorLine();
  void SuspendErrorCapture();
  void ResumeErrorCapture();
  // Moves the lines not yet handed out into `pending`, and puts them back in front of what is
  // queued then.
  void SetAside(CCmdRunnerPending& pending);
  void PutBack(CCmdRunnerPending& pending);

  LPCMDLINEPROC m_OutputCallback;
  int m_OutputUserValue;
  CStringList m_OutputLines;
  bool m_OutputLineOut;
  LPCMDLINEPROC m_ErrorCallback;
  int m_ErrorUserValue;
  CStringList m_ErrorLines;
  bool m_ErrorLineOut;
  bool m_CaptureErrors;

 private:
  static void CaptureOutput(void* runner, const char* text);
  static void CaptureError(void* runner, const char* text);
  const char* NextLine(CStringList& lines, bool& lineOut);
  // Runs at most kMaxArgs arguments; more are refused with a message in the error queue.
  int ExecVector(const char* directory, const char* const* args, int count);
  void QueueError(const CString& text);
  friend int ExecCommandLine(const char* directory, const char* line);

  // Guards the queues and the capture switch. The capture procedures take only this, never
  // the process lock, so that withdrawing them cannot wait on a thread that waits for the lock.
  std::mutex m_QueueMutex;
  imsg_redirection_t* m_Redirection;
};

extern CCmdRunner* g_CmdRunner;

int StartEngineSession();
void EndEngineSession();
int SetOutputCallback(LPCMDLINEPROC callback, int userValue);
int SetErrorCallback(LPCMDLINEPROC callback, int userValue);
void FlushEngineOutput();
void DiscardEngineOutput();
void SetAsideEngineOutput(CCmdRunnerPending& pending);
void PutBackEngineOutput(CCmdRunnerPending& pending);
int ExecCommandLine(const char* directory, const char* line);
