// The answers file that a test's scripted user shares with child processes (another process writes
// it): a file it reads is written back the same way; a file it refuses leaves the script untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/answers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ui::AnswerScript script;
  script.consumed = 42;
  std::string error;
  if (ui::parse_answers(text, script, error)) {
    const std::string written = ui::format_answers(script);
    ui::AnswerScript again;
    if (!ui::parse_answers(written, again, error) || ui::format_answers(again) != written) std::abort();
  } else if (error.empty() || script.consumed != 42 || !script.pending.empty()) {
    std::abort();  // a refusal says why and changes nothing
  }
  return 0;
}
