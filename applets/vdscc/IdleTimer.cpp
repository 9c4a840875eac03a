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
      m_Waits(0) {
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

DWORD CIdleTimer::ThreadLoop() {
  DWORD wait = static_cast<DWORD>(m_Interval);
  for (;;) {
    ++m_Waits;
    WaitForSingleObject(m_WakeEvent, wait);
    CProcessLock lock;
    if (m_StopRequested) {
      m_Running = false;
      return 0;
    }
    int32_t left = m_Interval;
    if (m_Uses <= 0) left = static_cast<int32_t>(m_Deadline - GetTickCount());
    if (left > 0) {
      wait = static_cast<DWORD>(left);
      continue;
    }
    if (m_Callback) m_Callback();
    m_Running = false;
    return 0;
  }
}

void CIdleTimer::Stop() {
  HANDLE thread = nullptr;
  DWORD threadId = 0;
  {
    CProcessLock lock;
    if (!m_Enabled) return;
    // Disabled at once, so that a use ending meanwhile cannot start a new thread or close the
    // handle waited on below.
    m_Enabled = false;
    if (m_Thread) {
      m_StopRequested = true;
      thread = m_Thread;
      threadId = m_ThreadId;
    }
  }
  if (thread) {
    SetEvent(m_WakeEvent);
    if (threadId != GetCurrentThreadId()) {
      CProcessLockRelease unlocked;
      for (;;) {
        if (WaitForSingleObject(thread, kStopWaitStep) != WAIT_TIMEOUT) break;
        CProcessLock lock;
        if (!m_Running) break;
      }
    }
  }
  CProcessLock lock;
  if (m_WakeEvent) CloseHandle(m_WakeEvent);
  m_WakeEvent = nullptr;
  if (m_Thread) CloseHandle(m_Thread);
  m_Thread = nullptr;
  m_ThreadId = 0;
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
