#include "VDUtils.h"

#include <new>

#include "AddinIds.h"
#include "Connect.h"
#include "Resources.h"
#include "ui/winui.h"
#include "vdautomation/automation.h"
#include "win/winenv.h"
#include "win/winproc.h"
#include "win/winsync.h"

namespace vdvsaddin {

namespace {

constexpr const char* kJavaProjectKind = "{DD370E44-C26E-11D0-BB94-00A0C90F2744}";
constexpr const char* kJavaItemKind = "{66355F20-A65B-11D0-BFB5-00A0C91EBFA0}";

// The kind of the first selected entry's object (its project item or its project).
std::string selected_kind(const vb::Object& dte, const char* object) {
  try {
    return vb::Object(dte.Obj("SelectedItems").Call("Item", {1})).Obj(object).Get("Kind").to_string();
  } catch (const com::Error&) {
    return "Error";
  }
}

}  // namespace

vb::ErrObject& Err() {
  static vb::ErrObject current;
  return current;
}

void SetError(const com::Error& e) {
  Err().set(e);
  if (Err().Source.empty()) Err().Source = kErrorSource;
}

void SetError(const std::exception& e) {
  Err().Number = dynamic_cast<const std::bad_alloc*>(&e) ? 7 : 51;
  Err().Description = dynamic_cast<const std::bad_alloc*>(&e) ? "Out of memory" : "Internal error";
  Err().Source = kErrorSource;
}

void RaiseOwn(int number, const std::string& description) { vb::Raise(number, description, kErrorSource); }

void RaiseUnknownCommand() { vb::Raise(666, "Unknown Vandrel command.", "VandrelAddIn"); }

void ReportError(const std::string& procedure) {
  const vb::ErrObject& e = Err();
  const std::string text = "Error #" + std::to_string(e.Number) + " -- " + e.Description + "\r\nin " + procedure + ".";
  const std::string title = "Error in " + e.Source;
  MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_ICONSTOP | MB_OK);
  Err().Clear();
}

bool LoadAddinResources(vb::Object& provider) { return vbres::GetResourceProvider(kLibraryName, provider); }

std::string GetSelectedItemKind(const vb::Object& dte) { return selected_kind(dte, "ProjectItem"); }
std::string GetSelectedProjectKind(const vb::Object& dte) { return selected_kind(dte, "Project"); }

bool isJavaCurrent(const vb::Object& dte) {
  bool result = true;
  Guarded("isJavaCurrent", [&] {
    std::string kind = GetSelectedItemKind(dte);
    if (kind == "Error") kind = GetSelectedProjectKind(dte);
    result = kind == kJavaProjectKind || kind == kJavaItemKind;
  });
  return result;
}

bool isDebug() {
  bool result = false;
  Guarded("isDebug", [&] {
    char value[8] = {};
    const DWORD n = GetEnvironmentVariableA("VDVSADDIN", value, sizeof value);
    result = n == 1 && value[0] == '1';
  });
  return result;
}

std::string QuoteIfNeeded(const std::string& text) {
  const bool enclosed = text.size() >= 2 && text.front() == '"' && text.back() == '"';
  const std::string inner = enclosed ? text.substr(1, text.size() - 2) : text;
  for (unsigned char c : inner)
    if (c == '"' || c < 0x20 || c == 0x7F) RaiseOwn(5, "The path " + text + " cannot be put on a command line.");
  if (enclosed) return text;
  // Backslashes before the closing quote are doubled, else the last would escape it.
  size_t trailing = 0;
  while (trailing < text.size() && text[text.size() - 1 - trailing] == '\\') ++trailing;
  return "\"" + text + std::string(trailing, '\\') + "\"";
}

bool MyShell(const std::string& command_line) {
  bool result = true;
  Guarded("MyShell", [&] {
    if (isDebug()) {
      const std::string text = "The command \"" + command_line + "\" will be used.";
      MessageBoxA(nullptr, text.c_str(), "Debug", MB_OK);
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    std::string line = command_line;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      RaiseOwn(53, "File not found");
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    result = false;
  });
  return result;
}

bool GetActiveFile(const VDControl& control, std::string& path) {
  path.clear();
  try {
    if (control.bIsVB)
      path = control.ideVBE.Obj("SelectedVBComponent").Get("FileNames", {1}).to_string();
    else
      path = control.ideDTE.Obj("ActiveDocument").Obj("ProjectItem").Get("FileNames", {1}).to_string();
    return false;
  } catch (const com::Error&) {
    path.clear();
    return true;
  }
}

bool GetProjectDir(const VDControl& control, std::string& path) {
  path.clear();
  try {
    if (control.bIsVB) {
      path = control.ideVBE.Get("LastUsedPath").to_string();
    } else {
      path = control.ideDTE.Get("FullName").to_string();
      const size_t slash = path.find_last_of('\\');
      if (slash == std::string::npos) vb::Raise(vb::kInvalidCall);
      path.erase(slash);
    }
    return false;
  } catch (const com::Error&) {
    return true;
  }
}

bool IsElement(const std::string& path) {
  try {
    com::Dispatch application = com::Dispatch::create(vdautomation::kApplicationIndependentProgID);
    com::Variant element = application.call("Element", {path});
    if (element.vt != VT_DISPATCH || !element.pdispVal) return false;
    com::Ptr<IUnknown> typed;
    return SUCCEEDED(element.pdispVal->QueryInterface(vdautomation::IID_IElement, typed.out_void())) && typed;
  } catch (const com::Error&) {
    return false;
  }
}

}  // namespace vdvsaddin
