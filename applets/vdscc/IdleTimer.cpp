#include "IdleTimer.h"
#include "ProcessLock.h"

#include <cstdint>

#include "nt/nt.h"
#include "vob/vob.h"

namespace {

const DWORD kStopWaitStep = 5000;

// Runs on the timer thread, which already holds the lock.
void CloseIdleRepositories() { vob_ob_close_all(); }

}  // namespace

CIdleTimer g_IdleTimer(&CloseIdleRepositories, 360000);

CIdleTimer::CIdleTimer(Callback callback, int interval)
    : m_Enabled(false),
      m_Interval(interval),
      m_Deadline(0),
      m_Thread(nullptr),
      m_ThreadId(0),
      m_Running(false),
      m_Uses(0),
      m_StopRequested(false),
      m_WakeEvent(nullptr),
      m_Callback(callback),
      m_Waits(0),
      m_LiveThreads(0) {
  // Taken once so that the lock is built before this timer and so outlives it at exit.
  nt_enter_critical_section();
  nt_leave_critical_section();
  m_WakeEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_Enabled = m_WakeEvent != nullptr;
}

CIdleTimer::~CIdleTimer() {
  Stop();
  if (m_WakeEvent) CloseHandle(m_WakeEvent);
}

bool CIdleTimer::IsEnabled() const {
  CProcessLock lock;
  return m_Enabled;
}

bool CIdleTimer::IsRunning() const {
  CProcessLock lock;
  return m_Running;
}

int CIdleTimer::Uses() const {
  CProcessLock lock;
  return m_Uses;
}

// Uses are counted also while the timer is disabled, so that a use that spans a stop and a new
// start does not leave the count off by one for the rest of the process.
void CIdleTimer::BeginUse() {
  CProcessLock lock;
  ++m_Uses;
}

void CIdleTimer::EndUse() {
  CProcessLock lock;
  if (m_Enabled) {
    m_Deadline = GetTickCount() + static_cast<DWORD>(m_Interval);
    if (!m_Running) {
      if (m_Thread) {
        CloseHandle(m_Thread);
        m_Thread = nullptr;
        m_ThreadId = 0;
      }
      DWORD id = 0;
      m_Thread = CreateThread(nullptr, 0, &CIdleTimer::ThreadProc, this, 0, &id);
      if (m_Thread) {
        m_ThreadId = id;
        m_Running = true;
      }
    }
  }
  if (m_Uses > 0) --m_Uses;
}

DWORD WINAPI CIdleTimer::ThreadProc(LPVOID timer) { return static_cast<CIdleTimer*>(timer)->ThreadLoop(); }

// The thread is the timer's only while it is the one the timer names: a stop takes it out (and
// its event with it), and a thread started after a new Enable is another one.
DWORD CIdleTimer::ThreadLoop() {
  ++m_LiveThreads;
  const DWORD self = GetCurrentThreadId();
  HANDLE wake;
  {
    CProcessLock lock;
    wake = m_WakeEvent;
    if (!wake || m_ThreadId != self) {
      if (m_ThreadId == self) m_Running = false;
      --m_LiveThreads;
      return 0;
    }
  }
  DWORD wait = static_cast<DWORD>(m_Interval);
  for (;;) {
    ++m_Waits;
    WaitForSingleObject(wake, wait);
    CProcessLock lock;
    if (m_StopRequested || m_ThreadId != self) {
      if (m_ThreadId == self) m_Running = false;
      --m_LiveThreads;
      return 0;
    }
    int32_t left = m_Interval;
    if (m_Uses <= 0) left = static_cast<int32_t>(m_Deadline - GetTickCount());
    if (left > 0) {
      wait = static_cast<DWORD>(left);
      continue;
    }
    if (m_Callback) m_Callback();
    // The callback may have stopped the timer, which took this thread out.
    if (m_ThreadId == self) m_Running = false;
    --m_LiveThreads;
    return 0;
  }
}

// The thread and the event leave the timer under the lock and are this stop's alone: an Enable
// and a new thread that come while it waits get their own, which it never touches.
void CIdleTimer::Stop() {
  HANDLE thread = nullptr;
  HANDLE wake = nullptr;
  DWORD threadId = 0;
  {
    CProcessLock lock;
    if (!m_Enabled) return;
    m_Enabled = false;
    wake = m_WakeEvent;
    m_WakeEvent = nullptr;
    if (m_Thread) {
      m_StopRequested = true;
      thread = m_Thread;
      threadId = m_ThreadId;
      m_Thread = nullptr;
      m_ThreadId = 0;
      m_Running = false;
      if (wake) SetEvent(wake);
    }
  }
  if (thread && threadId != GetCurrentThreadId()) {
    CProcessLockRelease unlocked;
    while (WaitForSingleObject(thread, kStopWaitStep) == WAIT_TIMEOUT) {
    }
  }
  if (wake) CloseHandle(wake);
  if (thread) CloseHandle(thread);
}

void CIdleTimer::Enable() {
  CProcessLock lock;
  if (m_Enabled) return;
  if (!m_WakeEvent) m_WakeEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!m_WakeEvent) return;
  m_StopRequested = false;
  m_Enabled = true;
}

CIdleTimerUse::CIdleTimerUse(CIdleTimer* timer) : m_Timer(timer) {
  if (m_Timer) m_Timer->BeginUse();
}

CIdleTimerUse::~CIdleTimerUse() {
  if (m_Timer) m_Timer->EndUse();
}
