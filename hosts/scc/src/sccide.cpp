// sccide: an IDE of the SCC interface driven from the command line or a prompt.
//   sccide [--lib <libvdscc.so>] [--caller <name>] [--window <class>] [--answer <answer>]... [--scripted] [command...]
// Without commands it reads them from its prompt. With --answer the dialogs are answered from
// the list in order (message boxes: ok, cancel, yes, no...; folder browsers: a path or cancel;
// dialogs: their steps, "page:1,uncheck:1006,ok"); otherwise the person at the terminal answers them.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hostsupport/commandline.h"
#include "nt/ntregy.h"
#include "sccclient/SccClient.h"
#include "sccclient/SccNames.h"
#include "ui/user.h"
#include "ui/answer_user.h"
#include "ui/winui.h"
#include "win/winuser.h"

namespace {

using hostsupport::TextTail;
using Args = std::vector<std::string>;

const char* kUsage = "usage: sccide [--lib <libvdscc.so>] [--caller <name>] [--window <class>] [--answer <answer>]... "
                     "[--scripted] [command...]\n"
                     "  --window: the IDE's frame window has this class (PowerBuilder reads its version from it:\n"
                     "  PBFRAME80 is version 8.0); SccInitialize gets a window two levels below it\n";

const char* kQuoting =
    "At the prompt, words are separated by blanks and double quotes group blanks into one word.\n"
    "A command's last text argument (a path, a comment, a command line) takes the rest of the line\n"
    "as typed, so paths with blanks need no quotes; a rest of the line that is one quoted group\n"
    "loses its quotes. Backslashes are ordinary characters. On the program's command line each\n"
    "argument is one word; init takes its caller as caller=<name> there.\n";

// SCC command numbers by name.
const char* const kCommandNames[] = {"get",  "checkout", "checkin", "uncheckout", "add",       "remove",
                                     "diff", "history",  "rename",  "properties", "options"};

// A number, or false.
bool parse_number(const std::string& text, long& value) {
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 0);
  return !text.empty() && !*end;
}

// A command number or name, or false.
bool parse_command(const std::string& text, long& command) {
  for (size_t i = 0; i < sizeof kCommandNames / sizeof kCommandNames[0]; ++i)
    if (text == kCommandNames[i]) {
      command = static_cast<long>(i);
      return true;
    }
  return parse_number(text, command);
}

class Ide;

// One command of the host. A new command is one more row of the table below.
struct Command {
  const char* name;
  const char* usage;    // its arguments, for help
  int plain;            // words before the text tail
  TextTail tail;        // a last argument that takes the rest of the line
  bool needs_server;    // only between init and uninit
  const char* summary;
  bool (Ide::*run)(const Args& args);
};

class Ide {
 public:
  Ide(const std::string& lib, std::string caller) : client_(lib), caller_(std::move(caller)) {
    client_.echo_to(stdout);
  }

  static const std::vector<Command>& commands();
  static const Command* find(const std::string& name) {
    for (const Command& c : commands())
      if (name == c.name) return &c;
    return nullptr;
  }
  static void print_help() {
    std::fputs("commands:\n", stdout);
    for (const Command& c : commands()) {
      const std::string head = std::string(c.name) + (*c.usage ? " " : "") + c.usage;
      std::printf("  %-28s %s\n", head.c_str(), c.summary);
    }
    std::fputs("  quit                         ends the prompt\n\n", stdout);
    std::fputs(kQuoting, stdout);
  }

  // False when the command failed or was refused.
  bool run(const Command& command, const Args& args) {
    if (command.needs_server && !client_.context()) {
      std::printf("%s: refused: no provider is initialised (run init first)\n", command.name);
      std::fflush(stdout);
      return false;
    }
    const bool ok = (this->*command.run)(args);
    std::fflush(stdout);
    return ok;
  }

  bool Help(const Args&) {
    print_help();
    return true;
  }
  bool Version(const Args&) {
    std::printf("SccGetVersion: 0x%08lX\n", static_cast<unsigned long>(client_.GetVersion()));
    return true;
  }
  bool Init(const Args& args) {
    if (client_.context()) {
      std::printf("init: refused: a provider is already initialised (run uninit first)\n");
      return false;
    }
    std::string caller = args.empty() ? caller_ : args[0];
    if (caller.rfind("caller=", 0) == 0) caller = caller.substr(7);
    scchost::InitInfo info;
    const long rc = client_.Initialize(caller, &info, window_);
    std::printf("SccInitialize(\"%s\"): %s\n", caller.c_str(), scchost::result_text(rc).c_str());
    if (rc == SCC_OK) {
      std::printf("  provider \"%s\", label \"%s\", comments up to %ld/%ld characters\n", info.scc_name.c_str(),
                  info.aux_path_label.c_str(), info.checkout_comment_len, info.comment_len);
      std::printf("  capabilities 0x%08lX: %s\n", static_cast<unsigned long>(info.caps) & 0xFFFFFFFFul,
                  scchost::caps_names(info.caps).c_str());
    }
    return !scchost::is_failure(rc);
  }
  bool Uninit(const Args&) { return report("SccUninitialize", client_.Uninitialize()); }
  bool Open(const Args& a) {
    return report("SccOpenProject " + a[0], client_.OpenProject(a[0], a[0].substr(a[0].find_last_of('\\') + 1)));
  }
  bool Close(const Args&) { return report("SccCloseProject", client_.CloseProject()); }
  bool ProjPath(const Args& a) { return GetProjPath(a[0], true); }
  bool CheckPath(const Args& a) { return GetProjPath(a[0], false); }
  bool Status(const Args& a) {
    std::vector<LONG> status;
    const long rc = client_.QueryInfo({a[0]}, status);
    std::printf("SccQueryInfo: %s; status 0x%lX %s\n", scchost::result_text(rc).c_str(),
                static_cast<unsigned long>(status[0]) & 0xFFFFFFFFul, scchost::status_names(status[0]).c_str());
    return !scchost::is_failure(rc);
  }
  bool QueryInfoEx(const Args& a) {
    std::vector<LONG> status;
    std::vector<scchost::QueryRecord> records;
    const long rc = client_.QueryInfoEx({a[0]}, status, &records);
    std::printf("SccQueryInfoEx: %s; status 0x%lX %s\n", scchost::result_text(rc).c_str(),
                static_cast<unsigned long>(status[0]) & 0xFFFFFFFFul, scchost::status_names(status[0]).c_str());
    for (const scchost::QueryRecord& r : records)
      std::printf("  record of %lu bytes: \"%s\", listing \"%s\"\n", static_cast<unsigned long>(r.size),
                  r.path.c_str(), r.listing.c_str());
    return !scchost::is_failure(rc);
  }
  bool Events(const Args& a) {
    LONG status = 0, remaining = 0;
    return report("SccGetEvents", client_.GetEvents(a[0], &status, &remaining));
  }
  bool PopulateList(const Args& a) {
    long command = 0;
    if (!parse_command(a[0], command)) {
      std::printf("populatelist: not a command: %s\n", a[0].c_str());
      return false;
    }
    std::vector<scchost::PopulateReport> reported;
    std::vector<LONG> status;
    const long rc = client_.PopulateList(static_cast<SCCCOMMAND>(command), {a[1]}, reported, status, options_);
    std::printf("SccPopulateList: %s", scchost::result_text(rc).c_str());
    if (status[0] != SCC_STATUS_INVALID)
      std::printf("; status 0x%lX %s", static_cast<unsigned long>(status[0]) & 0xFFFFFFFFul,
                  scchost::status_names(status[0]).c_str());
    std::printf("\n");
    for (const scchost::PopulateReport& r : reported)
      std::printf("  %s 0x%lX %s\n", r.add_keep ? "keep" : "drop", static_cast<unsigned long>(r.status) & 0xFFFFFFFFul,
                  r.file.c_str());
    return !scchost::is_failure(rc);
  }
  bool Checkout(const Args& a) {
    return report("SccCheckout", client_.Checkout({a[0]}, comment_, options_, handed_out(SCC_COMMAND_CHECKOUT)));
  }
  bool Checkin(const Args& a) {
    return report("SccCheckin", client_.Checkin({a[0]}, comment_, options_, handed_out(SCC_COMMAND_CHECKIN)));
  }
  bool Uncheckout(const Args& a) {
    return report("SccUncheckout", client_.Uncheckout({a[0]}, options_, handed_out(SCC_COMMAND_UNCHECKOUT)));
  }
  bool Add(const Args& a) {
    return report("SccAdd", client_.Add({a[0]}, comment_, {static_cast<LONG>(options_)}));
  }
  bool Remove(const Args& a) { return report("SccRemove", client_.Remove({a[0]}, comment_, options_)); }
  bool Rename(const Args& a) { return report("SccRename", client_.Rename(a[0], a[1])); }
  bool Get(const Args& a) { return report("SccGet", client_.Get({a[0]}, options_)); }
  bool Diff(const Args& a) { return report("SccDiff", client_.Diff(a[0], options_)); }
  bool RunScc(const Args&) { return report("SccRunScc", client_.RunScc({})); }
  bool CommandOptions(const Args& a) {
    long command = 0;
    if (!parse_command(a[0], command) || command < 0 || command > SCC_COMMAND_OPTIONS) {
      std::printf("options: not a command: %s\n", a[0].c_str());
      return false;
    }
    LPVOID& word = words_[command];
    const long rc = client_.GetCommandOptions(static_cast<SCCCOMMAND>(command), &word);
    std::printf("SccGetCommandOptions(%s): %s", kCommandNames[command], scchost::result_text(rc).c_str());
    if (word) std::printf("; word 0x%lX", static_cast<unsigned long>(*static_cast<LONG*>(word)) & 0xFFFFFFFFul);
    std::printf("\n");
    return !scchost::is_failure(rc);
  }
  bool SetOption(const Args& a) {
    long option = 0, value = 0;
    if (!parse_number(a[0], option) || !parse_number(a[1], value)) {
      std::printf("setoption: not a number: %s %s\n", a[0].c_str(), a[1].c_str());
      return false;
    }
    return report("SccSetOption", client_.SetOption(option, value));
  }
  bool History(const Args& a) { return report("SccHistory", client_.History({a[0]})); }
  bool Properties(const Args& a) { return report("SccProperties", client_.Properties(a[0])); }
  bool Exec(const Args& a) { return report("ASccExecCmd", client_.ExecCmd(a[0], a[1])); }
  bool Comment(const Args& a) {
    comment_ = a[0];
    std::printf("comment \"%s\"\n", comment_.c_str());
    return true;
  }
  bool Flags(const Args& a) {
    long value = 0;
    if (!parse_number(a[0], value)) {
      std::printf("flags: not a number: %s\n", a[0].c_str());
      return false;
    }
    options_ = value;
    std::printf("flags 0x%lX\n", static_cast<unsigned long>(options_));
    return true;
  }
  bool Trace(const Args& a) { return SetTraceLevel("trace", "DebugTrace", a[0]); }
  bool Trace2(const Args& a) { return SetTraceLevel("trace2", "DebugTrace2", a[0]); }
  bool SetTraceLevel(const char* command, const char* parameter, const std::string& given) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(given.c_str(), &end, 10);
    if (given.empty() || *end) {
      std::printf("%s: not a number: %s\n", command, given.c_str());
      return false;
    }
    const DWORD v = static_cast<DWORD>(value);
    const DWORD rc = ntregy_set_app_param("SCC", parameter, NTREGY_PARAM_NUMBER, &v, sizeof v);
    std::printf("%s = %lu%s\n", parameter, value, rc == 0 ? "" : (" failed: error " + std::to_string(rc)).c_str());
    return rc == 0;
  }
  bool Banner(const Args&) {
    auto banner = reinterpret_cast<int (*)(void)>(client_.symbol("vdscc_print_verid"));
    if (!banner) {
      std::printf("banner: the provider has no banner\n");
      return false;
    }
    std::fflush(stdout);
    banner();
    return true;
  }

 private:
  static bool report(const std::string& what, long rc) {
    std::printf("%s: %s\n", what.c_str(), scchost::result_text(rc).c_str());
    return !scchost::is_failure(rc);
  }
  bool GetProjPath(const std::string& given, bool allow_change) {
    std::string name, path = given;
    const long rc = client_.GetProjPath(name, path, allow_change);
    std::printf("SccGetProjPath: %s; project \"%s\", path \"%s\"\n", scchost::result_text(rc).c_str(),
                name.c_str(), path.c_str());
    return !scchost::is_failure(rc);
  }

  // The word SccGetCommandOptions handed out for the command, or null.
  LONG* handed_out(int command) { return static_cast<LONG*>(words_[command]); }

  scchost::SccClient client_;
  std::string caller_;

 public:
  HWND window_ = nullptr;

 private:
  std::string comment_;
  long options_ = 0;
  LPVOID words_[SCC_COMMAND_OPTIONS + 1] = {};
};

const std::vector<Command>& Ide::commands() {
  static const std::vector<Command> table = {
      {"help", "", 0, TextTail::None, false, "this list", &Ide::Help},
      {"version", "", 0, TextTail::None, false, "SccGetVersion", &Ide::Version},
      {"init", "[caller]", 0, TextTail::Optional, false, "SccInitialize (caller from --caller by default)",
       &Ide::Init},
      {"uninit", "", 0, TextTail::None, true, "SccUninitialize", &Ide::Uninit},
      {"open", "<path>", 0, TextTail::Required, true, "SccOpenProject with the create flag", &Ide::Open},
      {"close", "", 0, TextTail::None, true, "SccCloseProject", &Ide::Close},
      {"projpath", "<path>", 0, TextTail::Required, true, "SccGetProjPath, the folder browser allowed",
       &Ide::ProjPath},
      {"checkpath", "<path>", 0, TextTail::Required, true, "SccGetProjPath, the path kept", &Ide::CheckPath},
      {"status", "<file>", 0, TextTail::Required, true, "SccQueryInfo", &Ide::Status},
      {"queryinfoex", "<file>", 0, TextTail::Required, true, "SccQueryInfoEx, with the record of the callback",
       &Ide::QueryInfoEx},
      {"events", "<file>", 0, TextTail::Required, true, "SccGetEvents", &Ide::Events},
      {"populatelist", "<command> <file or folder>", 1, TextTail::Required, true,
       "SccPopulateList for a command number or name (flags 1: the folder's files)", &Ide::PopulateList},
      {"checkout", "<file>", 0, TextTail::Required, true, "SccCheckout with the comment and options",
       &Ide::Checkout},
      {"checkin", "<file>", 0, TextTail::Required, true, "SccCheckin with the comment and options", &Ide::Checkin},
      {"uncheckout", "<file>", 0, TextTail::Required, true, "SccUncheckout with the options", &Ide::Uncheckout},
      {"add", "<file>", 0, TextTail::Required, true, "SccAdd (options: the file's; 0x1000 keeps it checked out)",
       &Ide::Add},
      {"remove", "<file>", 0, TextTail::Required, true, "SccRemove with the comment", &Ide::Remove},
      {"rename", "<file> <new name>", 1, TextTail::Required, true, "SccRename", &Ide::Rename},
      {"get", "<file>", 0, TextTail::Required, true, "SccGet", &Ide::Get},
      {"diff", "<file>", 0, TextTail::Required, true, "SccDiff (flags 0x10: the quick comparison)", &Ide::Diff},
      {"history", "<file>", 0, TextTail::Required, true, "SccHistory", &Ide::History},
      {"properties", "<file>", 0, TextTail::Required, true, "SccProperties", &Ide::Properties},
      {"runscc", "", 0, TextTail::None, true, "SccRunScc", &Ide::RunScc},
      {"options", "<command>", 1, TextTail::None, true,
       "SccGetCommandOptions (checkout, checkin, uncheckout, add, options...); the word goes with the next "
       "command of its kind",
       &Ide::CommandOptions},
      {"setoption", "<n> <value>", 2, TextTail::None, true, "SccSetOption", &Ide::SetOption},
      {"exec", "<dir> <command line>", 1, TextTail::Required, true, "ASccExecCmd", &Ide::Exec},
      {"comment", "<text>", 0, TextTail::Required, false, "the comment of the next operations", &Ide::Comment},
      {"flags", "<n>", 1, TextTail::None, false, "the options of the next operations", &Ide::Flags},
      {"trace", "<n>", 1, TextTail::None, false, "sets the SCC parameter DebugTrace", &Ide::Trace},
      {"trace2", "<n>", 1, TextTail::None, false, "sets the SCC parameter DebugTrace2 (the detail lines)",
       &Ide::Trace2},
      {"banner", "", 0, TextTail::None, false, "vdscc_print_verid", &Ide::Banner},
  };
  return table;
}

struct Planned {
  const Command* command;
  Args args;
};

// The program's own arguments: each is one word. Every command is checked before any runs.
bool plan_words(const std::vector<std::string>& words, std::vector<Planned>& plan) {
  for (size_t i = 0; i < words.size();) {
    const Command* command = Ide::find(words[i]);
    if (!command) {
      std::fprintf(stderr, "sccide: unknown command: %s (try help)\n", words[i].c_str());
      return false;
    }
    ++i;
    Planned p{command, {}};
    const int needed = command->plain + (command->tail == TextTail::Required ? 1 : 0);
    for (int k = 0; k < needed; ++k) {
      if (i >= words.size()) {
        std::fprintf(stderr, "sccide: %s: missing argument (usage: %s %s)\n", command->name, command->name,
                     command->usage);
        return false;
      }
      p.args.push_back(words[i++]);
    }
    if (command->tail == TextTail::Optional && i < words.size() && words[i].rfind("caller=", 0) == 0)
      p.args.push_back(words[i++]);
    plan.push_back(std::move(p));
  }
  return true;
}

// One typed line: false when it names no command or its arguments do not fit (nothing runs).
bool plan_line(const std::string& line, Planned& planned) {
  std::string name, rest, error;
  if (!hostsupport::split_command(line, name, rest, error)) {
    std::printf("refused: %s\n", error.c_str());
    return false;
  }
  const Command* command = Ide::find(name);
  if (!command) {
    std::printf("unknown command: %s (try help)\n", name.c_str());
    return false;
  }
  planned.command = command;
  if (!hostsupport::take_arguments(rest, command->plain, command->tail, planned.args, error)) {
    std::printf("%s: refused: %s (usage: %s%s%s)\n", command->name, error.c_str(), command->name,
                *command->usage ? " " : "", command->usage);
    return false;
  }
  return true;
}

std::string provider_beside_program() {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(".");
  dir = dir.substr(0, dir.find_last_of('/'));
  return dir + "/../lib/libvdscc.so";
}

int usage_error(const std::string& what) {
  std::fprintf(stderr, "sccide: %s\n%s(sccide --help lists the commands)\n", what.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string lib;
  std::string caller = "Microsoft Visual Basic";
  std::string frame_class;
  std::deque<std::string> answers;
  bool scripted = false;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--lib" || a == "--caller" || a == "--answer" || a == "--window") {
      if (i + 1 >= argc) return usage_error(a + " needs a value");
      const std::string v = argv[++i];
      if (a == "--lib") lib = v;
      if (a == "--caller") caller = v;
      if (a == "--window") frame_class = v;
      if (a == "--answer") {
        answers.push_back(v);
        scripted = true;
      }
    } else if (a == "--scripted") {
      scripted = true;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      Ide::print_help();
      return 0;
    } else if (a.rfind("--", 0) == 0) {
      return usage_error("unknown option: " + a);
    } else {
      words.push_back(a);
    }
  }
  if (lib.empty()) lib = provider_beside_program();
  std::vector<Planned> plan;
  if (!words.empty() && !plan_words(words, plan)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (scripted)
    ui::set_user(std::make_shared<ui::AnswerUser>(std::move(answers)));
  else
    ui::use_console_user();

  try {
    Ide ide(lib, caller);
    if (!frame_class.empty()) {
      HWND frame = win::create_window(frame_class.c_str(), nullptr, caller.c_str());
      ide.window_ = win::create_window("Edit", win::create_window("MDIClient", frame, ""), "");
    }
    int failures = 0;
    if (!plan.empty()) {
      for (const Planned& p : plan)
        if (!ide.run(*p.command, p.args)) ++failures;
      return failures ? 1 : 0;
    }
    std::string line;
    for (;;) {
      std::printf("sccide> ");
      std::fflush(stdout);
      if (!std::getline(std::cin, line)) break;
      std::string first, rest, error;
      if (!hostsupport::split_command(line, first, rest, error) || first.empty()) {
        if (!error.empty()) {
          std::printf("refused: %s\n", error.c_str());
          ++failures;
        }
        continue;
      }
      if (first == "quit" || first == "exit") break;
      Planned p{nullptr, {}};
      if (!plan_line(line, p) || !ide.run(*p.command, p.args)) ++failures;
    }
    std::printf("\n");
    return failures ? 1 : 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sccide: %s\n", e.what());
    return 2;
  }
}
