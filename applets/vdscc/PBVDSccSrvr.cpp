#include "PBVDSccSrvr.h"

#include <com/com.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "PBDialogs.h"
#include "PBValues.h"
#include "vdautomation/automation.h"
#include "win/machine.h"
#include "windows.h"

CPBVDSccSrvr* g_PBSrvr = nullptr;

namespace {

const char kCaption[] = "Vandrel";
const WORD kLangNeutral = 0x00;
const WORD kSublangDefault = 0x01;

// The text before the last backslash, or "." when there is none; and the text after it.
void SplitPath(const CString& path, CString& folder, CString& name) {
  int sep = path.ReverseFind('\\');
  folder = sep < 0 ? CString(".") : path.Left(sep);
  name = sep < 0 ? path : path.Mid(sep + 1);
}

CString Doubled(const CString& text) {
  CString result = text;
  result.Replace("\\", "\\\\");
  return result;
}

bool EndsWithNoCase(const CString& text, const char* tail) {
  size_t n = std::strlen(tail);
  return static_cast<size_t>(text.GetLength()) >= n && win::iequals(static_cast<LPCSTR>(text.Right(int(n))), tail);
}

}  // namespace

CString ReplaceNoCase(const CString& text, LPCSTR from, LPCSTR to) {
  const std::string source(static_cast<LPCSTR>(text));
  const size_t n = std::strlen(from);
  std::string result;
  size_t pos = 0;
  while (pos < source.size()) {
    if (n && pos + n <= source.size() && win::iequals(std::string_view(source).substr(pos, n), from)) {
      result += to;
      pos += n;
    } else {
      result += source[pos++];
    }
  }
  return CString(result.c_str());
}

// Only the object's own line goes; every other line stays as it was, whatever its length.
std::string ListWithoutObject(std::string_view content, std::string_view objectName) {
  std::string kept;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t lf = content.find('\n', pos);
    size_t end = lf == std::string_view::npos ? content.size() : lf + 1;
    std::string_view line = content.substr(pos, end - pos);
    std::string_view name = line;
    if (!name.empty() && name.back() == '\n') name.remove_suffix(1);
    if (!name.empty() && name.back() == '\r') name.remove_suffix(1);
    if (!win::iequals(name, objectName)) kept.append(line);
    pos = end;
  }
  return kept;
}

// ---- The import tool ----

CPbSrvr::CPbSrvr() : m_Version(0.0), m_MessageCallback(nullptr), m_CallbackData(0) {}

CPbSrvr::~CPbSrvr() {}

void CPbSrvr::ReportFailure(LPCSTR text) {
  if (m_MessageCallback) m_MessageCallback(text, static_cast<DWORD>(m_CallbackData));
}

int CPbSrvr::RunPbImport(LPCSTR args) {
  // The token and the arguments were checked by the caller; the token is checked here too, as it
  // comes from the IDE's window.
  if (!PBVersionToken(static_cast<LPCSTR>(m_VersionToken))) {
    CString text;
    text.Format("The PowerBuilder version \"%s\" is not a version number; pbimport.exe was not run.",
                static_cast<LPCSTR>(m_VersionToken));
    ReportFailure(text);
    return -1;
  }
  CString line = "pbimport.exe " + m_VersionToken + " " + args;
  std::string buffer(static_cast<LPCSTR>(line));
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  std::memset(&process, 0, sizeof process);
  int exitCode = -1;
  bool failed = true;
  if (CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                     &process)) {
    if (WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0) {
      DWORD code = 0;
      if (GetExitCodeProcess(process.hProcess, &code)) {
        exitCode = static_cast<int>(code);
        failed = false;
      }
    }
  }
  const DWORD error = GetLastError();
  if (process.hProcess) CloseHandle(process.hProcess);
  if (process.hThread) CloseHandle(process.hThread);
  if (failed && m_MessageCallback) {
    LPSTR text = nullptr;
    if (FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, MAKELANGID(kLangNeutral, kSublangDefault), reinterpret_cast<LPSTR>(&text), 0,
                       nullptr) &&
        text) {
      ReportFailure(text);
    }
    if (text) LocalFree(text);
  }
  return exitCode;
}

// A run that exits with another code than 0 failed too; the code is told.
BOOL CPbSrvr::RunToSuccess(const CString& args) {
  int code = RunPbImport(args);
  if (code == 0) return TRUE;
  if (code != -1) {
    CString text;
    text.Format("pbimport.exe %s %s failed with exit code %d.", static_cast<LPCSTR>(m_VersionToken),
                static_cast<LPCSTR>(args), code);
    ReportFailure(text);
  }
  return FALSE;
}

namespace {

// A value that cannot be passed on is reported and stops the run.
bool Acceptable(CPbSrvr& srvr, LPCSTR what, LPCSTR value, bool path) {
  if (path ? PBSafePath(value) : PBSafeValue(value)) return true;
  CString text;
  text.Format("%s \"%s\" cannot be passed to pbimport.exe: it is empty, holds a double quote, a caret or a control "
              "character, or ends in a backslash.",
              what, value);
  srvr.ReportFailure(text);
  return false;
}

}  // namespace

BOOL CPbSrvr::ObjImport(LPCSTR objectPath, LPCSTR libraryPath) {
  // The application goes without quotes.
  if (!PBIdentifier(static_cast<LPCSTR>(m_Application))) {
    CString text;
    text.Format("The application \"%s\" is not a PowerBuilder name (letters, digits and underscores).",
                static_cast<LPCSTR>(m_Application));
    ReportFailure(text);
    return FALSE;
  }
  if (!Acceptable(*this, "The application library", m_ApplicationLibrary, true) ||
      !Acceptable(*this, "The library", libraryPath, true) || !Acceptable(*this, "The object", objectPath, true))
    return FALSE;
  CString args;
  args.Format("%s %s \"%s\" \"%s\" \"%s\" ", "objimport", static_cast<LPCSTR>(m_Application),
              static_cast<LPCSTR>(m_ApplicationLibrary), libraryPath, objectPath);
  return RunToSuccess(args);
}

BOOL CPbSrvr::PblCreate(LPCSTR libraryPath) {
  if (!Acceptable(*this, "The library", libraryPath, true)) return FALSE;
  CString args;
  args.Format("%s \"%s\"", "pblcreate", libraryPath);
  return RunToSuccess(args);
}

BOOL CPbSrvr::ObjDelete(LPCSTR objectPath, LPCSTR libraryPath) {
  if (!Acceptable(*this, "The library", libraryPath, true) || !Acceptable(*this, "The object", objectPath, true))
    return FALSE;
  CString args;
  args.Format("%s \"%s\" \"%s\"", "objdelete", libraryPath, objectPath);
  return RunToSuccess(args);
}

BOOL CPbSrvr::ObjCount(LPCSTR libraryPath, int& count) {
  if (!Acceptable(*this, "The library", libraryPath, true)) return FALSE;
  CString args;
  args.Format("%s \"%s\"", "objcount", libraryPath);
  int code = RunPbImport(args);
  if (code == -1) return FALSE;
  count = code;
  return TRUE;
}

// ---- The server ----

CPBVDSccSrvr::CPBVDSccSrvr() : m_VersionPBLibraries(0), m_Quiet(0) {}

// The text-out callback reads the quiet flag through g_PBSrvr; it must never reach a deleted
// server.
CPBVDSccSrvr::~CPBVDSccSrvr() {
  if (g_PBSrvr == this) g_PBSrvr = nullptr;
}

long CPBVDSccSrvr::PBTextOutCallback(LPCSTR text, DWORD messageType) {
  if (!text) return 0;
  if (messageType != SCC_MSG_WARNING && messageType != SCC_MSG_ERROR && !std::strstr(text, "vandtool.exe")) return 0;
  if (g_PBSrvr && g_PBSrvr->m_Quiet) return 0;
  MessageBoxA(nullptr, text, kCaption, MB_OK | (messageType == SCC_MSG_ERROR ? MB_ICONERROR : MB_ICONWARNING));
  return 0;
}

// Paths of any length are shown whole.
BOOL CPBVDSccSrvr::ShowMessage(LPCSTR first, LPCSTR second) {
  CString text;
  text.Format("%s.\n%s", first ? first : "", second ? second : "");
  MessageBoxA(nullptr, text, kCaption, MB_OK);
  return TRUE;
}

CString CPBVDSccSrvr::ProjectFolder() const {
  CString folder = m_WorkFolder;
  if (folder.GetLength() > 0 && folder[folder.GetLength() - 1] == '\\') folder = folder.Left(folder.GetLength() - 1);
  return folder;
}

BOOL CPBVDSccSrvr::ReadPblAttribute(LPCSTR objectPath, CString& libraryPath) {
  CString value;
  try {
    com::Dispatch app = com::Dispatch::create(vdautomation::CLSID_Application,
                                              CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER |
                                                  CLSCTX_REMOTE_SERVER);
    com::Dispatch element(app.call("Element", {objectPath ? objectPath : ""}));
    com::Dispatch attribute(element.call("Attribute", {"PBL"}));
    value = attribute.get("Value").to_string().c_str();
  } catch (const com::Error&) {
    return FALSE;
  }
  if (value.IsEmpty() && !AskObjectLibrary(objectPath, value)) return FALSE;
  // The value comes from the repository: it must name a library inside the work folder.
  if (!PBPathInside(static_cast<LPCSTR>(value))) {
    CString text;
    text.Format("The PBL attribute \"%s\" of \"%s\" does not name a library inside \"%s\".",
                static_cast<LPCSTR>(value), objectPath, static_cast<LPCSTR>(m_WorkFolder));
    ReportFailure(text);
    return FALSE;
  }
  libraryPath = m_WorkFolder + value;
  return TRUE;
}

void CPBVDSccSrvr::MakeAttributeType(UINT commentId, LPCSTR name) {
  CString comment, command;
  comment.LoadString(commentId);
  command.Format("mkattype -c \"%s\" %s", static_cast<LPCSTR>(comment), name);
  const int quiet = m_Quiet;
  m_Quiet = 1;
  ExecCmd(ProjectFolder(), command);
  m_Quiet = quiet;
}

BOOL CPBVDSccSrvr::AskObjectLibrary(LPCSTR objectPath, CString& relativePath) {
  MakeAttributeType(IDS_PB_ATTR_PBL, "PBL");
  CString appFolder, appName, objectFolder, objectName;
  SplitPath(m_ApplicationLibrary, appFolder, appName);
  SplitPath(objectPath ? objectPath : "", objectFolder, objectName);

  CPBLPrompt prompt(nullptr);
  prompt.m_LibraryName = appName;
  prompt.m_ObjectName = objectName.GetLength() > 4 ? objectName.Left(objectName.GetLength() - 4) : objectName;
  prompt.m_Title = kCaption;
  if (prompt.DoModal() != IDOK) return FALSE;

  CString typed = prompt.m_LibraryName;
  if (!EndsWithNoCase(typed, ".pbl")) typed += ".pbl";
  CString typedFolder, libraryName;
  SplitPath(typed, typedFolder, libraryName);

  // The library lies in the object's folder, which must be inside the work folder.
  CString full = objectFolder + "\\" + libraryName;
  if (!win::iequals(static_cast<LPCSTR>(full.Left(m_WorkFolder.GetLength())), static_cast<LPCSTR>(m_WorkFolder)) ||
      !PBPathInside(static_cast<LPCSTR>(full.Mid(m_WorkFolder.GetLength()))) ||
      !PBSafePath(static_cast<LPCSTR>(objectPath ? objectPath : ""))) {
    CString text;
    text.Format("The library \"%s\" of \"%s\" cannot be recorded: it must be a plain name inside \"%s\".",
                static_cast<LPCSTR>(typed), objectPath ? objectPath : "", static_cast<LPCSTR>(m_WorkFolder));
    ReportFailure(text);
    return FALSE;
  }
  CString relative = full.Mid(m_WorkFolder.GetLength());

  CString comment, command;
  comment.LoadString(IDS_PB_ATTR_PBL);
  command.Format("mkattr -c \"%s\" PBL ^\"%s^\" \"%s@@\"", static_cast<LPCSTR>(comment),
                 static_cast<LPCSTR>(Doubled(relative)), objectPath);
  if (ExecCmd(typedFolder, command) != SCC_OK) return FALSE;
  relativePath = relative;
  return TRUE;
}

BOOL CPBVDSccSrvr::SetLibraryAttribute(UINT commentId, LPCSTR name, const CString& value, LPCSTR libraryPath,
                                       LPCSTR directory) {
  CString comment, command;
  comment.LoadString(commentId);
  command.Format("mkattr -rep -c \"%s\" %s ^\"%s^\" \"%s@@\"", static_cast<LPCSTR>(comment), name,
                 static_cast<LPCSTR>(value), libraryPath);
  return ExecCmd(directory, command) == SCC_OK;
}

BOOL CPBVDSccSrvr::SetLibraryAttributes(LPCSTR libraryPath) {
  MakeAttributeType(IDS_PB_ATTR_PB_APP, "PB_APP");
  MakeAttributeType(IDS_PB_ATTR_PB_PUBLIC, "PB_PUBLIC");
  MakeAttributeType(IDS_PB_ATTR_PB_VER, "PB_VER");
  CString publicLibrary = m_ApplicationLibrary;
  publicLibrary.Replace('\\', '/');
  const char* refused = nullptr;
  if (!PBVersionToken(static_cast<LPCSTR>(m_VersionToken)))
    refused = "PB_VER";
  else if (!PBIdentifier(static_cast<LPCSTR>(m_Application)))
    refused = "PB_APP";
  else if (!PBSafePath(static_cast<LPCSTR>(m_ApplicationLibrary)))
    refused = "PB_PUBLIC";
  else if (!PBSafePath(libraryPath ? libraryPath : ""))
    refused = "PBL";
  if (refused) {
    CString text;
    text.Format("The %s value for \"%s\" cannot be recorded: it is empty or holds a character that a command line "
                "cannot carry.",
                refused, libraryPath ? libraryPath : "");
    ReportFailure(text);
    return FALSE;
  }
  CString folder, name;
  SplitPath(m_ApplicationLibrary, folder, name);
  return SetLibraryAttribute(IDS_PB_ATTR_PB_VER, "PB_VER", m_VersionToken, libraryPath, folder) &&
         SetLibraryAttribute(IDS_PB_ATTR_PB_APP, "PB_APP", m_Application, libraryPath, folder) &&
         SetLibraryAttribute(IDS_PB_ATTR_PB_PUBLIC, "PB_PUBLIC", publicLibrary, libraryPath, folder);
}

BOOL CPBVDSccSrvr::AppendToListFile(LPCSTR listPath, LPCSTR objectName) {
  CString message;
  message.LoadString(IDS_PB_LIST_FILE_ERROR);
  // A line break in the name would add a line of its own.
  if (!objectName || !*objectName || !PBSafeValue(objectName)) {
    ShowMessage(message, listPath);
    return FALSE;
  }
  std::FILE* list = win::open_file(listPath, "ab");
  if (!list) {
    ShowMessage(message, listPath);
    return FALSE;
  }
  bool written = std::fprintf(list, "%s\n", objectName) > 0;
  written = std::fclose(list) == 0 && written;
  if (!written) ShowMessage(message, listPath);
  return written;
}

BOOL CPBVDSccSrvr::RemoveFromListFile(LPCSTR listPath, LPCSTR objectName) {
  CString message;
  message.LoadString(IDS_PB_LIST_FILE_ERROR);
  const CString tempPath = ReplaceNoCase(listPath, ".pol", ".tmp");
  // Without ".pol" in its name the temporary file would be the list itself.
  if (win::iequals(static_cast<LPCSTR>(tempPath), listPath)) {
    ShowMessage(message, listPath);
    return FALSE;
  }
  std::FILE* temp = win::open_file(tempPath, "wb");
  if (!temp) {
    ShowMessage(message, tempPath);
    return FALSE;
  }
  std::string content;
  if (!win::read_file(listPath, content)) {
    std::fclose(temp);
    ShowMessage(message, listPath);
    return FALSE;
  }
  const std::string kept = ListWithoutObject(content, objectName ? objectName : "");
  bool written = std::fwrite(kept.data(), 1, kept.size(), temp) == kept.size();
  written = std::fclose(temp) == 0 && written;
  if (!written) {
    DeleteFileA(tempPath);
    ShowMessage(message, tempPath);
    return FALSE;
  }
  if (!MoveFileExA(tempPath, listPath, MOVEFILE_REPLACE_EXISTING)) {
    char text[64];
    std::snprintf(text, sizeof text, "MoveFileEx: GetLastError returned %u\n", static_cast<unsigned>(GetLastError()));
    MessageBoxA(nullptr, text, kCaption, MB_OK);
    return FALSE;
  }
  return TRUE;
}
