// The object list reader: every name it gives is one file name of at most 127 characters, none
// empty; a list it refuses gives a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pbimport/pbl.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names;
  std::string error;
  if (!pbl::parse_list(input, names, error)) {
    require(!error.empty());
    return 0;
  }
  for (const std::string& n : names) require(pbl::valid_object_name(n) && n.size() <= pbl::kMaxListLine);
  return 0;
}
