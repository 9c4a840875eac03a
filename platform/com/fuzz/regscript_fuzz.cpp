// The registry-script parser on any bytes: it gives a script or names a line, never crashes; a
// script it gives holds only names the registry can take, no deeper than the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "com/registrar.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void check(const std::vector<com::regscript::Key>& keys, int depth) {
  require(depth <= com::regscript::kMaxDepth);
  for (const com::regscript::Key& k : keys) {
    require(!k.name.empty());
    for (unsigned char c : k.name) require(c >= 0x20 && c != '\\');
    for (const com::regscript::Value& v : k.values) require(v.mode != com::regscript::Mode::ForceRemove);
    check(k.keys, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto script = com::regscript::parse(text, {{"MODULE", "C:\\it's %MODULE% { }.so"}}, error);
  if (!script) {
    require(error.rfind("line ", 0) == 0);
    return 0;
  }
  require(error.empty());
  for (const com::regscript::Root& r : script->roots) check(r.keys, 1);
  return 0;
}
