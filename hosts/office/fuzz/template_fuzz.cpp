// Word's template reader (a template file is written by others): a file it reads is written
// back the same way; a file it refuses gives nothing but its message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "office/host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  office::TemplateParse parsed = office::parse_template(text);
  if (parsed.error.empty()) {
    // What was read is written back the same way.
    office::TemplateParse again = office::parse_template(office::write_template(parsed.popups));
    if (!again.error.empty() || again.popups.size() != parsed.popups.size()) std::abort();
  } else if (!parsed.popups.empty()) {
    std::abort();  // a damaged file yields nothing
  }
  return 0;
}
