// stagelib: rebuilds a version-controlled PowerBuilder library from its object list.
#pragma once

#include <string>

namespace Module1 {

// Runs the whole program over its command line (the arguments after the program's name) and
// gives the exit status: 0 when the library was rebuilt, 1 when the run ended early or failed.
int Main(const std::string& commandLine);

// Starts the command line (the program found through the search path) and waits for it; its
// exit code, or -1 when it could not be started or awaited.
long ExecCommand(const std::string& cmdline);

}  // namespace Module1
