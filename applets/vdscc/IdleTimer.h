// The idle-close timer: closes the repository handles the libraries keep open once the provider
// has been idle for a while, on the one thread of its own that the provider starts.
#pragma once

#include <windows.h>

#include <atomic>

class CIdleTimer {
 public:
  typedef void (*Callback)();
  CIdleTimer(Callback callback, int interval);
  ~CIdleTimer();
  CIdleTimer(const CIdleTimer&) = delete;
  CIdleTimer& operator=(const CIdleTimer&) = delete;

  void BeginUse();
  void EndUse();
  // Ends the thread and disables the timer. A caller that holds the process lock gives it up
  // while it waits for the thread and holds it again at the same depth afterwards.
  void Stop();
  // Makes a stopped timer work again (a new engine session gets idle closing too).
  void Enable();

  // For tests and the provider's own checks.
  bool IsEnabled() const;
  bool IsRunning() const;
  int Uses() const;
  // How many waits the timer threads have begun so far.
  int Waits() const { return m_Waits.load(); }
  // Timer threads that have not returned yet, also those a stop took out and has not seen end.
  int LiveThreads() const { return m_LiveThreads.load(); }

 private:
  static DWORD WINAPI ThreadProc(LPVOID timer);
  DWORD ThreadLoop();

  bool m_Enabled;
  int m_Interval;
  DWORD m_Deadline;
  HANDLE m_Thread;
  DWORD m_ThreadId;
  bool m_Running;
  int m_Uses;
  bool m_StopRequested;
  HANDLE m_WakeEvent;
  Callback m_Callback;
  std::atomic<int> m_Waits;
  std::atomic<int> m_LiveThreads;
};

// One use of the timer for the guard's scope.
class CIdleTimerUse {
 public:
  explicit CIdleTimerUse(CIdleTimer* timer);
  ~CIdleTimerUse();
  CIdleTimerUse(const CIdleTimerUse&) = delete;
  CIdleTimerUse& operator=(const CIdleTimerUse&) = delete;

 private:
  CIdleTimer* m_Timer;
};

extern CIdleTimer g_IdleTimer;
