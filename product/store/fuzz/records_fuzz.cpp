// The store's record readers: the first byte chooses the file kind (catalog, repository, loaded
// copies). A text a reader accepts, written again, reads back to the same text; a text it
// refuses gives the store's damaged-file status with a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../src/records.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

template <class T, class Parse, class Write>
void round_trip(const std::string& text, Parse parse, Write write) {
  T data;
  vdstore::Status s = parse("fuzz", text, data);
  if (!s) {
    require(s.kind() == vdstore::ErrorKind::Corrupt && !s.message().empty());
    return;
  }
  const std::string again = write(data);
  T back;
  require(parse("fuzz", again, back).ok());
  require(write(back) == again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      round_trip<vdstore::Catalog>(text, vdstore::parse_catalog, vdstore::serialize_catalog);
      break;
    case 1:
      round_trip<vdstore::VobData>(
          text, [](const std::string& h, const std::string& t, vdstore::VobData& v) { return vdstore::parse_vob(h, t, v); },
          vdstore::serialize_vob);
      break;
    default:
      round_trip<vdstore::Loaded>(text, vdstore::parse_loaded, vdstore::serialize_loaded);
      break;
  }
  return 0;
}
