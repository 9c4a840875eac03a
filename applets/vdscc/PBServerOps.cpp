// The operations that the PowerBuilder server does its own way: the IDE's version, the project's
// application, the options sheet, and check-in, add and remove with library versioning.
#include <afxdlgs.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OptionPages.h"
#include "PBDialogs.h"
#include "PBVDSccSrvr.h"
#include "PBValues.h"
#include "SccOptions.h"
#include "nt/ntregy.h"
#include "win/machine.h"
#include "windows.h"

namespace {

const char kCaption[] = "Vandrel";
const char kSccApp[] = "SCC";
const char kVersionParam[] = "VersionPBLibraries";

// What the window class holds from its eighth character on.
const int kTokenStart = 7;
const int kClassBuffer = 15;

CString LeafName(LPCSTR path) { return CString(LeafOf(path ? path : "")); }

CString Formatted1(UINT id, LPCSTR first) {
  CString text;
  AfxFormatString1(text, id, first);
  return text;
}

bool FileExists(LPCSTR path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// The objects in order; the first failure ends the operation with the objects before it done.
template <class Operation>
SCCRTN EachObject(LONG nFiles, LPCSTR* fileNames, Operation operation) {
  for (LONG i = 0; fileNames && i < nFiles; ++i) {
    const SCCRTN result = operation(fileNames[i]);
    if (result != SCC_OK) return result;
  }
  return SCC_OK;
}

int AskYesNo(const CString& text) { return MessageBoxA(nullptr, text, kCaption, MB_YESNO); }

}  // namespace

// ---- Version, options and project ----

BOOL CPBVDSccSrvr::ReadPBVersion(HWND hWnd) {
  m_Version = 0.0;
  m_VersionToken.Empty();
  // The IDE passes a window below its frame; the frame's class carries the version.
  HWND first = hWnd ? GetParent(hWnd) : nullptr;
  HWND second = first ? GetParent(first) : nullptr;
  HWND third = second ? GetParent(second) : nullptr;
  HWND chosen = third ? third : second ? second : first;
  if (!chosen) return TRUE;
  char className[kClassBuffer] = "";
  const int length = GetClassNameA(chosen, className, sizeof className);
  if (length <= kTokenStart) return TRUE;
  const char* token = className + kTokenStart;
  // Only digits and points: the token reaches every pbimport command line.
  if (!PBVersionToken(token)) return TRUE;
  m_VersionToken = token;
  m_Version = std::strtod(token, nullptr);
  return TRUE;
}

BOOL CPBVDSccSrvr::ReadVersionPBLibraries() {
  if (!BelowPB9()) return FALSE;
  char value[10] = "";
  DWORD type = 0;
  if (ntregy_get_app_param(kSccApp, kVersionParam, sizeof value, value, &type) != 0) return FALSE;
  return value[0] != '0';
}

void CPBVDSccSrvr::WriteVersionPBLibraries(BOOL on) {
  ntregy_set_app_param(kSccApp, kVersionParam, NTREGY_PARAM_TEXT, on ? "1" : "0", 0);
}

SCCRTN CPBVDSccSrvr::Initialize(HWND hWnd, LPCSTR callerName, LPSTR sccName, LPLONG caps, LPSTR auxPathLabel,
                                LPLONG checkoutCommentLen, LPLONG commentLen) {
  g_PBSrvr = this;
  ReadPBVersion(hWnd);
  m_VersionPBLibraries = ReadVersionPBLibraries() ? 1 : 0;
  return CVDSccSrvr::Initialize(hWnd, callerName, sccName, caps, auxPathLabel, checkoutCommentLen, commentLen);
}

SCCRTN CPBVDSccSrvr::Uninitialize() { return CVDSccSrvr::Uninitialize(); }

SCCRTN CPBVDSccSrvr::OpenProject(HWND hWnd, LPSTR user, LPSTR projName, LPCSTR localProjPath, LPSTR auxProjPath,
                                 LPCSTR comment, LPTEXTOUTPROC textOutProc, LONG flags) {
  if (m_VersionPBLibraries == 1) {
    CPBLPromptApp prompt(nullptr);
    prompt.m_Title = kCaption;
    const CString given = auxProjPath ? auxProjPath : "";
    const int semicolon = given.Find(';');
    if (semicolon >= 0) {
      prompt.m_Application = given.Left(semicolon);
      prompt.m_Library = given.Mid(semicolon + 1);
    }
    if (prompt.DoModal() != IDOK) return SCC_I_OPERATIONCANCELED;
    const CString aux = prompt.m_Application + ";" + prompt.m_Library;
    // The IDE's buffer holds SCC_PRJPATH_LEN bytes; a text that does not fit is never cut.
    if (!auxProjPath || aux.GetLength() >= SCC_PRJPATH_LEN) {
      ShowMessage("The application and library do not fit the project's auxiliary path", aux);
      return SCC_E_NONSPECIFICERROR;
    }
    m_Application = prompt.m_Application;
    m_ApplicationLibrary = prompt.m_Library;
    m_WorkFolder = CString(localProjPath ? localProjPath : "") + "\\";
    m_MessageCallback = PBTextOutCallback;
    m_CallbackData = SCC_MSG_ERROR;
    std::memcpy(auxProjPath, static_cast<LPCSTR>(aux), aux.GetLength() + 1);
  }
  return CVDSccSrvr::OpenProject(hWnd, user, projName, localProjPath, auxProjPath, comment,
                                 BelowPB8() ? PBTextOutCallback : textOutProc, flags);
}

SCCRTN CPBVDSccSrvr::GetCommandOptions(HWND hWnd, enum SCCCOMMAND command, LPVOID* optionsOut) {
  if (command != SCC_COMMAND_OPTIONS) return CVDSccSrvr::GetCommandOptions(hWnd, command, optionsOut);
  if (!optionsOut) return SCC_I_ADV_SUPPORT;
  CWnd owner;
  owner.m_hWnd = hWnd;
  CPropertySheet sheet(IDS_OPTIONS_SHEET, hWnd ? &owner : nullptr);
  CGeneralOptionsPage general;
  SeedGeneralPage(general, CSccOptions::kModeAny);
  sheet.AddPage(&general);
  COperationsOptions operations;
  SeedOperationsPage(operations, CSccOptions::kModeAny);
  sheet.AddPage(&operations);
  CPowerBuilderOptions powerBuilder;
  const bool belowPB9 = BelowPB9();
  if (belowPB9) {
    powerBuilder.m_VersionLibraries = ReadVersionPBLibraries() ? 1 : 0;
    sheet.AddPage(&powerBuilder);
  }
  if (sheet.DoModal() != IDOK) return SCC_I_OPERATIONCANCELED;
  if (belowPB9 && powerBuilder.m_VersionLibraries != m_VersionPBLibraries) {
    CString caption, text;
    caption.LoadString(IDS_PB_PRODUCT);
    text.LoadString(IDS_PB_VERSIONING_CHANGED);
    MessageBoxA(hWnd, text, caption, MB_OK);
    m_VersionPBLibraries = powerBuilder.m_VersionLibraries ? 1 : 0;
    WriteVersionPBLibraries(m_VersionPBLibraries);
  }
  return SCC_OK;
}

// ---- The general operations, one file at a time ----

SCCRTN CPBVDSccSrvr::GeneralCheckout(HWND hWnd, LPCSTR file, LPCSTR comment) {
  return CVDSccSrvr::Checkout(hWnd, 1, &file, comment, 0, nullptr);
}

SCCRTN CPBVDSccSrvr::GeneralUncheckout(HWND hWnd, LPCSTR file) {
  return CVDSccSrvr::Uncheckout(hWnd, 1, &file, 0, nullptr);
}

SCCRTN CPBVDSccSrvr::GeneralCheckin(HWND hWnd, LPCSTR file, LPCSTR comment, LONG options, LPVOID optionsIn) {
  return CVDSccSrvr::Checkin(hWnd, 1, &file, comment, options, optionsIn);
}

SCCRTN CPBVDSccSrvr::GeneralAdd(HWND hWnd, LPCSTR file, LPCSTR comment, LONG options) {
  return CVDSccSrvr::AddFilesToSourceControl(hWnd, 1, &file, comment, &options, nullptr);
}

SCCRTN CPBVDSccSrvr::GeneralRemove(HWND hWnd, LPCSTR file, LPCSTR comment, LONG options, LPVOID optionsIn) {
  return CVDSccSrvr::Remove(hWnd, 1, &file, comment, options, optionsIn);
}

SCCRTN CPBVDSccSrvr::GeneralQueryInfo(LPCSTR file, LONG& status) {
  status = 0;
  return CVDSccSrvr::QueryInfo(1, &file, &status);
}

// ---- Check-in, add and remove with versioning ----

SCCRTN CPBVDSccSrvr::Checkin(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LPCSTR comment, LONG options,
                             LPVOID optionsIn) {
  if (!m_VersionPBLibraries) return CVDSccSrvr::Checkin(hWnd, nFiles, fileNames, comment, options, optionsIn);
  return EachObject(nFiles, fileNames,
                    [&](LPCSTR file) { return CheckinObject(hWnd, file, comment, options, optionsIn); });
}

SCCRTN CPBVDSccSrvr::CheckinObject(HWND hWnd, LPCSTR file, LPCSTR comment, LONG options, LPVOID optionsIn) {
  CString library;
  if (!file || !ReadPblAttribute(file, library)) return SCC_E_OPNOTPERFORMED;
  SCCRTN result = GeneralCheckout(hWnd, library, comment);
  if (result != SCC_OK) return result;
  if (!ObjImport(file, library)) {
    GeneralUncheckout(hWnd, library);
    return SCC_E_OPNOTPERFORMED;
  }
  result = GeneralCheckin(hWnd, file, comment, options, optionsIn);
  if (result != SCC_OK) {
    GeneralUncheckout(hWnd, library);
    return result;
  }
  // A library that cannot be checked in stays checked out with the new object in it.
  return GeneralCheckin(hWnd, library, comment, options, optionsIn);
}

SCCRTN CPBVDSccSrvr::AddFilesToSourceControl(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LPCSTR comment,
                                             LONG* perFileOptions, LPVOID optionsIn) {
  if (!m_VersionPBLibraries)
    return CVDSccSrvr::AddFilesToSourceControl(hWnd, nFiles, fileNames, comment, perFileOptions, optionsIn);
  const LONG options = perFileOptions && nFiles > 0 ? perFileOptions[0] : 0;
  return EachObject(nFiles, fileNames, [&](LPCSTR file) { return AddObject(hWnd, file, comment, options); });
}

SCCRTN CPBVDSccSrvr::AddObject(HWND hWnd, LPCSTR file, LPCSTR comment, LONG options) {
  if (!file) return SCC_E_OPNOTPERFORMED;
  SCCRTN result = GeneralAdd(hWnd, file, comment, options);
  if (result != SCC_OK) return result;

  CString library, list;
  bool libraryOut = false, libraryAdded = false, libraryCreated = false;
  bool listOut = false, listAdded = false, listCreated = false;
  // Takes back what this call did, newest first per element, and gives the code.
  auto undo = [&](SCCRTN code) {
    UnaddKeepingFile(hWnd, file, true);
    if (libraryOut) GeneralUncheckout(hWnd, library);
    if (libraryAdded) UnaddKeepingFile(hWnd, library, !libraryCreated);
    if (listOut || listAdded) GeneralUncheckout(hWnd, list);
    if (listAdded) UnaddKeepingFile(hWnd, list, !listCreated);
    return code;
  };

  CString relative;
  if (!AskObjectLibrary(file, relative)) return undo(SCC_E_OPNOTPERFORMED);
  const CString project = ProjectFolder();
  library = project + "\\" + relative;
  list = project + "\\" + relative.Left(relative.GetLength() - 4) + ".pol";
  LONG libraryStatus = 0, listStatus = 0;
  result = GeneralQueryInfo(library, libraryStatus);
  if (result != SCC_OK) return undo(result);
  result = GeneralQueryInfo(list, listStatus);
  if (result != SCC_OK) return undo(result);

  const CString name = LeafName(file);
  const CString addComment = Formatted1(IDS_PB_ADDING_OBJECT, name);
  if (libraryStatus & SCC_STATUS_CONTROLLED) {
    result = GeneralCheckout(hWnd, library, addComment);
    if (result != SCC_OK) return undo(result);
  } else {
    if (!FileExists(library)) {
      if (!PblCreate(library)) return undo(SCC_E_OPNOTPERFORMED);
      libraryCreated = true;
    }
    result = GeneralAdd(hWnd, library, addComment, SCC_KEEP_CHECKEDOUT);
    if (result != SCC_OK) return undo(result);
    libraryAdded = true;
  }
  libraryOut = true;
  SetLibraryAttributes(library);

  if (listStatus & SCC_STATUS_CONTROLLED) {
    result = GeneralCheckout(hWnd, list, addComment);
    if (result != SCC_OK) return undo(result);
    listOut = true;
  } else {
    if (!FileExists(list)) {
      std::FILE* created = win::open_file(list, "ab");
      if (!created || std::fclose(created) != 0) {
        CString message;
        message.LoadString(IDS_PB_LIST_FILE_ERROR);
        ShowMessage(message, list);
        // Leaving the object out of its list while reporting success would lose it at the
        // next rebuild.
        return undo(SCC_E_OPNOTPERFORMED);
      }
      listCreated = true;
    }
    result = GeneralAdd(hWnd, list, addComment, SCC_KEEP_CHECKEDOUT);
    if (result != SCC_OK) return undo(result);
    listAdded = true;
  }

  if (!ObjImport(file, library)) return undo(SCC_E_OPNOTPERFORMED);
  result = GeneralCheckin(hWnd, library, addComment, 0, nullptr);
  if (result != SCC_OK) return undo(result);
  // Checked in: there is no check-out left to undo.
  libraryOut = false;
  if (!AppendToListFile(list, name)) return undo(SCC_E_OPNOTPERFORMED);
  result = GeneralCheckin(hWnd, list, addComment, 0, nullptr);
  if (result != SCC_OK) return undo(result);
  return SCC_OK;
}

// Removing the element takes the file out of the view; the user's text stays where it was, as a
// file of the view's own.
void CPBVDSccSrvr::UnaddKeepingFile(HWND hWnd, LPCSTR file, bool keep) {
  std::string content;
  const bool had = keep && win::read_file(file, content);
  GeneralRemove(hWnd, file, "", 0, nullptr);
  if (had && !FileExists(file) && !win::write_file(file, content)) {
    CString message;
    message.Format("The text of \"%s\" could not be put back", file);
    ShowMessage(message, "");
  }
}

SCCRTN CPBVDSccSrvr::Remove(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LPCSTR comment, LONG options,
                            LPVOID optionsIn) {
  if (!m_VersionPBLibraries) return CVDSccSrvr::Remove(hWnd, nFiles, fileNames, comment, options, optionsIn);
  return EachObject(nFiles, fileNames,
                    [&](LPCSTR file) { return RemoveObject(hWnd, file, comment, options, optionsIn); });
}

SCCRTN CPBVDSccSrvr::RemoveObject(HWND hWnd, LPCSTR file, LPCSTR comment, LONG options, LPVOID optionsIn) {
  CString library;
  if (!file || !ReadPblAttribute(file, library)) return SCC_E_OPNOTPERFORMED;
  SCCRTN result = GeneralRemove(hWnd, file, comment, options, optionsIn);
  if (result != SCC_OK) return result;

  const CString name = LeafName(file);
  const CString object = name.GetLength() > 4 ? name.Left(name.GetLength() - 4) : CString();
  CString question;
  AfxFormatString2(question, IDS_PB_DELETE_FROM_LIBRARY, object, library);
  if (AskYesNo(question) != IDYES) return SCC_OK;

  result = GeneralCheckout(hWnd, library, comment);
  if (result != SCC_OK) return result;
  if (!ObjDelete(file, library)) {
    GeneralUncheckout(hWnd, library);
    return SCC_E_OPNOTPERFORMED;
  }
  // The list changes with the library or not at all: it must never name an object that the
  // library no longer holds, nor miss one that it still holds.
  const CString list = ReplaceNoCase(library, ".pbl", ".pol");
  result = GeneralCheckout(hWnd, list, comment);
  if (result != SCC_OK) {
    GeneralUncheckout(hWnd, library);
    return result;
  }
  if (!RemoveFromListFile(list, name)) result = SCC_E_OPNOTPERFORMED;
  if (result == SCC_OK) result = GeneralCheckin(hWnd, list, comment, 0, nullptr);
  if (result != SCC_OK) {
    GeneralUncheckout(hWnd, list);
    GeneralUncheckout(hWnd, library);
    return result;
  }

  int count = -1;
  if (ObjCount(library, count) && count == 0) {
    CString last;
    AfxFormatString1(last, IDS_PB_REMOVE_LAST_OBJECT, library);
    if (AskYesNo(last) == IDYES && GeneralCheckin(hWnd, library, comment, 0, nullptr) == SCC_OK) {
      GeneralRemove(hWnd, library, comment, 0, nullptr);
      GeneralRemove(hWnd, list, comment, 0, nullptr);
      return SCC_OK;
    }
  }
  GeneralCheckin(hWnd, library, comment, 0, nullptr);
  return SCC_OK;
}
