// Developer Studio: loads an add-in by its ProgID, shows the commands and toolbar buttons it
// registered, and runs the commands named on the command line as if the user chose them.
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "devstudio/host.h"
#include "hostsupport/hostsupport.h"
#include "ui/answer_user.h"
#include "win/winmodule.h"

namespace {

const char kUsage[] =
    "usage: devstudio [--project P] [--document D] [--config C] [--first] [--no-debugger]\n"
    "                 [--addin PROGID] [--answer A]... [--scripted] [COMMAND...]\n"
    "       devstudio register|unregister <library>\n"
    "       devstudio addtool <program>      (Tools > Customize: a new Tools-menu entry)\n"
    "       devstudio dirs <include> <lib>   (Tools > Options > Directories for Win32)\n"
    "COMMAND is a command name the add-in registered (VandrelHelp...) or event:<name>.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "dirs") {
    std::string error;
    if (!devstudio::set_directories(devstudio::Application::kDefaultRoot, argv[2], argv[3], error)) {
      std::fprintf(stderr, "devstudio: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "addtool") {
    std::string error;
    const int n = devstudio::add_user_tool(devstudio::Application::kDefaultRoot, argv[2], error);
    if (n == 0) {
      std::fprintf(stderr, "devstudio: %s\n", error.c_str());
      return 1;
    }
    std::printf("Tools entry %d: %s\n", n, argv[2]);
    return 0;
  }
  if (argc == 3 && (std::string(argv[1]) == "register" || std::string(argv[1]) == "unregister")) {
    com::ScopedInit init;
    return hostsupport::register_library("devstudio", argv[1], argv[2]);
  }
  std::deque<std::string> answers;
  bool scripted = false;
  auto app = com::make<devstudio::Application>();
  std::string progid = "VandAddIn.DSAddIn";
  bool first = false;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--first") first = true;
    else if (a == "--no-debugger") app->has_debugger = false;
    else if (a == "--scripted") scripted = true;
    else if (a == "--answer" && (v = value())) answers.push_back(v), scripted = true;
    else if (a == "--project" && (v = value())) app->active_project = v;
    else if (a == "--document" && (v = value())) app->active_document = v;
    else if (a == "--config" && (v = value())) app->active_configuration = v;
    else if (a == "--addin" && (v = value())) progid = v;
    else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "devstudio: unknown or incomplete option %s\n%s", a.c_str(), kUsage);
      return 2;
    } else break;
  }
  if (scripted) ui::set_user(std::make_shared<ui::AnswerUser>(std::move(answers)));
  else ui::set_user(std::make_shared<ui::ConsoleUser>());

  com::ScopedInit init;
  int rc = 0;
  std::string error;
  if (!app->load_addin(progid, first, error)) {
    std::fprintf(stderr, "devstudio: %s\n", error.c_str());
    app = nullptr;
    return 1;
  }
  std::printf("%zu commands, %zu toolbar buttons\n", app->commands.size(), app->toolbar.size());
  for (const auto& c : app->commands) std::printf("  command %s -> %s (glyph %ld)\n", c.name.c_str(), c.method.c_str(), c.glyph);
  for (const auto& b : app->toolbar) std::printf("  button %s\n", b.c_str());
  for (; i < argc; ++i) {
    const std::string name = argv[i];
    if (name.rfind("event:", 0) == 0) {
      app->fire(name.substr(6));
      std::printf("event %s raised\n", name.substr(6).c_str());
      continue;
    }
    const HRESULT hr = app->run_command(name);
    std::printf("%s: 0x%08X\n", name.c_str(), static_cast<unsigned>(hr));
    if (FAILED(hr)) rc = 1;
  }
  app->unload_addin();
  app = nullptr;
  return rc;
}
