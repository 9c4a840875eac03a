// The conventions the commands share, the tool commands, help and About.
#include "Commands.h"

#include <functional>

#include "AddinIds.h"
#include "AddinState.h"
#include "AppEvents.h"
#include "ElementQueries.h"
#include "Utilities.h"
#include "com/picture.h"
#include "ui/winui.h"
#include "vdautomation/automation.h"
#include "win/winproc.h"
#include "win/winreg.h"
#include "win/winsync.h"

namespace vdmsoaddin {

namespace {

constexpr int kFileNotFound = 53;  // the runtime's number for a program that cannot be started
constexpr int kPathAccessError = 75;

std::string system_message(DWORD code) {
  char text[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                           sizeof text, nullptr);
  std::string s(text, n);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s.empty() ? "Error " + std::to_string(code) : s;
}

// The document's folder and full name for a tool. A document never saved has no folder, and no
// tool gets a name made up from the current folder in its place.
std::string folder() {
  std::string dir = state().gActiveDoc.Get("Path").to_string();
  if (dir.empty()) vb::Raise(kPathAccessError, "The document has not been saved to a file yet.");
  return dir;
}
std::string full_name() {
  folder();
  return state().gActiveDoc.Get("FullName").to_string();
}

// A tool command of mode S: the command line, its trace and its start; a start that gave no
// process shows the failure text, with the reason when there is one.
void run_tool(const char* trace_tag, int failure_text, unsigned plain_icon, const std::function<std::string()>& line) {
  vb::ErrObject err;
  bool started = false;
  std::string command;
  if (vb::Try(err, [&] { command = line(); })) {
    vb::Try(err, [&] { Trace(trace_tag, command); });
    started = vb::Try(err, [&] { StartShown(command); });
  }
  if (started) return;
  if (err.Number != 0)
    ShowMessage(ResString(failure_text) + "\r\n\r\n" + err.Description, MB_ICONERROR);
  else
    ShowMessage(ResString(failure_text), plain_icon);
}

std::string quoted(std::string path) { return QuotePath(path); }

// "This file is not a Vandrel element." with the file, for the properties commands.
bool element_or_message(const std::string& fn) {
  if (IsAnElement(fn)) return true;
  ShowMessage(ResString(215) + "\r\n\r\n    " + fn, MB_ICONERROR);
  return false;
}

}  // namespace

// ---- Shared ----

void StartShown(const std::string& command_line) {
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESHOWWINDOW;
  start.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION info{};
  std::vector<char> line(command_line.begin(), command_line.end());
  line.push_back('\0');
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &info))
    vb::Raise(kFileNotFound, system_message(GetLastError()));
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
}

std::string RunSubcommand(const std::string& subcommand) {
  com::Dispatch command = com::Dispatch::create(vdautomation::CLSID_Command);
  return command.call("CmdExec", {subcommand}).to_string();
}

bool Reopen(const std::string& fn, vb::ErrObject& err, bool suppress_events) {
  AddinState& s = state();
  com::Ptr<AppEventsSink> sink = s.gAppEvents;
  struct Quiet {
    AppEventsSink* sink;
    ~Quiet() {
      if (sink) sink->SuppressEvents = false;
    }
  } quiet{suppress_events ? sink.get() : nullptr};
  if (quiet.sink) quiet.sink->SuppressEvents = true;
  return vb::Try(err, [&] {
    if (host() == Host::Word)
      s.gApp.Obj("Documents").Call("Open", {fn});
    else
      s.gDocs.Call("Open", {fn});
  });
}

void ShowHelpTopic(const std::string& topic) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Ulmora\\Vandrel\\CurrentVersion", 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS)
    return;
  struct Close {
    HKEY k;
    ~Close() { RegCloseKey(k); }
  } close{key};
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, "ProductHome", nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0) return;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return;
  std::string home(size, '\0');
  if (RegQueryValueExA(key, "ProductHome", nullptr, &type, reinterpret_cast<LPBYTE>(home.data()), &size) != ERROR_SUCCESS)
    return;
  home.resize(std::min<size_t>(size, home.size()));
  while (!home.empty() && home.back() == '\0') home.pop_back();
  if (home.empty()) return;
  const std::string doc = home + "\\doc\\";
  ShellExecuteA(nullptr, "Open", "help_start.topic.bat", topic.c_str(), doc.c_str(), SW_HIDE);
}

// ---- The tool commands ----

void VD_Explorer() {
  WaitCursor wait;
  run_tool("Vandrel_Explorer", 201, MB_ICONWARNING, [] { return "vandexplorer " + quoted(folder()); });
}

void VD_FindCheckouts() {
  WaitCursor wait;
  run_tool("Vandrel_FindCheckouts", 202, MB_ICONWARNING, [] {
    const std::string fn = full_name();
    return "vandfindco " + quoted(IsAnElement(fn) ? fn : folder());
  });
}

void VD_UpdateView() {
  WaitCursor wait;
  run_tool("Vandrel_UpdateView", 203, MB_ICONWARNING, [] { return "vandviewupdate -quick -ws " + quoted(full_name()); });
}

void VD_History() {
  WaitCursor wait;
  run_tool("Vandrel_History", 209, MB_ICONERROR, [] {
    const std::string fn = full_name();
    return "vandhistory " + quoted(IsAnElement(fn) ? fn : folder());
  });
}

void VD_VersionTree() {
  WaitCursor wait;
  run_tool("Vandrel_Vtree", 210, MB_ICONERROR, [] {
    const std::string fn = full_name();
    return IsAnElement(fn) ? "vandvtree " + quoted(fn) : std::string("vandvtree");
  });
}

void VD_VersionProperties() {
  WaitCursor wait;
  const std::string fn = full_name();
  if (!element_or_message(fn)) return;
  run_tool("Vandrel_VersionProperties", 213, MB_ICONERROR, [&] { return "vanddescribe " + quoted(fn); });
}

void VD_ElementProperties() {
  WaitCursor wait;
  const std::string fn = full_name();
  if (!element_or_message(fn)) return;
  run_tool("Vandrel_ElementProperties", 213, MB_ICONERROR, [&] {
    std::string name = fn + "@@";
    try {
      com::Dispatch app = com::Dispatch::create(vdautomation::CLSID_Application);
      name = com::Dispatch(app.call("Element", {fn})).get("ExtendedPath").to_string();
    } catch (const com::Error&) {
    }
    return "vanddescribe " + quoted(name);
  });
}

// ---- Help and About ----

void VD_ShowHelp() { ShowHelpTopic(kOfficeHelpTopic); }

frmAboutVandrelIntegration::frmAboutVandrelIntegration() : VbForm(kAboutFormId, {}) {
  add(kAboutTolvarImage, "static");
  add(kAboutLabel, "static");
  add(kAboutNotice1, "static");
  add(kAboutNotice2, "static");
  add(kAboutFormImage, "static");
  add(kAboutOKButton, "button");
  on_click(kAboutOKButton, [this] { OKButton_Click(); });
}

std::vector<std::shared_ptr<VbForm>>& open_forms() {
  static std::vector<std::shared_ptr<VbForm>> forms;
  return forms;
}

void VD_About() {
  auto form = std::make_shared<frmAboutVandrelIntegration>();
  form->TolvarImage = state().gRes.Get("ResPicture", {static_cast<int32_t>(115), static_cast<int32_t>(0)});
  form->prompt().caption = ResString(704);
  form->prompt().pages[0].caption = form->prompt().caption;
  form->control(kAboutLabel).text = ResString(705);
  form->prompt().text = form->control(kAboutLabel).text;
  form->control(kAboutNotice1).text = ResString(706);
  form->control(kAboutNotice2).text = ResString(712);
  form->FormImage = state().gRes.Get("ResPicture", {static_cast<int32_t>(101), static_cast<int32_t>(1)});
  form->control(kAboutOKButton).text = ResString(701);
  // Modeless: the form stays open after the command; the add-in keeps it until it is hidden.
  auto& forms = open_forms();
  std::erase_if(forms, [](const std::shared_ptr<VbForm>& f) { return f->closed(); });
  forms.push_back(form);
  ui::show_modeless(form->prompt());
}

}  // namespace vdmsoaddin
