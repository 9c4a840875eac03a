// The command table and cmdsyn_execv: finds the subcommand, reads its options, runs it.
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cmdsyn/cmdsyn.h"
#include "engine.h"
#include "ks/imsg.h"

namespace cmdsyn {

namespace {

struct Command {
  const char* name;
  const char* alias;  // or null
  const char* usage;
  std::vector<Option> options;
  int (*run)(Context&, const Args&);
  // Option pairs that exclude each other.
  std::vector<std::pair<const char*, const char*>> exclusive;
};

const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {"checkout", "co",
       "checkout | co [-reserved | -unreserved] [-nmaster] [-c comment | -nc] [-ptime] pname ...",
       {{"-reserved", 4}, {"-unreserved", 4}, {"-nmaster", 3}, {"-c", 2, true}, {"-comment", 4, true}, {"-nc", 3},
        {"-ptime", 3}},
       cmd_checkout,
       {{"-reserved", "-unreserved"}, {"-c", "-nc"}}},
      {"checkin", "ci", "checkin | ci [-c comment | -nc] [-identical] [-ptime] [-keep] pname ...",
       {{"-c", 2, true}, {"-comment", 4, true}, {"-nc", 3}, {"-identical", 4}, {"-ptime", 3}, {"-keep", 3}},
       cmd_checkin,
       {{"-c", "-nc"}}},
      {"uncheckout", "unco", "uncheckout | unco [-keep | -rm] pname ...", {{"-keep", 3}, {"-rm", 3}},
       cmd_uncheckout, {{"-keep", "-rm"}}},
      {"mkelem", nullptr, "mkelem [-eltype type] [-c comment | -nc] [-ci] pname ...",
       {{"-eltype", 4, true}, {"-c", 2, true}, {"-comment", 4, true}, {"-nc", 3}, {"-ci", 3}},
       cmd_mkelem,
       {{"-c", "-nc"}}},
      {"mkdir", nullptr, "mkdir [-c comment | -nc] dir-pname ...",
       {{"-c", 2, true}, {"-comment", 4, true}, {"-nc", 3}}, cmd_mkdir, {{"-c", "-nc"}}},
      {"rmname", nullptr, "rmname [-c comment | -nc] pname ...",
       {{"-c", 2, true}, {"-comment", 4, true}, {"-nc", 3}}, cmd_rmname, {{"-c", "-nc"}}},
      {"mv", "move", "mv [-c comment | -nc] pname target-pname",
       {{"-c", 2, true}, {"-comment", 4, true}, {"-nc", 3}}, cmd_mv, {{"-c", "-nc"}}},
      {"update", nullptr, "update [-log pname] [pname ...]", {{"-log", 4, true}}, cmd_update, {}},
      {"ls", "list", "ls [-short | -long] [-directory] [pname ...]",
       {{"-short", 2}, {"-long", 2}, {"-directory", 2}}, cmd_ls, {{"-short", "-long"}}},
      {"lsvtree", nullptr, "lsvtree [-all] [-short] pname ...", {{"-all", 2}, {"-short", 2}}, cmd_lsvtree, {}},
      {"lshistory", "lshist", "lshistory [-short] pname ...", {{"-short", 2}}, cmd_lshistory, {}},
      {"describe", "desc", "describe [-short | -long] pname ...", {{"-short", 2}, {"-long", 2}}, cmd_describe,
       {{"-short", "-long"}}},
      {"mkattype", nullptr, "mkattype [-c comment | -nc] [-vtype string] type-name[@vob-tag] ...",
       {{"-c", 2, true}, {"-comment", 4, true}, {"-nc", 3}, {"-vtype", 3, true}}, cmd_mkattype, {{"-c", "-nc"}}},
      {"mkattr", nullptr, "mkattr [-replace] [-c comment | -nc] type-name value pname ...",
       {{"-replace", 4}, {"-c", 2, true}, {"-comment", 4, true}, {"-nc", 3}}, cmd_mkattr, {{"-c", "-nc"}}},
      {"diff", nullptr,
       "diff [-predecessor] [-options text] [-status_only] [-graphical] pname [pname]",
       {{"-predecessor", 5}, {"-options", 4, true}, {"-status_only", 4}, {"-graphical", 2}},
       cmd_diff,
       {{"-status_only", "-graphical"}}},
      {"merge", nullptr, "merge -graphical -to contrib-target-pname from-version-pname ...",
       {{"-graphical", 2}, {"-to", 3, true}}, cmd_merge, {}},
  };
  return table;
}

const Command* find_command(const std::string& name) {
  for (const auto& c : commands())
    if (name == c.name || (c.alias && name == c.alias)) return &c;
  return nullptr;
}

// "-comment" is the long spelling of "-c".
std::string canonical(const std::string& name) { return name == "-comment" ? "-c" : name; }

// Null with `why` set when the argument names no option (or more than one).
const Option* match_option(const Command& c, const std::string& arg, std::string& why) {
  for (const auto& o : c.options)
    if (arg == o.name) return &o;
  const Option* found = nullptr;
  for (const auto& o : c.options) {
    std::string name = o.name;
    if (arg.size() >= o.min && arg.size() <= name.size() && name.compare(0, arg.size(), arg) == 0) {
      if (found && canonical(found->name) != canonical(o.name)) {
        why = "Ambiguous option: \"" + arg + "\"";
        return nullptr;
      }
      found = &o;
    }
  }
  if (!found) why = "Unrecognized option: \"" + arg + "\"";
  return found;
}

int run(int argc, char** argv, stg_area* area) {
  if (argc < 2 || !argv || !argv[1] || !*argv[1]) {
    error("No command given.");
    std::string all;
    for (const auto& c : commands()) all += std::string(all.empty() ? "" : " ") + c.name;
    imsg_print(IMSG_ERROR, "Commands: %s\n", -1, all.c_str());
    return CMDSYN_FAILED;
  }
  const Command* c = find_command(argv[1]);
  if (!c) {
    error(std::string("Unrecognized command: \"") + argv[1] + "\"");
    return CMDSYN_FAILED;
  }
  Args args;
  for (int i = 2; i < argc; ++i) {
    if (!argv[i]) break;
    std::string a = argv[i];
    if (a.size() > 1 && a[0] == '-') {
      std::string why;
      const Option* o = match_option(*c, a, why);
      if (!o) return usage_error(c->name, why);
      std::string value;
      if (o->takes_value) {
        if (i + 1 >= argc || !argv[i + 1]) return usage_error(c->name, "Option \"" + a + "\" needs a value");
        value = argv[++i];
      }
      args.options.emplace_back(canonical(o->name), std::move(value));
    } else {
      args.operands.push_back(std::move(a));
    }
  }
  for (const auto& [x, y] : c->exclusive)
    if (args.has(x) && args.has(y))
      return usage_error(c->name, std::string("Options \"") + x + "\" and \"" + y + "\" exclude each other");
  Context context;
  context.area = area;
  return c->run(context, args);
}

}  // namespace

void out(const std::string& line) { imsg_puts(IMSG_OUTPUT, (line + "\n").c_str()); }
void out_raw(const std::string& text) { imsg_puts(IMSG_OUTPUT, text.c_str()); }
void error(const std::string& message) { imsg_error("Error: %s", message.c_str()); }

int usage_error(const char* command, const std::string& message) {
  error(message);
  const Command* c = find_command(command);
  if (c) imsg_print(IMSG_ERROR, "Usage: %s\n", -1, c->usage);
  return CMDSYN_FAILED;
}

bool Args::has(const char* name) const {
  for (const auto& o : options)
    if (o.first == name) return true;
  return false;
}

std::string Args::value(const char* name) const {
  std::string v;
  for (const auto& o : options)
    if (o.first == name) v = o.second;
  return v;
}

vdstore::Store* Context::store() {
  if (!tried_) {
    tried_ = true;
    vdstore::Result<vdstore::Store> s = vdstore::Store::open_installed();
    if (s) store_.emplace(*s);
    else error(s.message());
  }
  return store_ ? &*store_ : nullptr;
}

}  // namespace cmdsyn

extern "C" int cmdsyn_execv(int argc, char** argv, stg_area* area) {
  try {
    return cmdsyn::run(argc, argv, area);
  } catch (const std::bad_alloc&) {
    imsg_error("Error: Not enough memory to run the command.");
  } catch (const std::exception& e) {
    imsg_error("Error: %s", e.what());
  } catch (...) {
    imsg_error("Error: The command failed.");
  }
  return CMDSYN_FAILED;
}
