// The product's graphical tools (explorer, history, describe, version tree, find check-outs, view
// update, merge manager, view tool, help launcher): no window here; each records what it was
// started with in the installation's tool journal, so that a test can see exactly what ran, and
// says in one line what it would show.
#include <cstdio>
#include <string>
#include <vector>

#include "tooljournal/journal.h"
#include "vdstore/installation.h"
#include "win/machine.h"

#ifndef VD_GUI_TOOL
#error "VD_GUI_TOOL names the tool"
#endif

namespace {

// What the tool's window would show.
const char* Shows(const std::string& tool) {
  struct Row {
    const char* tool;
    const char* shows;
  } const rows[] = {
      {"vandexplorer", "the product's explorer"},
      {"vandhistory", "the history"},
      {"vanddescribe", "the description"},
      {"vandvtree", "the version tree"},
      {"vandfindco", "the check-outs found"},
      {"vandviewupdate", "the update of the view"},
      {"vandmrgman", "the merge manager"},
      {"vandviewtool", "the view tool"},
      {"help_start.topic.bat", "the product's help"},
  };
  for (const Row& r : rows)
    if (tool == r.tool) return r.shows;
  return "its window";
}

}  // namespace

int main(int argc, char** argv) {
  const char* tool = VD_GUI_TOOL;
  if (const std::string problem = win::machine_root_problem(); !problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", tool, problem.c_str());
    return 1;
  }
  const std::string home = vdstore::installed_product_home();
  if (home.empty()) {
    std::fprintf(stderr, "%s: the product is not installed (no ProductHome in the registry)\n", tool);
    return 1;
  }
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string error;
  if (!tooljournal::append_journal(home, tool, args, error)) {
    std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
    return 1;
  }
  std::string given;
  for (const std::string& a : args) given += " " + a;
  std::printf("%s: would show %s%s%s; no window here: the call is recorded in the tools journal %s\n", tool,
              Shows(tool), given.empty() ? "" : " for", given.c_str(), tooljournal::journal_path(home).c_str());
  return 0;
}
