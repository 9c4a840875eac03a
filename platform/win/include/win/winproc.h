// Processes and the shell's program start.
//
// A child is a real host process started without a shell: its command line is split into argv by
// the Windows C runtime's rules. Every start is written to the call journal (win::record_call) as
// "CreateProcess show=<n> <command line>", n being the window state asked for (SW_SHOWDEFAULT
// when the start-up record names none). A child killed by a signal exits with 128 + the signal,
// or with the code given to TerminateProcess.
#pragma once

#include "win/wintypes.h"
#include "win/winfile.h"

// Window states (also the show argument of ShellExecuteA).
#ifndef SW_HIDE
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#endif

#define STARTF_USESHOWWINDOW 0x00000001u

#define DETACHED_PROCESS 0x00000008u
#define NORMAL_PRIORITY_CLASS 0x00000020u
#define CREATE_NO_WINDOW 0x08000000u

// ShellExecuteA's failures (its result is above 32 on success).
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31

struct STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
typedef STARTUPINFOA* LPSTARTUPINFOA;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

extern "C" {
// The program is applicationName when given, else the command line's first argument. A name
// with a backslash, slash or drive is a Windows path; any other is looked up in the host's PATH.
// Each is tried as given, without a trailing ".exe", then with ".exe" appended. environment is
// a block of "NAME=value" entries, each ending in a NUL, with an empty entry at the end; the
// machine-root variable is added to it when missing, as every process of a machine shares it.
// Either way the child gets the variables of win::child_environment (the user for its prompts).
// Handles are not host descriptors, so inheritHandles changes nothing; the creation flags other
// than the start's own are accepted and have no effect here.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Kills the program at once; its exit code becomes exitCode.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
DWORD GetCurrentProcessId(void);
DWORD GetProcessId(HANDLE process);

// Only the "open" operation (or none) exists. A file that is a host executable (whatever its
// name) is started with the parameters and the directory as working folder and not waited for;
// any other existing file is a document and is only journaled as "ShellExecute open <path>",
// since no file associations exist here.
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT showCommand);
}
