// The hosts' reading of a typed line (a person types it): for every shape of command the
// arguments taken are as many as the shape says, or the line is refused with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hostsupport/commandline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  std::string command, rest, error;
  if (!hostsupport::split_command(line, command, rest, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  std::vector<std::string> words;
  error.clear();
  if (!hostsupport::split_words(line, words, error) && error.empty()) std::abort();
  for (int plain = 0; plain <= 2; ++plain) {
    for (hostsupport::TextTail tail :
         {hostsupport::TextTail::None, hostsupport::TextTail::Required, hostsupport::TextTail::Optional}) {
      std::vector<std::string> args;
      error.clear();
      if (!hostsupport::take_arguments(rest, plain, tail, args, error)) {
        if (error.empty()) std::abort();
        continue;
      }
      const size_t least = static_cast<size_t>(plain) + (tail == hostsupport::TextTail::Required ? 1 : 0);
      const size_t most = static_cast<size_t>(plain) + (tail == hostsupport::TextTail::None ? 0 : 1);
      if (args.size() < least || args.size() > most) std::abort();
    }
  }
  // A host's reading of the whole line: a planned command has the arguments its shape takes.
  static const std::vector<hostsupport::CommandShape> shapes = {
      {"open", 0, hostsupport::TextTail::Required}, {"rename", 1, hostsupport::TextTail::Required},
      {"init", 0, hostsupport::TextTail::Optional}, {"close"}};
  hostsupport::PlannedCommand planned;
  error.clear();
  if (!hostsupport::plan_line(line, shapes, planned, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (planned.name.empty()) {
    if (!planned.args.empty()) std::abort();
    return 0;
  }
  for (const auto& s : shapes)
    if (s.name == planned.name) {
      const size_t least = static_cast<size_t>(s.plain) + (s.tail == hostsupport::TextTail::Required ? 1 : 0);
      const size_t most = static_cast<size_t>(s.plain) + (s.tail == hostsupport::TextTail::None ? 0 : 1);
      if (planned.args.size() < least || planned.args.size() > most) std::abort();
      return 0;
    }
  std::abort();
}
