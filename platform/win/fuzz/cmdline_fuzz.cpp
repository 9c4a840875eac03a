// Command lines by the Windows rules, both ways round:
// - any line: its arguments, written as a line again, split into the same arguments;
// - arguments taken from the input (separated by NUL bytes): the line built for them splits into
//   them again, or, for a program name holding a double quote, no line is built at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "win/machine.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::vector<std::string> args = win::split_command_line(input);
  require(!args.empty());
  const std::string line = win::build_command_line(args);
  require(!line.empty());
  require(win::split_command_line(line) == args);

  std::vector<std::string> wanted;
  size_t start = 0;
  while (true) {
    const size_t end = input.find('\0', start);
    wanted.emplace_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const std::string built = win::build_command_line(wanted);
  if (wanted[0].find('"') != std::string::npos) {
    require(built.empty());
  } else {
    require(win::split_command_line(built) == wanted);
  }
  return 0;
}
