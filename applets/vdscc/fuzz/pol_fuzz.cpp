// The object list as the PowerBuilder server rewrites it. The input is a name, a NUL byte and the
// list's text: the rewritten list is the old one with exactly the lines that name the object taken
// out, every other line kept whole and in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "PBVDSccSrvr.h"
#include "win/machine.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

std::string_view NameOf(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string_view name = nul == std::string_view::npos ? std::string_view() : input.substr(0, nul);
  const std::string_view list = nul == std::string_view::npos ? input : input.substr(nul + 1);

  const std::string kept = ListWithoutObject(list, name);
  // Walk both texts line by line: each input line is either dropped (it names the object) or is
  // the next output line, byte for byte.
  size_t in = 0, out = 0;
  while (in < list.size()) {
    size_t lf = list.find('\n', in);
    size_t end = lf == std::string_view::npos ? list.size() : lf + 1;
    std::string_view line = list.substr(in, end - in);
    if (!win::iequals(NameOf(line), name)) {
      require(std::string_view(kept).substr(out, line.size()) == line);
      out += line.size();
    }
    in = end;
  }
  require(out == kept.size());
  return 0;
}
