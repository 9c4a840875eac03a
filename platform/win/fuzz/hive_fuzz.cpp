// The hive reader on any bytes: it reads a tree or names a damaged line, never crashes; a tree it
// read is written back to a text that reads as the same tree, and that text cut short is refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../src/registry_store.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool parses(const std::string& text, win::reg::Key& root) {
  size_t line = 0;
  std::string reason;
  const bool ok = win::reg::parse_hive(text, root, line, reason);
  require(ok || (line > 0 && !reason.empty()));
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  win::reg::Key root;
  if (!parses(text, root)) return 0;
  const std::string written = win::reg::format_hive(root);
  win::reg::Key again;
  require(parses(written, again));
  require(win::reg::format_hive(again) == written);
  for (size_t cut : {written.size() - 1, written.size() / 2, size_t{0}}) {
    win::reg::Key part;
    require(!parses(written.substr(0, cut), part));
  }
  return 0;
}
