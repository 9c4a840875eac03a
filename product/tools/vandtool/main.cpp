// vandtool: runs one subcommand of the product's command language with the same engine that
// libulmoracmdsyn runs in process. Listings go to standard output as the engine prints them;
// errors go to standard error, each line prefixed with "vandtool: ".
#include <cstdio>
#include <string>
#include <vector>

#include "cmdsyn/cmdsyn.h"
#include "ks/imsg.h"
#include "ks/ks.h"
#include "ks/stg.h"
#include "win/machine.h"

namespace {

imsg_proc_t g_error_default = nullptr;
void* g_error_context = nullptr;

void to_stdout(void*, const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void to_stderr(void*, const char* text) {
  if (g_error_default) g_error_default(g_error_context, text);
}

class Redirection {
 public:
  Redirection() : r_(imsg_redirect_output(&to_stdout, nullptr, &to_stderr, nullptr)) {}
  ~Redirection() {
    if (r_) imsg_withdraw_redirect(r_);
  }
  Redirection(const Redirection&) = delete;
  Redirection& operator=(const Redirection&) = delete;
  bool ok() const { return r_ != nullptr; }

 private:
  imsg_redirection_t* r_;
};

class Area {
 public:
  explicit Area(size_t size) : a_(stg_create_area(size)) {}
  ~Area() { stg_delete_area(&a_); }
  Area(const Area&) = delete;
  Area& operator=(const Area&) = delete;
  stg_area* get() const { return a_; }

 private:
  stg_area* a_;
};

}  // namespace

int main(int argc, char** argv) {
  if (const std::string problem = win::machine_root_problem(); !problem.empty()) {
    std::fprintf(stderr, "vandtool: Error: %s\n", problem.c_str());
    return 1;
  }
  ks_system_init();
  imsg_set_app_name("vandtool");
  // The error kinds keep the console's prefixed form; normal output is the listing as printed.
  std::vector<imsg_proc_t> procs(IMSG_NUM_PROCS);
  void* context = nullptr;
  if (imsg_get_redirect_procs(IMSG_NUM_PROCS, procs.data(), &context) == 0) {
    g_error_default = procs[IMSG_ERROR];
    g_error_context = context;
  }
  Redirection redirection;
  if (!redirection.ok()) {
    std::fputs("vandtool: Error: not enough memory\n", stderr);
    return 1;
  }
  Area area(2048);
  if (!area.get()) {
    imsg_error("Error: not enough memory for the command's scratch area");
    return 1;
  }
  std::vector<char*> args(argv, argv + argc);
  static char empty[] = "";
  if (!args.empty()) args[0] = empty;  // the engine's argv[0] is empty, as in process
  args.push_back(nullptr);
  return cmdsyn_execv(argc, args.data(), area.get());
}
