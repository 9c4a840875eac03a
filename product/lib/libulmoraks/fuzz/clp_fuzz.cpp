// The product's command-line splitter, both ways round:
// - any line (up to its first NUL): its arguments, written as a line again by the splitter's
//   rules, split into the same arguments;
// - arguments taken from the input (separated by NUL bytes): the line written for them splits
//   into them again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ks/clp.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string> split(const std::string& line) {
  clp_hdl* handle = clp_create_hdl_using_string(line.c_str(), "", 0);
  require(handle != nullptr);
  std::vector<std::string> args;
  char* arg = nullptr;
  while (clp_get_next_arg(handle, &arg) == 0) {
    require(arg != nullptr);
    args.emplace_back(arg);
  }
  require(arg == nullptr);
  clp_destroy_hdl(&handle);
  require(handle == nullptr);
  return args;
}

// Each argument in double quotes, its quotes and carets escaped with a caret.
std::string join(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += ' ';
    line += '"';
    for (char c : arg) {
      if (c == '"' || c == '^') line += '^';
      line += c;
    }
    line += '"';
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::string line(input.substr(0, input.find('\0')));
  const std::vector<std::string> args = split(line);
  require(split(join(args)) == args);

  std::vector<std::string> wanted;
  if (!input.empty()) {
    size_t start = 0;
    while (true) {
      const size_t end = input.find('\0', start);
      wanted.emplace_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  require(split(join(wanted)) == wanted);
  return 0;
}
