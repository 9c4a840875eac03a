// officehost: Word, Excel or PowerPoint as its COM add-ins see it, driven from the command line.
//
//   officehost word|excel|powerpoint [--answer <answer>]... [--scripted] [command...]
//   officehost register|unregister <library>   (as regsvr32: DllRegisterServer / DllUnregisterServer)
//
// The host starts as Office does (templates of Word's start-up folder, then every add-in of the
// host's Addins key with load behaviour 3), runs the commands, and quits. Without commands it
// reads them from its prompt. With --answer the prompts are answered from that list (ok,
// cancel, yes, no, a path for a file dialog, "check:<id>,ok" for a form), an exhausted list
// cancelling; otherwise the person at the terminal answers them. Exit status: 0, 1 when a command
// or an add-in failed, 2 for a wrong command line (then nothing runs).
#include <cstdio>
#include <iostream>

#include "hostsupport/commandline.h"
#include "hostsupport/hostsupport.h"
#include "office/host.h"
#include "ui/winui.h"
#include "win/machine.h"
#include "win/winmodule.h"

namespace {

const char* kHelp =
    "commands:\n"
    "  open <path>          open a document\n"
    "  new                  a new document\n"
    "  edit <text>          replace the active document's text\n"
    "  save                 save the active document\n"
    "  close                close the active document\n"
    "  click <caption>      click a menu command (with or without its '&')\n"
    "  menu                 the add-ins' menus with their commands' states\n"
    "  caption              the active window's caption\n"
    "  load <progid>        load a COM add-in while the host runs\n"
    "  unload <progid>      unload it\n"
    "  help, quit\n"
    "A command's last argument takes the rest of a typed line; double quotes group blanks into one word.\n";

void print_menus(office::Application& app) {
  for (auto& bar : app.bars())
    for (auto& menu : bar->controls()) {
      if (!menu->sub_bar() || menu->tag.empty()) continue;
      std::printf("%s > %s%s\n", bar->name().c_str(), menu->caption.c_str(), menu->visible ? "" : " (hidden)");
      for (auto& c : menu->sub_bar()->controls()) {
        if (!c->visible) continue;
        std::printf("  %s%s [%s]%s\n", c->begin_group ? "| " : "  ", c->caption.c_str(), c->enabled ? "on" : "off",
                    c->face.empty() ? "" : " (face)");
      }
    }
}

void print_errors(office::Host& host, size_t& shown) {
  const auto& errors = host.addin_errors();
  for (; shown < errors.size(); ++shown) std::printf("[add-in error] %s\n", errors[shown].c_str());
}

using hostsupport::Outcome;
using hostsupport::TextTail;

const std::vector<hostsupport::CommandShape> kCommands = {
    {"open", 0, TextTail::Required}, {"new"},   {"edit", 0, TextTail::Required}, {"save"},
    {"close"},                       {"click", 0, TextTail::Required},           {"menu"},
    {"caption"},                     {"load", 0, TextTail::Required},            {"unload", 0, TextTail::Required},
    {"help"},                        {"quit"},  {"exit"}};

Outcome run(office::Host& host, const hostsupport::PlannedCommand& p, size_t& shown) {
  const std::string& command = p.name;
  const std::string arg = p.args.empty() ? std::string() : p.args[0];
  bool ok = true;
  std::string reason;  // when the host's own last error would not say it
  const size_t recorded = win::recorded_calls().size();
  if (command == "quit" || command == "exit") return Outcome::Quit;
  if (command == "help") {
    std::fputs(kHelp, stdout);
  } else if (command == "open") {
    ok = static_cast<bool>(host.open(arg));
  } else if (command == "new") {
    host.add_new();
  } else if (command == "edit") {
    if (auto* doc = host.application().active()) {
      doc->edit(arg);
    } else {
      ok = false;
      reason = "there is no document";
    }
  } else if (command == "save") {
    ok = host.save_active();
  } else if (command == "close") {
    ok = host.close_active();
  } else if (command == "click") {
    ok = host.click(arg);
  } else if (command == "menu") {
    print_menus(host.application());
  } else if (command == "caption") {
    if (auto* doc = host.application().active()) std::printf("caption: %s\n", doc->window().caption().c_str());
    else std::printf("caption: (no window)\n");
  } else if (command == "load") {
    ok = host.load_addin(arg);
  } else if (command == "unload") {
    ok = host.unload_addin(arg);
  }
  if (!ok)
    std::printf("[host] %s failed: %s\n", command.c_str(), (reason.empty() ? host.last_error() : reason).c_str());
  hostsupport::print_recorded(recorded);
  print_errors(host, shown);
  return ok ? Outcome::Done : Outcome::Failed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && (std::string(argv[1]) == "register" || std::string(argv[1]) == "unregister"))
    return hostsupport::register_library("officehost", argv[1], argv[2]);
  const char* usage = "usage: officehost word|excel|powerpoint [--answer <answer>]... [--scripted] [command...]\n"
                      "       officehost register|unregister <library>\n";
  if (argc < 2 || !office::app_from_text(argv[1])) {
    std::fprintf(stderr, "%s%s", usage, kHelp);
    return 2;
  }
  const office::App app = *office::app_from_text(argv[1]);
  std::vector<hostsupport::PlannedCommand> plan;
  std::string error;
  if (!hostsupport::read_host_command_line(argc, argv, 2, kCommands, plan, error)) {
    std::fprintf(stderr, "officehost: %s\n%s", error.c_str(), usage);
    return 2;
  }

  com::ScopedInit com_init;
  int failures = 0;
  {
    office::Host host(app);
    size_t shown = 0;
    host.start();
    if (!host.last_error().empty()) std::printf("[host] start: %s\n", host.last_error().c_str());
    print_errors(host, shown);
    failures = hostsupport::run_commands(plan, kCommands, std::string(office::app_key_name(app)) + "> ",
                                         [&](const hostsupport::PlannedCommand& p) { return run(host, p, shown); });
    // As Office does at its end: each document with unsaved changes asks whether to save them.
    auto& docs = host.application().documents();
    for (size_t i = docs.size(); i-- > 0;)
      if (i < docs.size() && docs[i]->dirty()) {
        try {
          docs[i]->Close();
        } catch (const com::Error& e) {
          std::printf("[host] %s was not saved: %s\n", docs[i]->name().c_str(), e.description().c_str());
        }
      }
    host.quit();
    print_errors(host, shown);
    failures += static_cast<int>(host.addin_errors().size());
  }
  return failures ? 1 : 0;
}
