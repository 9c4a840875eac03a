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
  int RunPbImport(LPCSTR args);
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

 private:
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
};
