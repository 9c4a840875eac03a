// The listing's line for a path, for the command engine (`vandtool ls`) and the in-process
// listing alike.
#pragma once

#include <string>
#include <string_view>

#include "tbs/product.h"

namespace ulmoracmd {

struct Listing {
  ulmoratbs::Described path;
  int kind = 0;        // D
  uint32_t flags = 0;  // G
  std::string line;    // without a line end
};

// The listing of `path`, its line showing `shown`. Fails (NotInView, NotElement) for a path outside
// every view and for one that does not exist.
vdstore::Result<Listing> list_path(std::string_view path, std::string_view shown);

// The line for a described path.
std::string listing_line(const ulmoratbs::Described& d, const std::string& shown);

}  // namespace ulmoracmd
