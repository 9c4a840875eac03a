// How the user of a process reaches the processes it starts. A child names its user in one
// environment variable, set at every child start from the parent's user:
//   (not set)              the default user
//   console                the console user on the child's own terminal
//   answers:<file>         the scripted answers in <file>, a path relative to the machine root
// The answers file is the queue of a scripted user that the parent and its children share: each
// process that shows a prompt takes the next expectation when it matches, and a child that meets
// an unexpected prompt writes a failure into the file for the parent to report.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/user.h"

namespace ui {

inline constexpr const char* kChildUserVariable = "VD_UI_USER";
inline constexpr const char* kConsoleChildUser = "console";
inline constexpr const char* kAnswersChildUser = "answers:";

// The shared state of a script.
struct AnswerScript {
  struct Entry {
    Expectation expectation;  // without its functions
    // It inspects the prompt or acts while it shows: only the process that made it answers it.
    bool local = false;
  };
  uint64_t consumed = 0;              // expectations taken so far, by any process
  std::deque<Entry> pending;          // in order
  std::vector<std::string> shown;     // prompts children met, not yet taken in by the parent
  std::vector<std::string> failures;  // children's mismatches, not yet reported
};

// The file's text, and its reading. A text that is not a whole answers file gives false and the
// reason with its line number; nothing of it is used then.
std::string format_answers(const AnswerScript& script);
bool parse_answers(std::string_view text, AnswerScript& script, std::string& error);

// A path relative to the machine root of plain components (no "..", no "."), else false.
bool valid_answers_name(std::string_view name);

// One answers file. Every change runs under an exclusive lock on "<file>.lock" and is written
// whole (write, then rename), so that parent and children always see one consistent script.
class AnswerFile {
 public:
  // `name` relative to the machine root (see valid_answers_name).
  explicit AnswerFile(std::string name);
  const std::string& name() const { return name_; }
  std::string host_path() const;
  // Makes the file with this script, replacing any.
  bool create(const AnswerScript& script, std::string& error) const;
  // Reads the script, lets `change` change it, and writes it back when `change` returns true.
  bool update(const std::function<bool(AnswerScript&)>& change, std::string& error) const;

 private:
  std::string name_;
};

// The user that the variable above names for this process (null when it is not set).
std::shared_ptr<User> user_from_environment();

}  // namespace ui
