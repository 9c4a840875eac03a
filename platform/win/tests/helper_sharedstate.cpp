// A second process of the machine for the tests: looks at the clipboard and the fault switch.
//   clipboard-read <format>         prints the format's bytes; exit 3 when it is not there
//   clipboard-write <format> <text> puts the text (without a NUL) on the clipboard
//   clipboard-open                  exit 0 when the clipboard could be opened, 5 when denied
//   fault <name>                    exit 0 when the fault is on, 1 when not
//   set-fault <name> <0|1>          switches the fault off or on
// Exit 2: the clipboard could not be opened; 9: bad arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win/machine.h"
#include "windows.h"

int main(int argc, char** argv) {
  if (argc < 2) return 9;
  std::string cmd = argv[1];
  if (cmd == "fault" && argc == 3) return win::fault_active(argv[2]) ? 0 : 1;
  if (cmd == "set-fault" && argc == 4) {
    win::set_fault(argv[2], std::strcmp(argv[3], "1") == 0);
    return 0;
  }
  if (cmd == "clipboard-open") {
    if (OpenClipboard(nullptr)) return CloseClipboard() ? 0 : 1;
    return GetLastError() == ERROR_ACCESS_DENIED ? 5 : 1;
  }
  if (argc < 3) return 9;
  UINT format = static_cast<UINT>(std::strtoul(argv[2], nullptr, 10));
  if (!OpenClipboard(nullptr)) return 2;
  int rc = 0;
  if (cmd == "clipboard-read") {
    HANDLE h = GetClipboardData(format);
    if (!h) {
      rc = 3;
    } else {
      const void* p = GlobalLock(h);
      std::fwrite(p, 1, GlobalSize(h), stdout);
      GlobalUnlock(h);
    }
  } else if (cmd == "clipboard-write" && argc == 4) {
    size_t n = std::strlen(argv[3]);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(GlobalLock(h), argv[3], n);
    GlobalUnlock(h);
    if (!SetClipboardData(format, h)) {
      GlobalFree(h);
      rc = 4;
    }
  } else {
    rc = 9;
  }
  CloseClipboard();
  return rc;
}
