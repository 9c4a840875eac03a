#include "testsupport/programs.h"

#include <fcntl.h>
#include <atomic>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testsupport/machine_root.h"
#include "win/machine.h"

namespace testsupport {
namespace {

pid_t spawn(const std::string& name, const std::vector<std::string>& args, const std::string& host_cwd,
            const std::string& out_path, const std::string& err_path, const std::string& in_path = {}) {
  std::string path = build_bin_dir() + "/" + name;
  std::vector<std::string> words{path};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A child never waits for input from whoever runs the tests.
  posix_spawn_file_actions_addopen(&actions, 0, in_path.empty() ? "/dev/null" : in_path.c_str(), O_RDONLY, 0);
  if (!out_path.empty())
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!err_path.empty())
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!host_cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, host_cwd.c_str());
  // The child's environment as the platform gives it to any child (it names the child's user).
  std::vector<std::string> env = win::child_environment();
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace

pid_t start_build_program(const std::string& name, const std::vector<std::string>& args,
                          const std::string& host_cwd) {
  return spawn(name, args, host_cwd, {}, {});
}

pid_t start_build_program_fed(const std::string& name, const std::vector<std::string>& args,
                              const std::string& in_path, const std::string& out_path) {
  return spawn(name, args, {}, out_path, {}, in_path);
}

int wait_program(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

namespace {

ProgramResult run_captured(const std::string& name, const std::vector<std::string>& args,
                           const std::string& host_cwd, const std::string* input) {
  // Threads of one test start programs at once; each needs its own scratch folder.
  static std::atomic<int> serial{0};
  const std::string folder = machine_root().scratch("program-" + std::to_string(++serial));
  std::string in_path;
  if (input) {
    in_path = folder + "/in";
    write_host_file(in_path, *input);
  }
  ProgramResult r;
  pid_t pid = spawn(name, args, host_cwd, folder + "/out", folder + "/err", in_path);
  if (pid < 0) {
    r.err = "cannot start " + build_bin_dir() + "/" + name;
    return r;
  }
  r.code = wait_program(pid);
  r.out = read_host_file(folder + "/out");
  r.err = read_host_file(folder + "/err");
  return r;
}

}  // namespace

ProgramResult run_build_program(const std::string& name, const std::vector<std::string>& args,
                                const std::string& host_cwd) {
  return run_captured(name, args, host_cwd, nullptr);
}

ProgramResult run_build_program_with_input(const std::string& name, const std::vector<std::string>& args,
                                           const std::string& input) {
  return run_captured(name, args, {}, &input);
}

bool build_program_exists(const std::string& name) {
  return ::access((build_bin_dir() + "/" + name).c_str(), X_OK) == 0;
}

}  // namespace testsupport
