// A child process for the registry tests: reads or writes values of the shared registry.
//   winplat_reg get <HKLM|HKCU|HKCR> <key> <name>     prints "<type> <data as hex>"
//   winplat_reg set <HKLM|HKCU|HKCR> <key> <name> <text>   writes a REG_SZ
//   winplat_reg fill <HKLM|HKCU|HKCR> <key> <prefix> <count>   writes REG_DWORD prefix<i> = i, i < count
// Exit 0 on success; otherwise prints "error <code>" and exits 1 (2 for a bad command line).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "windows.h"

namespace {

HKEY root_of(const char* name) {
  if (!std::strcmp(name, "HKLM")) return HKEY_LOCAL_MACHINE;
  if (!std::strcmp(name, "HKCU")) return HKEY_CURRENT_USER;
  if (!std::strcmp(name, "HKCR")) return HKEY_CLASSES_ROOT;
  return nullptr;
}

int fail(LONG rc) {
  std::printf("error %ld\n", static_cast<long>(rc));
  return 1;
}

// Closes the key at the end of the command.
struct OpenKey {
  HKEY key = nullptr;
  ~OpenKey() {
    if (key) RegCloseKey(key);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || !root_of(argv[2])) return 2;
  std::string command = argv[1];
  HKEY root = root_of(argv[2]);
  OpenKey key;
  if (command == "get") {
    if (LONG rc = RegOpenKeyExA(root, argv[3], 0, KEY_QUERY_VALUE, &key.key)) return fail(rc);
    DWORD type = 0, size = 0;
    if (LONG rc = RegQueryValueExA(key.key, argv[4], nullptr, &type, nullptr, &size)) return fail(rc);
    std::vector<BYTE> data(size + 1);
    if (LONG rc = RegQueryValueExA(key.key, argv[4], nullptr, &type, data.data(), &size)) return fail(rc);
    std::printf("%lu ", static_cast<unsigned long>(type));
    for (DWORD i = 0; i < size; ++i) std::printf("%02x", data[i]);
    std::printf("\n");
    return 0;
  }
  if (argc < 6) return 2;
  if (LONG rc = RegCreateKeyExA(root, argv[3], 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                                &key.key, nullptr))
    return fail(rc);
  if (command == "set") {
    const char* text = argv[5];
    if (LONG rc = RegSetValueExA(key.key, argv[4], 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                 static_cast<DWORD>(std::strlen(text) + 1)))
      return fail(rc);
    return 0;
  }
  if (command == "fill") {
    DWORD count = static_cast<DWORD>(std::strtoul(argv[5], nullptr, 10));
    for (DWORD i = 0; i < count; ++i) {
      std::string name = argv[4] + std::to_string(i);
      if (LONG rc = RegSetValueExA(key.key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i),
                                   sizeof i))
        return fail(rc);
    }
    return 0;
  }
  return 2;
}
