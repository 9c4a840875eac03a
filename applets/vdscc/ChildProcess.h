// A product tool started as a child process: the quick diff waits for its tool, every other tool
// runs on alone.
#pragma once

#include <afx.h>
#include <windows.h>

class CChildProcess {
 public:
  // The started program, or null when it cannot be started.
  static CChildProcess* Start(const char* commandLine, BOOL shown);
  // Waits without a time limit and deletes the record: the program's exit code, or kUnknownExit
  // when the wait failed.
  DWORD Wait();
  // Forgets the program and deletes the record; the program goes on alone.
  void Detach();

  static const DWORD kUnknownExit = 0xFFFFFFFFu;
  PROCESS_INFORMATION m_Info;

 private:
  CChildProcess() : m_Info() {}
  ~CChildProcess() = default;
};

// The text in double quotes, by the rules the started program splits its command line with.
// False for a text that cannot be quoted safely (a double quote or a control character).
bool QuoteString(const char* text, CString& quoted);
