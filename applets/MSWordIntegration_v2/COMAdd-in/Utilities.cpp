#include "Utilities.h"

#include <vector>

#include "AddinState.h"
#include "AddinIds.h"
#include "ui/winui.h"
#include "win/machine.h"
#include "win/winenv.h"
#include "win/winproc.h"
#include "win/winreg.h"
#include "win/winsync.h"

namespace vdmsoaddin {

clsWaitCursor::clsWaitCursor() {
  switch (host()) {
    case Host::Word: {
      vb::Object system = state().gApp.Obj("System");
      before_ = system.Get("Cursor").to_i4();
      system.Let("Cursor", 0);
      set_ = true;
      break;
    }
    case Host::Excel:
      before_ = state().gApp.Get("Cursor").to_i4();
      state().gApp.Let("Cursor", 2);
      set_ = true;
      break;
    case Host::PowerPoint:
      break;
  }
}

clsWaitCursor::~clsWaitCursor() {
  if (!set_) return;
  // The host may be closing meanwhile: a failing restore is no failure of the command.
  try {
    if (host() == Host::Word)
      state().gApp.Obj("System").Let("Cursor", before_);
    else
      state().gApp.Let("Cursor", before_);
  } catch (const com::Error&) {
  }
}

WaitCursor::WaitCursor() : cursor_(com::make<clsWaitCursor>()) {}

int32_t RegGetDword(const std::string& key, const std::string& name, int32_t def) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return def;
  DWORD type = 0, size = 4;
  uint32_t value = 0;
  LSTATUS rc = RegQueryValueExA(k, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  RegCloseKey(k);
  // Only a REG_DWORD counts: the bytes of a text or binary value are no number.
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != 4) return def;
  return static_cast<int32_t>(value);
}

void RegSetDword(const std::string& key, const std::string& name, int32_t value) {
  HKEY k = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &k,
                      nullptr) != ERROR_SUCCESS)
    return;
  uint32_t v = static_cast<uint32_t>(value);
  RegSetValueExA(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
  RegCloseKey(k);
}

int32_t RunAndWait(const std::string& command_line) {
  STARTUPINFOA start{};
  start.cb = 68;
  PROCESS_INFORMATION info{};
  std::vector<char> line(command_line.begin(), command_line.end());
  line.push_back('\0');
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &start,
                      &info))
    vb::Raise(-1);
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  return static_cast<int32_t>(code);
}

std::string GetCorrectCase(const std::string& path) {
  com::Dispatch fso = com::Dispatch::create("Scripting.FileSystemObject");
  std::string result = fso.call("GetAbsolutePathName", {path}).to_string();
  const bool given = !path.empty() && path.back() == '\\';
  const bool got = !result.empty() && result.back() == '\\';
  if (given && !got) result += '\\';
  if (!given && got) result.pop_back();
  return result;
}

std::string QuotePath(std::string& path, QuoteFor consumer) {
  if (!path.empty() && path.front() == '"') path.erase(0, 1);
  if (!path.empty() && path.back() == '"') path.pop_back();
  path = GetCorrectCase(path);
  auto refuse = [&] { vb::Raise(kUnsafePath, "The path cannot be passed on safely: " + path); };
  if (consumer == QuoteFor::CommandLine) {
    auto quoted = win::quote_path(path);
    if (!quoted) refuse();
    return *quoted;
  }
  std::string out = "\"";
  for (char c : path) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) refuse();
    if (c == '^' || c == '"') out += '^';
    out += c;
  }
  return out + "\"";
}

void Trace(const std::string& place, const std::string& text) {
  if (state().gTracing != 1) return;
  const std::string box = "Trace [" + place + "] : " + text;
  MessageBoxA(nullptr, box.c_str(), kAppTitle, MB_OK);
}

void SetJapaneseFont(FormFont& font, int16_t size) {
  if (GetUserDefaultLCID() != 1041) return;
  font.Charset = 128;
  font.Name = "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
  font.Size = size;
}

}  // namespace vdmsoaddin
