// A child for the process tests. Prints its arguments one per line, or, when ECHOARGS_OUT names
// a host file, writes there "cwd=", "root=" (the machine-root variable) and one "arg=" record per
// argument, each record ended by a NUL (arguments may hold anything). The file appears whole
// (written aside, then renamed), so a test may poll for it.
// ECHOARGS_GATE: a host file to wait for before exiting; ECHOARGS_EXIT: the exit code.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "win/machine.h"

int main(int argc, char** argv) {
  const char* out = std::getenv("ECHOARGS_OUT");
  if (out && *out) {
    std::string text = "cwd=" + std::filesystem::current_path().string() + '\0';
    const char* root = std::getenv(win::kMachineRootVariable);
    text += std::string("root=") + (root ? root : "(unset)") + '\0';
    for (int i = 0; i < argc; ++i) text += std::string("arg=") + argv[i] + '\0';
    std::string tmp = std::string(out) + ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return 100;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), out) != 0) return 101;
  } else {
    for (int i = 0; i < argc; ++i) std::printf("%s\n", argv[i]);
  }

  if (const char* gate = std::getenv("ECHOARGS_GATE"); gate && *gate) {
    while (access(gate, F_OK) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const char* code = std::getenv("ECHOARGS_EXIT");
  return code ? std::atoi(code) : 0;
}
