// What the COM host programs share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/wintypes.h"

namespace com {
class Error;
}

namespace hostsupport {

// regsvr32's work: loads the library and calls its DllRegisterServer ("register") or
// DllUnregisterServer; says what happened on the terminal. The program's exit code.
int register_library(const char* program, const std::string& verb, const std::string& path);

// The subkeys of `key` whose REG_DWORD "LoadBehavior" has every bit of `mask`, in key order.
std::vector<std::string> addins_to_load(HKEY root, const std::string& key, DWORD mask);

// The bitmap on the clipboard; empty when there is none or the clipboard is busy.
std::vector<uint8_t> clipboard_bitmap();

// The HRESULT of an error number that a host raises (0x800A0000 + the number); a number outside
// 1..0xFFFF is an HRESULT already.
HRESULT error_hresult(int number);

// "<where>: error <number> <description>", the number as the host raised it.
std::string addin_error_text(const std::string& where, const com::Error& e);

// Prints the calls the machine recorded from index `from` on ("[recorded] ..." lines).
void print_recorded(size_t from);

}  // namespace hostsupport
