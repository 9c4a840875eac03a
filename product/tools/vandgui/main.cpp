// The product's graphical tools (explorer, history, describe, version tree, find check-outs, view
// update, merge manager, view tool, help launcher): no window here; each records what it was
// started with in the installation's tool journal, so that a test can see exactly what ran.
#include <cstdio>
#include <string>
#include <vector>

#include "tooljournal/journal.h"
#include "vdstore/installation.h"

#ifndef VD_GUI_TOOL
#error "VD_GUI_TOOL names the tool"
#endif

int main(int argc, char** argv) {
  const char* tool = VD_GUI_TOOL;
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
  return 0;
}
