// The product's make tool: no build here; it records its arguments and the build variables it
// inherited (each as NAME=value after the arguments) in the installation's tool journal.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tooljournal/journal.h"
#include "vdstore/installation.h"

int main(int argc, char** argv) {
  const std::string home = vdstore::installed_product_home();
  if (home.empty()) {
    std::fprintf(stderr, "vbuild: the product is not installed (no ProductHome in the registry)\n");
    return 1;
  }
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  for (const char* name : {"CFG", "LIB", "INCLUDE", "VBUILDOPTS"}) {
    const char* value = std::getenv(name);
    args.push_back(std::string(name) + "=" + (value ? value : ""));
  }
  std::string error;
  if (!tooljournal::append_journal(home, "vbuild", args, error)) {
    std::fprintf(stderr, "vbuild: %s\n", error.c_str());
    return 1;
  }
  std::printf("vbuild: would build with %s\n", std::getenv("VBUILDOPTS") ? std::getenv("VBUILDOPTS") : "no options");
  return 0;
}
