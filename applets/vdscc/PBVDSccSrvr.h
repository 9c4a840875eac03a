// The server of the "PowerBuilder" caller.
#pragma once

#include <string>
#include <string_view>

#include "VDSccSrvr.h"

// The PowerBuilder context of a server, and the runs of the import tool.
class CPbSrvr {
 public:
  typedef long (*MessageCallback)(LPCSTR text, DWORD messageType);

  CPbSrvr();
  virtual ~CPbSrvr();

  // "pbimport.exe <version token> <args>" run to its end: its exit code, or -1 when there is none.
  virtual int RunPbImport(LPCSTR args);
  // True when the tool ran and exited with 0.
  BOOL ObjImport(LPCSTR objectPath, LPCSTR libraryPath);
  BOOL PblCreate(LPCSTR libraryPath);
  BOOL ObjDelete(LPCSTR objectPath, LPCSTR libraryPath);
  // The exit code is the number of objects in the library.
  BOOL ObjCount(LPCSTR libraryPath, int& count);
  // Through the message callback, as an error, when there is one.
  void ReportFailure(LPCSTR text);

  double m_Version;
  CString m_Application;
  CString m_ApplicationLibrary;
  CString m_WorkFolder;
  MessageCallback m_MessageCallback;
  int m_CallbackData;
  CString m_VersionToken;

 private:
  BOOL RunToSuccess(const CString& args);
};

class CPBVDSccSrvr : public CVDSccSrvr, public CPbSrvr {
 public:
  CPBVDSccSrvr();
  ~CPBVDSccSrvr() override;

  SCCRTN Initialize(HWND hWnd, LPCSTR callerName, LPSTR sccName, LPLONG caps, LPSTR auxPathLabel,
                    LPLONG checkoutCommentLen, LPLONG commentLen) override;
  SCCRTN Uninitialize() override;
  SCCRTN OpenProject(HWND hWnd, LPSTR user, LPSTR projName, LPCSTR localProjPath, LPSTR auxProjPath,
                     LPCSTR comment, LPTEXTOUTPROC textOutProc, LONG flags) override;
  SCCRTN Checkin(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LPCSTR comment, LONG options,
                 LPVOID optionsIn) override;
  SCCRTN AddFilesToSourceControl(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LPCSTR comment,
                                 LONG* perFileOptions, LPVOID optionsIn) override;
  SCCRTN Remove(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LPCSTR comment, LONG options,
                LPVOID optionsIn) override;
  SCCRTN GetCommandOptions(HWND hWnd, enum SCCCOMMAND command, LPVOID* optionsOut) override;

  // The IDE's version from the class name of its frame window.
  BOOL ReadPBVersion(HWND hWnd);
  BOOL ReadVersionPBLibraries();
  void WriteVersionPBLibraries(BOOL on);
  bool BelowPB8() const { return m_Version < 80; }
  bool BelowPB9() const { return m_Version < 90; }

  static long PBTextOutCallback(LPCSTR text, DWORD messageType);
  static BOOL ShowMessage(LPCSTR first, LPCSTR second);

  // The library of an object source file: the work folder and its PBL attribute (asked for when
  // it has none).
  BOOL ReadPblAttribute(LPCSTR objectPath, CString& libraryPath);
  // Asks the user for the object's library and sets its PBL attribute; the path is relative to
  // the work folder.
  BOOL AskObjectLibrary(LPCSTR objectPath, CString& relativePath);
  BOOL SetLibraryAttributes(LPCSTR libraryPath);
  // Rewrites the list without the object's line.
  BOOL RemoveFromListFile(LPCSTR listPath, LPCSTR objectName);
  // Adds the object's line at the end of the list.
  BOOL AppendToListFile(LPCSTR listPath, LPCSTR objectName);

  int m_VersionPBLibraries;
  int m_Quiet;

 protected:
  // The general operations on one file, each in its own operation frame.
  virtual SCCRTN GeneralCheckout(HWND hWnd, LPCSTR file, LPCSTR comment);
  virtual SCCRTN GeneralUncheckout(HWND hWnd, LPCSTR file);
  virtual SCCRTN GeneralCheckin(HWND hWnd, LPCSTR file, LPCSTR comment, LONG options, LPVOID optionsIn);
  virtual SCCRTN GeneralAdd(HWND hWnd, LPCSTR file, LPCSTR comment, LONG options);
  virtual SCCRTN GeneralRemove(HWND hWnd, LPCSTR file, LPCSTR comment, LONG options, LPVOID optionsIn);
  virtual SCCRTN GeneralQueryInfo(LPCSTR file, LONG& status);

 private:
  SCCRTN CheckinObject(HWND hWnd, LPCSTR file, LPCSTR comment, LONG options, LPVOID optionsIn);
  SCCRTN AddObject(HWND hWnd, LPCSTR file, LPCSTR comment, LONG options);
  SCCRTN RemoveObject(HWND hWnd, LPCSTR file, LPCSTR comment, LONG options, LPVOID optionsIn);
  // Takes back an add; with keep, the file's text stays in the view.
  void UnaddKeepingFile(HWND hWnd, LPCSTR file, bool keep);
  // The project folder: the work folder without its trailing backslash.
  CString ProjectFolder() const;
  // Creates an attribute type; its complaint that the type exists is not shown.
  void MakeAttributeType(UINT commentId, LPCSTR name);
  BOOL SetLibraryAttribute(UINT commentId, LPCSTR name, const CString& value, LPCSTR libraryPath,
                           LPCSTR directory);
};

// An object list's text without the lines that name the object (a CR before the line feed is no
// part of the name); every other line stays as it was.
std::string ListWithoutObject(std::string_view content, std::string_view objectName);

// Every occurrence of `from` replaced by `to`, matched without regard to case (".PBL" is a library
// as ".pbl" is).
CString ReplaceNoCase(const CString& text, LPCSTR from, LPCSTR to);

// The PowerBuilder server that ran Initialize last.
extern CPBVDSccSrvr* g_PBSrvr;

// String resources of the PowerBuilder server.
enum {
  IDS_PB_ATTR_PBL = 30,
  IDS_PB_LIBRARY_PROMPT = 35,
  IDS_PB_SELECT_LIBRARY = 37,
  IDS_PB_ATTR_PB_APP = 39,
  IDS_PB_ATTR_PB_PUBLIC = 40,
  IDS_PB_ATTR_PB_VER = 41,
  IDS_PB_LIST_FILE_ERROR = 42,
  IDS_PB_ADDING_OBJECT = 31,
  IDS_PB_REMOVE_LAST_OBJECT = 34,
  IDS_PB_DELETE_FROM_LIBRARY = 36,
  IDS_PB_PRODUCT = 2055,
  IDS_PB_VERSIONING_CHANGED = 57357,
};
