#include "VDCommands.h"

#include <vector>

#include "AddinIds.h"
#include "Connect.h"
#include "VDUtils.h"
#include "win/winproc.h"
#include "win/winreg.h"
#include "win/winsync.h"

namespace vdvsaddin {

namespace {

enum class Path { None, FileShown, FileFolderIgnored, DirShown };

struct Command {
  const char* name;
  Path path;
  bool tests_element;
  const char* element_line;  // followed by Q(path)
  const char* other_line;    // the line for a path that is not an element
};

// For UpdateView the element and non-element lines are the same, with the path.
const Command kCommands[] = {
    {"VD_VersionTree", Path::FileShown, true, "vandvtree ", "vandvtree"},
    {"VD_ProjectCheckouts", Path::FileFolderIgnored, true, "vandfindco ", "vandfindco"},
    {"VD_CreateView", Path::None, false, nullptr, "vandviewtool"},
    {"VD_EditViewProps", Path::DirShown, true, "vanddlg /viewprop ", "vanddlg /viewprop"},
    {"VD_UpdateView", Path::DirShown, false, "vandviewupdate -ws ", nullptr},
    {"VD_SetupPrivateBranch", Path::DirShown, true, "vandviewtool /branch ", "vandviewtool /branch "},
    {"VD_FinishPrivateBranch", Path::DirShown, true, "vandviewtool /merge ", "vandviewtool /merge "},
    {"VD_DeliverStream", Path::None, false, nullptr, "vandmrgman /deliver"},
    {"VD_RebaseStream", Path::None, false, nullptr, "vandmrgman /rebase"},
    {"VD_StartView", Path::None, false, nullptr, "vanddlg /startview"},
    {"VD_StopView", Path::None, false, nullptr, "vanddlg /stopview"},
    {"VD_MountVOB", Path::None, false, nullptr, "vanddlg /mount"},
    {"VD_UnmountVOB", Path::None, false, nullptr, "vanddlg /unmount"},
    {"VD_MergeManager", Path::None, false, nullptr, "vandmrgman"},
};

bool run_command(int i, VDControl& c) {
  const Command& cmd = kCommands[i];
  bool result = true;
  Guarded(cmd.name, [&] {
    std::string path;
    switch (cmd.path) {
      case Path::None: break;
      case Path::FileShown:
      case Path::DirShown:
        if (cmd.path == Path::FileShown ? GetActiveFile(c, path) : GetProjectDir(c, path)) {
          // The query discarded the host's error: the box tells only where.
          Err().Clear();
          ReportError(cmd.name);
          return;
        }
        break;
      case Path::FileFolderIgnored: GetActiveFile(c, path); break;
    }
    std::string line;
    if (!cmd.element_line) {
      line = cmd.other_line;
    } else if (!cmd.tests_element) {
      line = cmd.element_line + QuoteIfNeeded(path);
    } else if (IsElement(path)) {
      if (cmd.path == Path::FileFolderIgnored) {
        const size_t slash = path.find_last_of('\\');
        path = slash == std::string::npos ? std::string() : path.substr(0, slash);
      }
      line = cmd.element_line + QuoteIfNeeded(path);
    } else {
      line = cmd.other_line;
    }
    MyShell(line);
    result = false;
  });
  return result;
}

std::string product_home() {
  HKEY key = nullptr;
  std::string home;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Ulmora\\Vandrel\\CurrentVersion", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return home;
  DWORD size = 0, type = 0;
  if (RegQueryValueExA(key, "ProductHome", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ && size > 0) {
    std::vector<char> text(size + 1, '\0');
    if (RegQueryValueExA(key, "ProductHome", nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &size) == ERROR_SUCCESS)
      home.assign(text.data());
  }
  RegCloseKey(key);
  return home;
}

}  // namespace

bool VD_VersionTree(VDControl& c) { return run_command(0, c); }
bool VD_ProjectCheckouts(VDControl& c) { return run_command(1, c); }
bool VD_CreateView(VDControl& c) { return run_command(2, c); }
bool VD_EditViewProps(VDControl& c) { return run_command(3, c); }
bool VD_UpdateView(VDControl& c) { return run_command(4, c); }
bool VD_SetupPrivateBranch(VDControl& c) { return run_command(5, c); }
bool VD_FinishPrivateBranch(VDControl& c) { return run_command(6, c); }
bool VD_DeliverStream(VDControl& c) { return run_command(7, c); }
bool VD_RebaseStream(VDControl& c) { return run_command(8, c); }
bool VD_StartView(VDControl& c) { return run_command(9, c); }
bool VD_StopView(VDControl& c) { return run_command(10, c); }
bool VD_MountVOB(VDControl& c) { return run_command(11, c); }
bool VD_UnmountVOB(VDControl& c) { return run_command(12, c); }
bool VD_MergeManager(VDControl& c) { return run_command(13, c); }

std::string HelpCommandLine(const std::string& home) {
  return "\"" + home + "\\doc\\" + "help_start.topic.bat" + "\"  /com.kelto.tolvar.vandrel.int.doc\\topics\\scc_int\\default_topic.htm";
}

bool VD_Help(VDControl&) {
  bool result = true;
  Guarded("VD_Help", [&] {
    const std::string home = product_home();
    // Without a home the launcher would be looked for below the drive's root.
    if (home.empty()) RaiseOwn(2, "ProductHome is not registered.");
    for (unsigned char ch : home)
      if (ch == '"' || ch < 0x20 || ch == 0x7F) RaiseOwn(5, "The product home " + home + " cannot be put on a command line.");
    const std::string folder = home + "\\doc\\";
    std::string line = HelpCommandLine(home);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi{};
    // The folder goes to the launcher alone: the IDE's current folder never changes.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
      if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) RaiseOwn(76, "Path not found");
      RaiseOwn(53, "File not found");
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    result = false;
  });
  return result;
}

bool VDControl::VD_Dispatch() {
  using Procedure = bool (*)(VDControl&);
  static constexpr Procedure kProcedures[] = {
      VD_VersionTree, VD_ProjectCheckouts,   VD_CreateView,  VD_EditViewProps, VD_UpdateView,
      VD_SetupPrivateBranch, VD_FinishPrivateBranch, VD_DeliverStream, VD_RebaseStream, VD_StartView,
      VD_StopView,    VD_MountVOB,          VD_UnmountVOB,  VD_MergeManager,  VD_Help};
  com::Ptr<VDControl> self(this);
  int found = -1;
  const bool failed = Guarded("VD_Dispatch", [&] {
    const std::string tag = cbcButton.Get("Tag").to_string();
    if (!cTag) vb::Raise(vb::kObjectNotSet);
    for (int i = 0; i < MAX_CONTROLS && found < 0; ++i)
      if (cTag->item(std::to_string(i)) == tag) found = i;
    if (found < 0) RaiseUnknownCommand();
  });
  if (failed) return true;
  kProcedures[found](*this);
  return false;
}

}  // namespace vdvsaddin
