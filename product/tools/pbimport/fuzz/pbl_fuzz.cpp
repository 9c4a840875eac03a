// The library file reader: a text it accepts, written again, reads back as the same library; a
// text it refuses gives a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pbimport/pbl.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  pbl::Library lib;
  std::string error;
  if (!pbl::parse_library(input, lib, error)) {
    require(!error.empty());
    return 0;
  }
  require(pbl::valid_version(lib.version));
  for (const pbl::Object& o : lib.objects) require(pbl::valid_object_name(o.name));
  pbl::Library again;
  require(pbl::parse_library(pbl::format_library(lib), again, error));
  require(again.version == lib.version && again.objects.size() == lib.objects.size());
  for (size_t i = 0; i < lib.objects.size(); ++i)
    require(again.objects[i].name == lib.objects[i].name && again.objects[i].source == lib.objects[i].source);
  return 0;
}
