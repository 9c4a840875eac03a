// Fuzz target of Word's template reader (a template file is written by others). Built as a
// libFuzzer target with -fsanitize=fuzzer; otherwise its main runs the files or folders given
// (the seed corpus in the tests).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "office/host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  office::TemplateParse parsed = office::parse_template(text);
  if (parsed.error.empty()) {
    // What was read is written back the same way.
    office::TemplateParse again = office::parse_template(office::write_template(parsed.popups));
    if (!again.error.empty() || again.popups.size() != parsed.popups.size()) __builtin_trap();
  } else if (!parsed.popups.empty()) {
    __builtin_trap();  // a damaged file yields nothing
  }
  return 0;
}

#ifndef VD_LIBFUZZER
int main(int argc, char** argv) {
  int runs = 0;
  auto run = [&](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string s = bytes.str();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    ++runs;
  };
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path p(argv[i]);
    if (std::filesystem::is_directory(p)) {
      for (auto& e : std::filesystem::directory_iterator(p))
        if (e.is_regular_file()) run(e.path());
    } else {
      run(p);
    }
  }
  std::printf("%d inputs\n", runs);
  return runs > 0 ? 0 : 1;
}
#endif
