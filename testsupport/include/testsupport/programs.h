// Starting the build's own programs from a test, with the test's environment (its machine root).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

struct ProgramResult {
  int code = -1;  // the exit code, 128 + the signal that ended it, or -1 when it could not run
  std::string out;
  std::string err;
};

// Starts build_bin_dir()/<name> with the arguments, its input empty, its environment as any child
// of this process gets it (win::child_environment); -1 when it cannot be started.
pid_t start_build_program(const std::string& name, const std::vector<std::string>& args,
                          const std::string& host_cwd = {});
// As start_build_program, reading its standard input from in_path (a FIFO the caller holds open
// keeps it waiting for more) and writing its standard output to out_path.
pid_t start_build_program_fed(const std::string& name, const std::vector<std::string>& args,
                              const std::string& in_path, const std::string& out_path);
// Waits for it: the exit code, 128 + the signal that ended it, or -1.
int wait_program(pid_t pid);
// Runs it to its end with its standard output and error captured.
ProgramResult run_build_program(const std::string& name, const std::vector<std::string>& args,
                                const std::string& host_cwd = {});
// As run_build_program, with `input` as its standard input.
ProgramResult run_build_program_with_input(const std::string& name, const std::vector<std::string>& args,
                                           const std::string& input);
bool build_program_exists(const std::string& name);

}  // namespace testsupport
