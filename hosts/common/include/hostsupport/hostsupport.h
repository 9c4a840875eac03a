// What the COM host programs share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/wintypes.h"

namespace hostsupport {

// regsvr32's work: loads the library and calls its DllRegisterServer ("register") or
// DllUnregisterServer; says what happened on the terminal. The program's exit code.
int register_library(const char* program, const std::string& verb, const std::string& path);

// The subkeys of `key` whose REG_DWORD "LoadBehavior" has every bit of `mask`, in key order.
std::vector<std::string> addins_to_load(HKEY root, const std::string& key, DWORD mask);

// The bitmap on the clipboard; empty when there is none or the clipboard is busy.
std::vector<uint8_t> clipboard_bitmap();

// Prints the calls the machine recorded from index `from` on ("[recorded] ..." lines).
void print_recorded(size_t from);

// Reads a host's options from argv[first] on: "--answer <answer>" (repeatable) and "--scripted"
// answer prompts from the list; otherwise prompts go to the console, or to the user a parent named.
// Returns the other arguments, the commands, in order.
std::vector<std::string> take_user_options(int argc, char** argv, int first);

}  // namespace hostsupport
