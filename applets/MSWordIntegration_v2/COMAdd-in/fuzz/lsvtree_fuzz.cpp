// The merge form's reading of a version listing (the product's output): every node it keeps is a
// line of the listing, unique, with a parent added before it, and only the first on top.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "Commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string listing(reinterpret_cast<const char*>(data), size);
  const auto nodes = vdmsoaddin::frmMerge::TreeOf(listing, "CHECKEDOUT", "\\");
  std::set<std::string> seen;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const auto& n = nodes[i];
    if (n.text.empty() || n.text.find("\r\n") != std::string::npos || listing.find(n.text) == std::string::npos) std::abort();
    if (!seen.insert(n.text).second) std::abort();
    if ((i == 0) != (n.parent < 0) || n.parent >= static_cast<int>(i)) std::abort();
  }
  return 0;
}
