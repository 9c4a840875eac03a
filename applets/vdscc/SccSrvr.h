// The abstract server behind one SccInitialize: every SCC call of the IDE becomes one of its
// operations, in this slot order.
#pragma once

#include <afxwin.h>

#include "scc.h"

class CSccSrvr {
 public:
  CSccSrvr() : m_ModuleState(nullptr), m_MadeModuleState(0) {}
  virtual ~CSccSrvr() {}

  virtual SCCRTN Initialize(HWND hWnd, LPCSTR callerName, LPSTR sccName, LPLONG caps, LPSTR auxPathLabel,
                            LPLONG checkoutCommentLen, LPLONG commentLen) = 0;
  virtual SCCRTN Uninitialize() = 0;
  virtual SCCRTN OpenProject(HWND hWnd, LPSTR user, LPSTR projName, LPCSTR localProjPath, LPSTR auxProjPath,
                             LPCSTR comment, LPTEXTOUTPROC textOutProc, LONG flags) = 0;
  virtual SCCRTN CloseProject() = 0;
  virtual SCCRTN Checkout(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LPCSTR comment, LONG options,
                          LPVOID optionsIn) = 0;
  virtual SCCRTN Uncheckout(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LONG options, LPVOID optionsIn) = 0;
  virtual SCCRTN Checkin(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LPCSTR comment, LONG options,
                         LPVOID optionsIn) = 0;
  virtual SCCRTN AddFilesToSourceControl(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LPCSTR comment,
                                         LONG* perFileOptions, LPVOID optionsIn) = 0;
  virtual SCCRTN Remove(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LPCSTR comment, LONG options,
                        LPVOID optionsIn) = 0;
  virtual SCCRTN Get(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LONG options, LPVOID optionsIn) = 0;
  virtual SCCRTN Diff(HWND hWnd, LPCSTR fileName, LONG options, LPVOID optionsIn) = 0;
  virtual SCCRTN History(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LONG options, LPVOID optionsIn) = 0;
  virtual SCCRTN QueryInfo(LONG nFiles, LPCSTR* fileNames, LPLONG status) = 0;
  virtual SCCRTN QueryInfoEx(LONG nFiles, LPCSTR* fileNames, LPLONG status, QUERYCHANGESFUNC callback,
                             LPVOID callerData) = 0;
  virtual SCCRTN GetEvents(LPSTR fileName, LPLONG status, LPLONG eventsRemaining) = 0;
  virtual SCCRTN RunScc(HWND hWnd, LONG nFiles, LPCSTR* fileNames) = 0;
  virtual SCCRTN GetProjPath(HWND hWnd, LPSTR user, LPSTR projName, LPSTR localPath, LPSTR auxProjPath,
                             BOOL allowChangePath, LPBOOL isNew) = 0;
  virtual SCCRTN GetCommandOptions(HWND hWnd, enum SCCCOMMAND command, LPVOID* optionsOut) = 0;
  virtual SCCRTN Rename(HWND hWnd, LPCSTR fileName, LPCSTR newName) = 0;
  virtual SCCRTN AddFromScc(HWND hWnd, LPLONG nFiles, LPCSTR** fileNames) = 0;
  virtual SCCRTN Properties(HWND hWnd, LPCSTR fileName) = 0;
  virtual SCCRTN PopulateList(enum SCCCOMMAND command, LONG nFiles, LPCSTR* fileNames, POPLISTFUNC populate,
                              LPVOID callerData, LPLONG status, LONG options) = 0;
  virtual SCCRTN SetOption(LONG option, LONG value) = 0;
  virtual SCCRTN ExecCmd(LPCSTR directory, LPCSTR commandLine) = 0;

  // The module-state switch the server holds while one of its calls runs (null when none), and
  // whether the call that entered last made it.
  AFX_MAINTAIN_STATE2* m_ModuleState;
  int m_MadeModuleState;
};
