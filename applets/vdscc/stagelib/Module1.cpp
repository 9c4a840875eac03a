#include "Module1.h"

#include <com/com.h>
#include <com/scripting.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "PBValues.h"
#include "ui/winui.h"
#include "vdautomation/automation.h"
#include "win/machine.h"
#include "windows.h"

namespace Module1 {

namespace {

const char Q = '"';
const char kTitle[] = "stagelib";
const char kCheckoutComment[] = "check out via stagelib.exe";

void Box(const std::string& text) { MessageBoxA(nullptr, text.c_str(), kTitle, MB_OK); }

std::string Quoted(const std::string& text) { return Q + text + Q; }

// The variable's text read as a number, as Basic's Val reads it: leading blanks skipped, the
// number that begins the text.
bool DebugRequested() {
  char value[64] = {};
  DWORD n = GetEnvironmentVariableA("STAGELIB_DEBUG", value, sizeof value);
  if (n == 0 || n >= sizeof value) return false;
  const char* p = value;
  while (*p == ' ' || *p == '\t') ++p;
  char* end = nullptr;
  double number = std::strtod(p, &end);
  return end != p && number == 1.0;
}

// A failure from the check-out on: its number and its text.
struct Failure {
  long number;
  std::string description;
};

class Run {
 public:
  int Main(const std::string& commandLine);

 private:
  void Debug(const std::string& text) const {
    if (m_Debug) Box(text);
  }
  void DebugState() const { Debug("State = " + m_State); }
  // The component's application object, created on first use and kept for the run.
  com::Dispatch& Application() {
    if (!m_Application) m_Application = com::Dispatch::create(vdautomation::CLSID_Application);
    return m_Application;
  }
  std::optional<com::Dispatch>& FileSystem() {
    if (!m_FileSystem) m_FileSystem = com::Dispatch::create(kFileSystemObjectProgID);
    return m_FileSystem;
  }
  bool FileExists(const std::string& path) {
    try {
      return FileSystem()->call("FileExists", {path}).to_bool();
    } catch (const com::Error&) {
      return false;
    }
  }
  bool CheckValues();
  void Rebuild();
  void RunImport(const std::string& cmdline);
  void PutBack();
  void UndoCheckout();
  void ReportFailure(const Failure& f) const;

  bool m_Debug = false;
  int m_Silent = 0;
  std::string m_ListPath, m_LibraryPath, m_State;
  std::string m_Ver, m_Public, m_App;
  com::Dispatch m_Application;
  std::optional<com::Dispatch> m_FileSystem;
  com::Dispatch m_Element;
  com::Dispatch m_CheckedOut;
  bool m_MadeCheckout = false;
  std::string m_AsidePath;
};

int Run::Main(const std::string& commandLine) {
  m_Debug = DebugRequested();

  m_State = "getting arguments";
  int count = 0;
  size_t pos = 0;
  while (pos <= commandLine.size()) {
    size_t blank = commandLine.find(' ', pos);
    if (blank == std::string::npos) blank = commandLine.size();
    std::string piece = commandLine.substr(pos, blank - pos);
    pos = blank + 1;
    if (piece.empty()) continue;
    if (++count > 2) {
      Box("stagelib: Error: too many arguments");
      Box("stagelib: usage: stagelib.exe {-silent} path_to_pol_element");
      return 1;
    }
    if (piece == "-silent")
      m_Silent = 1;
    else
      m_ListPath = piece;
  }
  if (m_Debug) {
    Box("State = " + m_State);
    Box("SilentMode = " + std::to_string(m_Silent));
    Box("LibListPath = " + m_ListPath);
  }

  // The library path is made from the list path's extension, so it must be the list's.
  if (m_ListPath.size() < 4 || m_ListPath.compare(m_ListPath.size() - 4, 4, ".pol") != 0 ||
      !PBSafeValue(m_ListPath)) {
    Box(Quoted(m_ListPath) + " is not a library list element.");
    return 1;
  }
  for (char& c : m_ListPath)
    if (c == '/') c = '\\';

  m_State = "checking existence of library list element";
  if (!FileExists(m_ListPath)) {
    Box("list file does not exist " + Quoted(m_ListPath));
    return 1;
  }

  m_State = "construct a path to the PBL";
  m_LibraryPath = m_ListPath.substr(0, m_ListPath.rfind('.') + 1) + "pbl";
  if (m_Debug) {
    DebugState();
    Box("PBLPath = " + m_LibraryPath);
  }

  m_State = "checking existence of PBL element " + m_LibraryPath;
  try {
    m_Element = com::Dispatch(Application().call("Element", {m_LibraryPath}));
  } catch (const com::Error&) {
  }
  if (!FileExists(m_LibraryPath)) {
    Box("PBL does not exist" + Quoted(m_LibraryPath));
    return 1;
  }
  if (m_Debug) {
    DebugState();
    std::string text;
    try {
      if (m_Element) text = m_Element.get("ExtendedPath").to_string();
    } catch (const com::Error&) {
    }
    if (!text.empty()) Box("Element = " + text);
  }

  struct {
    const char* name;
    const char* state;
    std::string* value;
  } attributes[] = {
      {"PB_VER", "getting the value of the PB_VER attribute", &m_Ver},
      {"PB_PUBLIC", "getting the value of the PB_PUBLIC attribute", &m_Public},
      {"PB_APP", "getting the value of the PB_APP attribute", &m_App},
  };
  for (auto& a : attributes) {
    m_State = a.state;
    try {
      *a.value = com::Dispatch(m_Element.call("Attribute", {a.name})).get("Value").to_string();
    } catch (const com::Error&) {
    }
    if (m_Debug) {
      DebugState();
      Box(std::string(a.name) + " = " + *a.value);
    }
  }
  if (m_Ver.empty() || m_Public.empty() || m_App.empty()) {
    Box("Unable to obtain PB_VER, PB_PUBLIC, or PB_APP attibute value from " + Quoted(m_LibraryPath));
    return 1;
  }
  if (!CheckValues()) return 1;

  try {
    Rebuild();
  } catch (const Failure& f) {
    ReportFailure(f);
    return 1;
  }
  if (m_Silent == 0) {
    Box("PowerBuilder library " + Quoted(m_LibraryPath) + " has been successfully recreated.");
    Box("Please be sure to update <F5> active PowerBuilder windows.");
  }
  return 0;
}

// The attribute values come from the repository and reach pbimport.exe's command line.
bool Run::CheckValues() {
  const char* refused = nullptr;
  if (!PBVersionToken(m_Ver))
    refused = "PB_VER";
  else if (!PBSafePath(m_Public))
    refused = "PB_PUBLIC";
  else if (!PBIdentifier(m_App))
    refused = "PB_APP";
  if (!refused) return true;
  Box(std::string("The ") + refused + " attribute value of " + Quoted(m_LibraryPath) +
      " cannot be passed to pbimport.exe.");
  return false;
}

void Run::Rebuild() {
  m_State = "checkout the PBL " + m_LibraryPath;
  try {
    com::Dispatch version(Application().call("Version", {m_LibraryPath}));
    m_CheckedOut = com::Dispatch(version.call("CheckOut", {0, kCheckoutComment, 0, 0, 0, 0}));
    m_MadeCheckout = true;
  } catch (const com::Error& e) {
    throw Failure{e.number(), e.description()};
  }

  // The old library is kept aside until the new one stands.
  m_State = "remove the checked out PBL " + m_LibraryPath;
  DebugState();
  for (int i = 0; m_AsidePath.empty() || GetFileAttributesA(m_AsidePath.c_str()) != INVALID_FILE_ATTRIBUTES; ++i)
    m_AsidePath = m_LibraryPath + ".stagelib" + (i ? std::to_string(i) : std::string());
  if (!MoveFileA(m_LibraryPath.c_str(), m_AsidePath.c_str())) {
    Failure f{static_cast<long>(GetLastError()), "The library cannot be moved aside."};
    m_AsidePath.clear();
    UndoCheckout();
    throw f;
  }

  m_State = "create an empty PBL " + m_LibraryPath;
  DebugState();
  RunImport("pbimport.exe " + m_Ver + " pblcreate " + Quoted(m_LibraryPath));

  m_State = "import the PBL's objects";
  DebugState();
  RunImport("pbimport.exe " + m_Ver + " stagelib " + m_App + " " + Quoted(m_Public) + " " + Quoted(m_LibraryPath) +
            " " + Quoted(m_ListPath));

  try {
    FileSystem()->call("DeleteFile", {m_AsidePath});
  } catch (const com::Error& e) {
    // The new library stands; the old copy stays beside it.
    throw Failure{e.number(), e.description() + " (the old library is kept as " + Quoted(m_AsidePath) + ")"};
  }
}

// A run that cannot start or exits with another code than 0 has failed: the library is put back.
void Run::RunImport(const std::string& cmdline) {
  long code = ExecCommand(cmdline);
  if (code == 0) return;
  Failure f{code, code == -1 ? "pbimport.exe could not be run." : "pbimport.exe ended with exit code " +
                                                                      std::to_string(code) + "."};
  PutBack();
  UndoCheckout();
  throw f;
}

void Run::PutBack() {
  if (m_AsidePath.empty()) return;
  DeleteFileA(m_LibraryPath.c_str());
  if (MoveFileA(m_AsidePath.c_str(), m_LibraryPath.c_str())) m_AsidePath.clear();
}

// Only a check-out that this run made, and only once the library is back in its place.
void Run::UndoCheckout() {
  if (!m_MadeCheckout || !m_AsidePath.empty()) return;
  try {
    com::Dispatch command = com::Dispatch::create(vdautomation::CLSID_Command);
    command.call("CmdExec", {"uncheckout -rm " + Quoted(m_LibraryPath)});
    m_MadeCheckout = false;
  } catch (const com::Error&) {
  }
}

void Run::ReportFailure(const Failure& f) const {
  char number[32];
  std::snprintf(number, sizeof number, "Error %ld (0x%08lX)", f.number, static_cast<unsigned long>(f.number) & 0xFFFFFFFFul);
  Box(std::string(number) + "\r\n" + m_State + ":\r\n" + f.description);
}

}  // namespace

int Main(const std::string& commandLine) {
  try {
    com::ScopedInit com;
    Run run;
    return run.Main(commandLine);
  } catch (const std::exception& e) {
    Box(std::string("stagelib: ") + e.what());
    return 1;
  }
}

long ExecCommand(const std::string& cmdline) {
  std::vector<char> line(cmdline.begin(), cmdline.end());
  line.push_back('\0');
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = 68;
  PROCESS_INFORMATION process;
  std::memset(&process, 0, sizeof process);
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0x08000020, nullptr, nullptr, &startup, &process))
    return -1;
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process.hProcess, &code))
    code = static_cast<DWORD>(-1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<long>(static_cast<int>(code));
}

}  // namespace Module1
