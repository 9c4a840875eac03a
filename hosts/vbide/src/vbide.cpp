// vbide: the Visual Basic 6 IDE or the Visual Studio 6 shared environment as its add-ins see it,
// driven from the command line.
//
//   vbide vb|vs [--answer <answer>]... [--scripted] [command...]
//   vbide register|unregister <library>   (as regsvr32: DllRegisterServer / DllUnregisterServer)
//   vbide addin <progid>                   (the Basic IDE's Add-In Manager: load it at start)
//
// The host starts by loading the add-ins of its add-ins key, runs the commands and quits.
// Without commands it reads them from its prompt. Exit status: 0, 1 when a command or an add-in
// failed, 2 for a wrong command line (then nothing runs).
#include <cstdio>
#include <iostream>

#include "hostsupport/commandline.h"
#include "hostsupport/hostsupport.h"
#include "ui/winui.h"
#include "vbide/ide.h"
#include "win/machine.h"
#include "win/winmodule.h"
#include "win/winreg.h"

namespace {

const char* kHelp =
    "commands:\n"
    "  component <file>            Basic IDE: select the component of this file (\"\" selects none)\n"
    "  lastpath <folder>           Basic IDE: the IDE's last used folder\n"
    "  solution <file>             environment: the open solution's file name\n"
    "  project <name> java|other   environment: add a project of that kind\n"
    "  item <project> <file>       environment: add a file to a project\n"
    "  select <project> <file|->   environment: select a file of a project, or the project itself\n"
    "  unselect                    environment: select nothing\n"
    "  open <file>                 environment: make the file the active document\n"
    "  close                       environment: close the active document\n"
    "  button <caption>            click a toolbar button (with or without its '&')\n"
    "  menu <caption>              click an item of the Tools menu\n"
    "  bars                        the command bars with their controls\n"
    "  load <progid>, unload <progid>\n"
    "  help, quit\n"
    "A command's last argument takes the rest of a typed line; double quotes group blanks into one word.\n";

using hostsupport::Outcome;
using hostsupport::TextTail;

// The commands of each host: the Basic IDE's, or the environment's, and the common ones.
std::vector<hostsupport::CommandShape> commands_of(bool vb) {
  std::vector<hostsupport::CommandShape> shapes = {
      {"button", 0, TextTail::Required}, {"menu", 0, TextTail::Required}, {"bars"}, {"load", 0, TextTail::Required},
      {"unload", 0, TextTail::Required}, {"help"}, {"quit"}, {"exit"}};
  if (vb) {
    shapes.insert(shapes.end(), {{"component", 0, TextTail::Required}, {"lastpath", 0, TextTail::Required}});
  } else {
    shapes.insert(shapes.end(), {{"solution", 0, TextTail::Required},
                                 {"project", 1, TextTail::Required},
                                 {"item", 1, TextTail::Required},
                                 {"select", 1, TextTail::Required},
                                 {"unselect"},
                                 {"open", 0, TextTail::Required},
                                 {"close"}});
  }
  return shapes;
}

void print_controls(vbide::CommandBar& bar, const std::string& indent) {
  for (auto& c : bar.controls()) {
    std::printf("%s%s%s [%s]%s%s\n", indent.c_str(), c->begin_group ? "| " : "", c->caption.c_str(),
                c->enabled ? "on" : "off", c->face.empty() ? "" : " (face)", c->visible ? "" : " (hidden)");
    if (c->sub_bar()) print_controls(*c->sub_bar(), indent + "  ");
  }
}

void print_bars(vbide::Ide& ide) {
  for (auto& b : ide.bars()) {
    if (b->name() == "Menu Bar") continue;
    std::printf("bar %s%s%s%s\n", b->name().c_str(), b->visible || b->name() == "Tools" ? "" : " (hidden)", b->enabled ? "" : " (disabled)",
                b->temporary() ? " (temporary)" : "");
    print_controls(*b, "  ");
  }
}

void print_errors(vbide::Ide& ide, size_t& shown) {
  const auto& errors = ide.addin_errors();
  for (; shown < errors.size(); ++shown) std::printf("[add-in error] %s\n", errors[shown].c_str());
}

Outcome run(vbide::Ide& ide, const hostsupport::PlannedCommand& p, size_t& shown) {
  const std::string& command = p.name;
  const size_t recorded = win::recorded_calls().size();
  auto arg = [&](size_t i) { return i < p.args.size() ? p.args[i] : std::string(); };
  bool ok = true;
  if (command == "quit" || command == "exit") return Outcome::Quit;
  if (command == "help") {
    std::fputs(kHelp, stdout);
  } else if (command == "component") {
    ide.select_component(arg(0));
  } else if (command == "lastpath") {
    ide.last_used_path = arg(0);
  } else if (command == "solution") {
    ide.solution = arg(0);
  } else if (command == "project") {
    ide.add_project({arg(0), arg(1) == "java" ? vbide::kJavaProjectKind : "{8BC9CEB8-8B4A-11D0-8D11-00A0C91BC942}", {}});
  } else if (command == "item") {
    ok = ide.add_item(arg(0), arg(1));
  } else if (command == "select") {
    ok = ide.select(arg(0), arg(1) == "-" ? std::string() : arg(1));
  } else if (command == "unselect") {
    ide.select_none();
  } else if (command == "open") {
    ide.open_document(arg(0));
  } else if (command == "close") {
    ide.close_document();
  } else if (command == "button" || command == "menu") {
    ok = ide.click(arg(0), command == "menu" ? "Tools" : std::string());
  } else if (command == "bars") {
    print_bars(ide);
  } else if (command == "load") {
    ok = ide.load_addin(arg(0));
  } else if (command == "unload") {
    ok = ide.unload_addin(arg(0));
  }
  if (!ok) std::printf("[host] %s failed: %s\n", command.c_str(), ide.last_error().c_str());
  hostsupport::print_recorded(recorded);
  print_errors(ide, shown);
  return ok ? Outcome::Done : Outcome::Failed;
}

int add_vb_addin(const std::string& progid) {
  HKEY k = nullptr;
  const std::string key = std::string(vbide::kVbeAddinsKey) + "\\" + progid;
  DWORD behavior = 1;
  if (progid.empty() || progid.find('\\') != std::string::npos ||
      RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS) {
    std::fprintf(stderr, "vbide: cannot write the add-in entry of %s\n", progid.c_str());
    return 1;
  }
  const LSTATUS rc = RegSetValueExA(k, "LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&behavior), 4);
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS) {
    std::fprintf(stderr, "vbide: cannot write the add-in entry of %s\n", progid.c_str());
    return 1;
  }
  std::printf("%s loads when the Basic IDE starts\n", progid.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && (std::string(argv[1]) == "register" || std::string(argv[1]) == "unregister"))
    return hostsupport::register_library("vbide", argv[1], argv[2]);
  if (argc == 3 && std::string(argv[1]) == "addin") return add_vb_addin(argv[2]);
  const char* usage = "usage: vbide vb|vs [--answer <answer>]... [--scripted] [command...]\n"
                      "       vbide register|unregister <library>\n       vbide addin <progid>\n";
  const std::string which = argc >= 2 ? argv[1] : "";
  if (which != "vb" && which != "vs") {
    std::fprintf(stderr, "%s%s", usage, kHelp);
    return 2;
  }
  const std::vector<hostsupport::CommandShape> shapes = commands_of(which == "vb");
  std::vector<hostsupport::PlannedCommand> plan;
  std::string error;
  if (!hostsupport::read_host_command_line(argc, argv, 2, shapes, plan, error)) {
    std::fprintf(stderr, "vbide: %s\n%s", error.c_str(), usage);
    return 2;
  }

  com::ScopedInit com_init;
  int failures = 0;
  {
    vbide::Ide ide(which == "vb" ? vbide::Kind::VBE : vbide::Kind::DTE);
    size_t shown = 0;
    ide.start();
    if (!ide.last_error().empty()) std::printf("[host] start: %s\n", ide.last_error().c_str());
    print_errors(ide, shown);
    failures = hostsupport::run_commands(plan, shapes, which == "vb" ? "VB> " : "VS> ",
                                         [&](const hostsupport::PlannedCommand& p) { return run(ide, p, shown); });
    ide.quit();
    print_errors(ide, shown);
    std::printf("after quit:\n");
    print_bars(ide);
    failures += static_cast<int>(ide.addin_errors().size());
  }
  return failures ? 1 : 0;
}
