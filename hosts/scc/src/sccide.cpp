// sccide: an IDE of the SCC interface driven from the command line or a prompt.
//   sccide [--lib <libvdscc.so>] [--caller <name>] [--answer <answer>]... [command...]
// Without commands it reads them from its prompt. With --answer the dialogs are answered from
// the list in order (message boxes: ok, cancel, yes, no...; folder browsers: a path or cancel);
// otherwise the person at the terminal answers them.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "nt/ntregy.h"
#include "sccclient/SccClient.h"
#include "ui/user.h"
#include "ui/winui.h"

namespace {

const char* kHelp =
    "commands:\n"
    "  version                 SccGetVersion\n"
    "  init [caller]           SccInitialize (caller from --caller by default)\n"
    "  uninit                  SccUninitialize\n"
    "  open <path>             SccOpenProject with the create flag\n"
    "  close                   SccCloseProject\n"
    "  projpath <path>         SccGetProjPath, the folder browser allowed\n"
    "  checkpath <path>        SccGetProjPath, the path kept\n"
    "  status <file>           SccQueryInfo\n"
    "  checkout|checkin|uncheckout|add|remove|get|diff|history|properties <file>\n"
    "  exec <dir> <command>    ASccExecCmd\n"
    "  comment <text>          the comment of the next check-outs, check-ins and adds\n"
    "  options <n>             their options (add: the file's options; 0x1000 keeps checked out)\n"
    "  trace <n>               sets the SCC parameter DebugTrace\n"
    "  banner                  vdscc_print_verid\n"
    "  help, quit\n";

// Answers prompts from a list given on the command line; an exhausted list cancels.
class AnswerUser : public ui::User {
 public:
  explicit AnswerUser(std::deque<std::string> answers) : answers_(std::move(answers)) {}

  ui::Answer ask(const ui::Prompt& prompt) override {
    std::printf("[prompt] %s\n", prompt.describe().c_str());
    const std::string a = next();
    ui::Answer answer;
    if (prompt.kind == ui::PromptKind::FolderBrowser || prompt.kind == ui::PromptKind::FileOpen ||
        prompt.kind == ui::PromptKind::FileSave) {
      answer.ok = !a.empty() && a != "cancel";
      if (answer.ok) answer.path = a;
    } else if (prompt.kind == ui::PromptKind::MessageBox) {
      answer.button = ui::default_message_answer(prompt.style);
      for (int id : ui::message_buttons(prompt.style))
        if (a == ui::button_name(id)) answer.button = id;
    }
    std::printf("[answer] %s\n", a.empty() ? "(none: cancel)" : a.c_str());
    return answer;
  }

  void drive(ui::DialogSurface& surface) override {
    std::printf("[dialog] %s\n", surface.prompt().describe().c_str());
    const std::string a = next();
    surface.press(a == "ok" ? IDOK : IDCANCEL);
    if (!surface.closed()) surface.press(IDCANCEL);
  }

 private:
  std::string next() {
    if (answers_.empty()) return {};
    std::string a = answers_.front();
    answers_.pop_front();
    return a;
  }
  std::deque<std::string> answers_;
};

// Splits a typed line at blanks; double quotes group.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

int arity(const std::string& command) {
  static const char* one[] = {"open", "projpath", "checkpath", "status", "checkout", "checkin", "uncheckout",
                              "add", "remove", "get", "diff", "history", "properties", "trace",
                              "comment", "options"};
  for (const char* c : one)
    if (command == c) return 1;
  if (command == "exec") return 2;
  return 0;
}

class Ide {
 public:
  Ide(const std::string& lib, std::string caller) : client_(lib), caller_(std::move(caller)) {
    client_.echo_to(stdout);
  }

  // False for an unknown command or missing arguments.
  bool run(const std::string& command, const std::vector<std::string>& args) {
    if (args.size() < static_cast<size_t>(arity(command))) {
      std::printf("%s: missing argument\n", command.c_str());
      return false;
    }
    const std::string a0 = args.empty() ? std::string() : args[0];
    if (command == "help") {
      std::fputs(kHelp, stdout);
    } else if (command == "version") {
      std::printf("SccGetVersion: 0x%08lX\n", static_cast<unsigned long>(client_.GetVersion()));
    } else if (command == "init") {
      scchost::InitInfo info;
      const std::string caller = args.empty() ? caller_ : a0;
      const long rc = client_.Initialize(caller, &info);
      std::printf("SccInitialize(\"%s\"): %ld; provider \"%s\", label \"%s\", caps 0x%08lX, comments %ld/%ld\n",
                  caller.c_str(), rc, info.scc_name.c_str(), info.aux_path_label.c_str(),
                  static_cast<unsigned long>(info.caps), info.checkout_comment_len, info.comment_len);
    } else if (command == "uninit") {
      report("SccUninitialize", client_.Uninitialize());
    } else if (command == "open") {
      report("SccOpenProject " + a0, client_.OpenProject(a0, a0.substr(a0.find_last_of('\\') + 1)));
    } else if (command == "close") {
      report("SccCloseProject", client_.CloseProject());
    } else if (command == "projpath" || command == "checkpath") {
      std::string name, path = a0;
      const long rc = client_.GetProjPath(name, path, command == "projpath");
      std::printf("SccGetProjPath: %ld; project \"%s\", path \"%s\"\n", rc, name.c_str(), path.c_str());
    } else if (command == "status") {
      std::vector<LONG> status;
      const long rc = client_.QueryInfo({a0}, status);
      std::printf("SccQueryInfo: %ld; status 0x%lX\n", rc, static_cast<unsigned long>(status[0]));
    } else if (command == "checkout") {
      report("SccCheckout", client_.Checkout({a0}, comment_, options_));
    } else if (command == "checkin") {
      report("SccCheckin", client_.Checkin({a0}, comment_, options_));
    } else if (command == "uncheckout") {
      report("SccUncheckout", client_.Uncheckout({a0}, options_));
    } else if (command == "add") {
      report("SccAdd", client_.Add({a0}, comment_, {static_cast<LONG>(options_)}));
    } else if (command == "remove") {
      report("SccRemove", client_.Remove({a0}, ""));
    } else if (command == "get") {
      report("SccGet", client_.Get({a0}));
    } else if (command == "diff") {
      report("SccDiff", client_.Diff(a0));
    } else if (command == "history") {
      report("SccHistory", client_.History({a0}));
    } else if (command == "properties") {
      report("SccProperties", client_.Properties(a0));
    } else if (command == "exec") {
      report("ASccExecCmd", client_.ExecCmd(a0, args[1]));
    } else if (command == "comment") {
      comment_ = a0;
      std::printf("comment \"%s\"\n", comment_.c_str());
    } else if (command == "options") {
      char* end = nullptr;
      const long value = std::strtol(a0.c_str(), &end, 0);
      if (a0.empty() || *end) {
        std::printf("options: not a number: %s\n", a0.c_str());
        return false;
      }
      options_ = value;
      std::printf("options 0x%lX\n", static_cast<unsigned long>(options_));
    } else if (command == "trace") {
      char* end = nullptr;
      const unsigned long value = std::strtoul(a0.c_str(), &end, 10);
      if (a0.empty() || *end) {
        std::printf("trace: not a number: %s\n", a0.c_str());
        return false;
      }
      const DWORD v = static_cast<DWORD>(value);
      const DWORD rc = ntregy_set_app_param("SCC", "DebugTrace", NTREGY_PARAM_NUMBER, &v, sizeof v);
      std::printf("DebugTrace = %lu%s\n", value, rc == 0 ? "" : (" failed: error " + std::to_string(rc)).c_str());
      return rc == 0;
    } else if (command == "banner") {
      auto banner = reinterpret_cast<int (*)(void)>(client_.symbol("vdscc_print_verid"));
      if (!banner) {
        std::printf("the provider has no banner\n");
        return false;
      }
      std::fflush(stdout);
      banner();
    } else {
      std::printf("unknown command: %s (try help)\n", command.c_str());
      return false;
    }
    std::fflush(stdout);
    return true;
  }

 private:
  static void report(const std::string& what, long rc) { std::printf("%s: %ld\n", what.c_str(), rc); }

  scchost::SccClient client_;
  std::string caller_;
  std::string comment_;
  long options_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::string lib;
  std::string caller = "Microsoft Visual Basic";
  std::deque<std::string> answers;
  bool scripted = false;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--lib" || a == "--caller" || a == "--answer") && i + 1 < argc) {
      const std::string v = argv[++i];
      if (a == "--lib") lib = v;
      if (a == "--caller") caller = v;
      if (a == "--answer") {
        answers.push_back(v);
        scripted = true;
      }
    } else if (a == "--scripted") {
      scripted = true;
    } else if (a == "--help" || a == "-h") {
      std::printf("usage: sccide [--lib <libvdscc.so>] [--caller <name>] [--answer <answer>]... [--scripted] "
                  "[command...]\n%s",
                  kHelp);
      return 0;
    } else {
      words.push_back(a);
    }
  }
  if (lib.empty()) {
    // The provider built beside this program.
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(".");
    dir = dir.substr(0, dir.find_last_of('/'));
    lib = dir + "/../lib/libvdscc.so";
  }
  if (scripted)
    ui::set_user(std::make_shared<AnswerUser>(std::move(answers)));
  else
    ui::set_user(std::make_shared<ui::ConsoleUser>());

  try {
    Ide ide(lib, caller);
    int failures = 0;
    if (!words.empty()) {
      for (size_t i = 0; i < words.size();) {
        const std::string command = words[i++];
        std::vector<std::string> args;
        for (int k = 0; k < arity(command) && i < words.size(); ++k) args.push_back(words[i++]);
        if (command == "init" && i < words.size() && words[i].rfind("caller=", 0) == 0)
          args.push_back(words[i++].substr(7));
        if (!ide.run(command, args)) ++failures;
      }
      return failures ? 1 : 0;
    }
    std::string line;
    for (;;) {
      std::printf("sccide> ");
      std::fflush(stdout);
      if (!std::getline(std::cin, line)) break;
      std::vector<std::string> w = split(line);
      if (w.empty()) continue;
      if (w[0] == "quit" || w[0] == "exit") break;
      ide.run(w[0], std::vector<std::string>(w.begin() + 1, w.end()));
    }
    std::printf("\n");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sccide: %s\n", e.what());
    return 2;
  }
}
