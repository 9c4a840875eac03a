// Scopes of the product's process-wide re-entrant lock, and of a scratch area of the product's
// libraries.
#pragma once

#include <ks/stg.h>
#include <nt/nt.h>

// Holds the lock for the scope.
class CProcessLock {
 public:
  CProcessLock() { nt_enter_critical_section(); }
  ~CProcessLock() { nt_leave_critical_section(); }
  CProcessLock(const CProcessLock&) = delete;
  CProcessLock& operator=(const CProcessLock&) = delete;
};

// Gives up every hold the calling thread has on the lock and takes them back at the end of the
// scope, for waits on a thread that needs the lock.
class CProcessLockRelease {
 public:
  CProcessLockRelease() : m_Depth(nt_critical_section_depth()) {
    for (int i = 0; i < m_Depth; ++i) nt_leave_critical_section();
  }
  ~CProcessLockRelease() {
    for (int i = 0; i < m_Depth; ++i) nt_enter_critical_section();
  }
  CProcessLockRelease(const CProcessLockRelease&) = delete;
  CProcessLockRelease& operator=(const CProcessLockRelease&) = delete;

 private:
  int m_Depth;
};

// A 2048-byte scratch area for one in-process command or listing; Get() is null when none could
// be made.
class CScratchArea {
 public:
  CScratchArea() : m_Area(stg_create_area(2048)) {}
  ~CScratchArea() { stg_delete_area(&m_Area); }
  CScratchArea(const CScratchArea&) = delete;
  CScratchArea& operator=(const CScratchArea&) = delete;
  stg_area* Get() const { return m_Area; }

 private:
  stg_area* m_Area;
};
