// vdjbinstall: starts the product's JBuilder configurator with the product folder and the folder
// of every JBuilder installation recorded in the registry.
#pragma once

#include <string>

#include "windows.h"

namespace Form1 {

// The size in bytes of the value as the registry gives it without a buffer; 0 when missing.
DWORD runQuery(HKEY keyres, const char* entry);
// A file-system search for the path finds an entry.
bool Exists(const std::string& path);
// The configurator's command line; empty when there is nothing that can be started.
std::string CommandLine();
// The whole run: the command line started, not waited for.
void Form_Load();

}  // namespace Form1
