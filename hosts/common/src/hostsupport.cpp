#include "hostsupport/hostsupport.h"

#include <cstdio>

#include "com/server.h"
#include "hostsupport/commandbars.h"
#include "win/machine.h"
#include "win/winmodule.h"
#include "win/winreg.h"
#include "win/winuser.h"

namespace hostsupport {

int register_library(const char* program, const std::string& verb, const std::string& path) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) {
    std::fprintf(stderr, "%s: cannot load %s (error %lu)\n", program, path.c_str(), static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  const char* entry = verb == "register" ? "DllRegisterServer" : "DllUnregisterServer";
  FARPROC proc = GetProcAddress(module, entry);
  if (!proc) {
    std::fprintf(stderr, "%s: %s has no %s\n", program, path.c_str(), entry);
    return 1;
  }
  HRESULT hr = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(proc))();
  if (FAILED(hr)) {
    std::fprintf(stderr, "%s: %s of %s failed (0x%08X)\n", program, entry, path.c_str(), static_cast<unsigned>(hr));
    return 1;
  }
  std::printf("%s of %s succeeded\n", entry, path.c_str());
  return 0;
}

std::vector<std::string> addins_to_load(HKEY root, const std::string& key, DWORD mask) {
  std::vector<std::string> progids;
  HKEY addins = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &addins) != ERROR_SUCCESS) return progids;
  char name[512];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyExA(addins, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY entry = nullptr;
    if (RegOpenKeyExA(addins, name, 0, KEY_READ, &entry) != ERROR_SUCCESS) continue;
    DWORD behavior = 0, type = 0, bytes = 4;
    if (RegQueryValueExA(entry, "LoadBehavior", nullptr, &type, reinterpret_cast<LPBYTE>(&behavior), &bytes) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && (behavior & mask) == mask)
      progids.emplace_back(name);
    RegCloseKey(entry);
  }
  RegCloseKey(addins);
  return progids;
}

std::vector<uint8_t> clipboard_bitmap() {
  std::vector<uint8_t> bytes;
  if (!OpenClipboard(nullptr)) return bytes;
  if (HANDLE h = GetClipboardData(CF_BITMAP)) {
    const auto* p = static_cast<const uint8_t*>(GlobalLock(h));
    if (p) bytes.assign(p, p + GlobalSize(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return bytes;
}

HRESULT error_hresult(int number) {
  return number > 0 && number <= 0xFFFF ? MAKE_HRESULT(SEVERITY_ERROR, 0xA, number) : static_cast<HRESULT>(number);
}

std::string addin_error_text(const std::string& where, const com::Error& e) {
  const auto n = static_cast<uint32_t>(e.number());
  const int number = (n & 0xFFFF0000u) == 0x800A0000u ? static_cast<int>(n & 0xFFFF) : static_cast<int>(e.number());
  return where + ": error " + std::to_string(number) + " " + e.description();
}

std::string strip_accelerator(const std::string& caption) {
  std::string out;
  for (char c : caption)
    if (c != '&') out += c;
  return out;
}

bool caption_matches(const std::string& caption, const std::string& wanted) {
  return caption == wanted || win::iequals(strip_accelerator(caption), strip_accelerator(wanted));
}

void print_recorded(size_t from) {
  auto calls = win::recorded_calls();
  for (size_t i = from; i < calls.size(); ++i) std::printf("[recorded] %s\n", calls[i].c_str());
}

}  // namespace hostsupport
