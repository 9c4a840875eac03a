// The SCC host's reading of a typed line (a person types it): for every shape of command the
// arguments taken are as many as the shape says, or the line is refused with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sccclient/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  std::string command, rest, error;
  if (!scchost::split_command(line, command, rest, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  std::vector<std::string> words;
  error.clear();
  if (!scchost::split_words(line, words, error) && error.empty()) std::abort();
  for (int plain = 0; plain <= 2; ++plain) {
    for (scchost::TextTail tail :
         {scchost::TextTail::None, scchost::TextTail::Required, scchost::TextTail::Optional}) {
      std::vector<std::string> args;
      error.clear();
      if (!scchost::take_arguments(rest, plain, tail, args, error)) {
        if (error.empty()) std::abort();
        continue;
      }
      const size_t least = static_cast<size_t>(plain) + (tail == scchost::TextTail::Required ? 1 : 0);
      const size_t most = static_cast<size_t>(plain) + (tail == scchost::TextTail::None ? 0 : 1);
      if (args.size() < least || args.size() > most) std::abort();
    }
  }
  return 0;
}
