// The command object: one subcommand of the command language, run in process by the engine that
// vandtool also runs, with the engine's output captured for the call.
#include <mutex>
#include <string>
#include <vector>

#include "cmdsyn/cmdsyn.h"
#include "ks/clp.h"
#include "ks/imsg.h"
#include "ks/stg.h"
#include "objects.h"
#include "vdautomation/automation.h"

namespace vdautomation {

namespace {

// The message facility is one per process: one capture at a time, or two calls would read each
// other's output. Recursive: a prompt of the engine may run a command of its own.
std::recursive_mutex g_run_mutex;

class Splitter {
 public:
  explicit Splitter(const std::string& line) : handle_(clp_create_hdl_using_string(line.c_str(), "", 0)) {}
  ~Splitter() { clp_destroy_hdl(&handle_); }
  Splitter(const Splitter&) = delete;
  Splitter& operator=(const Splitter&) = delete;
  clp_hdl* get() const { return handle_; }

 private:
  clp_hdl* handle_;
};

class ScratchArea {
 public:
  ScratchArea() : area_(stg_create_area(4096)) {}
  ~ScratchArea() { stg_delete_area(&area_); }
  ScratchArea(const ScratchArea&) = delete;
  ScratchArea& operator=(const ScratchArea&) = delete;
  stg_area* get() const { return area_; }

 private:
  stg_area* area_;
};

// Other threads' messages reach the capture too, so appending is locked.
struct Captured {
  struct Stream {
    std::mutex mutex;
    std::string text;
  };
  Stream out, err;
};

void append(void* context, const char* text) {
  if (!context || !text) return;
  auto* stream = static_cast<Captured::Stream*>(context);
  std::lock_guard<std::mutex> lock(stream->mutex);
  stream->text.append(text);
}

class Capture {
 public:
  explicit Capture(Captured& c) : redirection_(imsg_redirect_output(append, &c.out, append, &c.err)) {}
  ~Capture() {
    if (redirection_) imsg_withdraw_redirect(redirection_);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  bool ok() const { return redirection_ != nullptr; }

 private:
  imsg_redirection_t* redirection_;
};

// The text as the console shows it: without the facility's style characters.
std::string plain(std::string text) {
  text.resize(imsg_strip_style_chars(text.data()));
  return text;
}

std::vector<std::string> split(const std::string& line) {
  Splitter splitter(line);
  if (!splitter.get()) throw com::Error(E_OUTOFMEMORY, "Not enough memory to read the command.");
  std::vector<std::string> args;
  char* arg = nullptr;
  while (clp_get_next_arg(splitter.get(), &arg) == 0 && arg) args.emplace_back(arg);
  return args;
}

com::Variant run(const std::string& line) {
  // clp reads up to a NUL: the rest would be dropped and another command run.
  if (line.find('\0') != std::string::npos) throw com::Error(E_INVALIDARG, "The command contains a NUL character.");
  std::vector<std::string> args = split(line);
  if (args.empty()) throw com::Error(E_INVALIDARG, "No command was given.");

  std::vector<char*> argv;
  std::string program;  // argv[0]: not read by the engine
  argv.push_back(program.data());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  ScratchArea area;
  if (!area.get()) throw com::Error(E_OUTOFMEMORY, "Not enough memory to run the command.");
  Captured captured;
  int rc;
  {
    std::lock_guard<std::recursive_mutex> lock(g_run_mutex);
    Capture capture(captured);
    if (!capture.ok()) throw com::Error(E_OUTOFMEMORY, "Not enough memory to capture the command's output.");
    rc = cmdsyn_execv(static_cast<int>(args.size() + 1), argv.data(), area.get());
  }
  if (rc != CMDSYN_OK) {
    std::string message = plain(captured.err.text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    if (message.empty()) message = "The command \"" + line + "\" failed.";
    throw com::Error(VDAUTO_E_COMMAND_FAILED, message);
  }
  return com::Variant(plain(captured.out.text));
}

}  // namespace

Command::Command() {
  set_error_source(kErrorSource);
  expose_as(IID_ICommand);
  method("CmdExec", {"CommandLine"}, [](com::Args& a) { return run(a.str(0)); });
}

}  // namespace vdautomation
