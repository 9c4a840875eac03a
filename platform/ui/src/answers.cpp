// The answers file that a scripted user shares with its child processes, and the user of a child
// process, named by the environment.
//
// The file, one record a line, fields separated by tabs; a percent sign, tab, line feed or
// carriage return inside a text is written %25, %09, %0A or %0D:
//   vandrel answers 1
//   consumed <n>
//   expect <local 0|1> <kind> <id> <button> <ok 0|1> <steps> <text> <path>
//   step <set-text|set-check|select|page|press> <control> <value> <text>   (<steps> lines after it)
//   shown <text>
//   failure <text>
#include "ui/answers.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

#include "script_internal.h"
#include "ui/winui.h"
#include "win/hostfile.h"
#include "win/machine.h"
#include "win/winenv.h"

namespace ui {

namespace {

constexpr std::string_view kHeader = "vandrel answers 1";

std::string escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '%': out += "%25"; break;
      case '\t': out += "%09"; break;
      case '\n': out += "%0A"; break;
      case '\r': out += "%0D"; break;
      default: out += c;
    }
  }
  return out;
}

bool unescape(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    std::string_view code = text.substr(i + 1, 2);
    if (code == "25") out += '%';
    else if (code == "09") out += '\t';
    else if (code == "0A") out += '\n';
    else if (code == "0D") out += '\r';
    else return false;
    i += 2;
  }
  return true;
}

const char* step_name(Step::Kind kind) {
  switch (kind) {
    case Step::Kind::SetText: return "set-text";
    case Step::Kind::SetCheck: return "set-check";
    case Step::Kind::SelectItem: return "select";
    case Step::Kind::SelectPage: return "page";
    case Step::Kind::Press: return "press";
    case Step::Kind::Hover: return "hover";
  }
  return "";
}

std::optional<Step::Kind> step_kind(std::string_view name) {
  for (Step::Kind k : {Step::Kind::SetText, Step::Kind::SetCheck, Step::Kind::SelectItem, Step::Kind::SelectPage,
                       Step::Kind::Press, Step::Kind::Hover})
    if (name == step_name(k)) return k;
  return std::nullopt;
}

std::optional<PromptKind> prompt_kind(std::string_view name) {
  for (int k = static_cast<int>(PromptKind::MessageBox); k <= static_cast<int>(PromptKind::Form); ++k)
    if (name == kind_name(static_cast<PromptKind>(k))) return static_cast<PromptKind>(k);
  return std::nullopt;
}

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return out;
    start = tab + 1;
  }
}

template <typename T>
bool number(std::string_view text, T& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool flag(std::string_view text, bool& value) {
  if (text != "0" && text != "1") return false;
  value = text == "1";
  return true;
}

}  // namespace

std::string format_answers(const AnswerScript& script) {
  std::string out(kHeader);
  out += "\nconsumed\t" + std::to_string(script.consumed) + "\n";
  for (const auto& entry : script.pending) {
    const Expectation& e = entry.expectation;
    out += "expect\t" + std::string(entry.local ? "1" : "0") + "\t" + kind_name(e.kind) + "\t" + std::to_string(e.id) +
           "\t" + std::to_string(e.answer.button) + "\t" + (e.answer.ok ? "1" : "0") + "\t" +
           std::to_string(e.steps.size()) + "\t" + escape(e.text) + "\t" + escape(e.answer.path) + "\n";
    for (const Step& s : e.steps)
      out += "step\t" + std::string(step_name(s.kind)) + "\t" + std::to_string(s.control) + "\t" +
             std::to_string(s.value) + "\t" + escape(s.text) + "\n";
  }
  for (const auto& s : script.shown) out += "shown\t" + escape(s) + "\n";
  for (const auto& f : script.failures) out += "failure\t" + escape(f) + "\n";
  return out;
}

bool parse_answers(std::string_view text, AnswerScript& script, std::string& error) {
  AnswerScript result;
  size_t line_no = 0;
  size_t steps_due = 0;  // step lines that the last expectation still needs
  bool have_consumed = false;
  auto bad = [&](const std::string& why) {
    error = "line " + std::to_string(line_no) + ": " + why;
    return false;
  };
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) {
      ++line_no;
      return bad("the line has no end (the file is cut short)");
    }
    std::string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++line_no;
    if (line_no == 1) {
      if (line != kHeader) return bad("not an answers file (no \"" + std::string(kHeader) + "\" line)");
      continue;
    }
    std::vector<std::string_view> f = fields(line);
    if (line_no == 2) {
      if (f.size() != 2 || f[0] != "consumed" || !number(f[1], result.consumed))
        return bad("expected \"consumed\" and a count");
      have_consumed = true;
      continue;
    }
    if (steps_due > 0 && f[0] != "step") return bad("the expectation before needs " + std::to_string(steps_due) + " more steps");
    if (f[0] == "expect") {
      if (f.size() != 9) return bad("an expectation has 8 fields");
      AnswerScript::Entry entry;
      Expectation& e = entry.expectation;
      auto kind = prompt_kind(f[2]);
      if (!kind) return bad("unknown prompt kind \"" + std::string(f[2]) + "\"");
      e.kind = *kind;
      if (!flag(f[1], entry.local) || !number(f[3], e.id) || !number(f[4], e.answer.button) ||
          !flag(f[5], e.answer.ok) || !number(f[6], steps_due))
        return bad("an expectation's numbers are not valid");
      if (steps_due > text.size()) return bad("more steps than the file has lines");
      if (!unescape(f[7], e.text) || !unescape(f[8], e.answer.path)) return bad("bad % escape");
      result.pending.push_back(std::move(entry));
    } else if (f[0] == "step") {
      if (steps_due == 0) return bad("a step without its expectation");
      if (f.size() != 5) return bad("a step has 4 fields");
      auto kind = step_kind(f[1]);
      if (!kind) return bad("unknown step \"" + std::string(f[1]) + "\"");
      Step s{*kind, 0, {}, 0};
      if (!number(f[2], s.control) || !number(f[3], s.value)) return bad("a step's numbers are not valid");
      if (!unescape(f[4], s.text)) return bad("bad % escape");
      result.pending.back().expectation.steps.push_back(std::move(s));
      --steps_due;
    } else if (f[0] == "shown" || f[0] == "failure") {
      if (f.size() != 2) return bad("\"" + std::string(f[0]) + "\" has one field");
      std::string value;
      if (!unescape(f[1], value)) return bad("bad % escape");
      (f[0] == "shown" ? result.shown : result.failures).push_back(std::move(value));
    } else {
      return bad("unknown record \"" + std::string(f[0]).substr(0, 40) + "\"");
    }
  }
  ++line_no;
  if (!have_consumed) return bad("the file is cut short (no \"consumed\" line)");
  if (steps_due > 0) return bad("the last expectation lacks " + std::to_string(steps_due) + " steps");
  script = std::move(result);
  return true;
}

bool valid_answers_name(std::string_view name) {
  if (name.empty() || name.size() > 1024 || name.front() == '/') return false;
  size_t start = 0;
  for (;;) {
    size_t slash = name.find('/', start);
    std::string_view part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
      if (static_cast<unsigned char>(c) < 0x20 || c == '\\') return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// ---- The file ----

namespace {

std::string errno_text(int error) { return std::strerror(error); }

// Changes are seen by the next process at once; they need not survive the machine.
win::host::AtomicWrite quick_write() {
  win::host::AtomicWrite how;
  how.mode = 0600;
  how.durable = false;
  return how;
}

}  // namespace

AnswerFile::AnswerFile(std::string name) : name_(std::move(name)) {}

std::string AnswerFile::host_path() const { return win::machine_root() + "/" + name_; }

bool AnswerFile::create(const AnswerScript& script, std::string& error) const {
  if (!valid_answers_name(name_)) {
    error = "\"" + name_ + "\" names no file inside the machine root";
    return false;
  }
  const std::string host = host_path();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ec);
  if (ec) {
    error = "cannot make the folder of " + host + ": " + ec.message();
    return false;
  }
  win::host::FileLock lock(host + ".lock", win::host::FileLock::Exclusive);
  if (!lock.locked()) {
    error = "cannot lock it: " + errno_text(lock.error());
    return false;
  }
  if (int e = win::host::write_atomic(host, format_answers(script), quick_write())) {
    error = "cannot write it: " + errno_text(e);
    return false;
  }
  return true;
}

bool AnswerFile::update(const std::function<bool(AnswerScript&)>& change, std::string& error) const {
  if (!valid_answers_name(name_)) {
    error = "\"" + name_ + "\" names no file inside the machine root";
    return false;
  }
  const std::string host = host_path();
  // Asked first, so that a missing file is named as such and leaves no lock behind.
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) {
    error = errno == ENOENT ? std::string("it is missing") : "cannot find it: " + errno_text(errno);
    return false;
  }
  win::host::FileLock lock(host + ".lock", win::host::FileLock::Exclusive);
  if (!lock.locked()) {
    error = "cannot lock it: " + errno_text(lock.error());
    return false;
  }
  std::string text;
  if (int e = win::host::read_all(host, text)) {
    error = e == ENOENT ? std::string("it is missing") : "cannot read it: " + errno_text(e);
    return false;
  }
  AnswerScript script;
  if (!parse_answers(text, script, error)) return false;
  if (!change(script)) {
    if (error.empty()) error = "the change was refused";
    return false;
  }
  if (int e = win::host::write_atomic(host, format_answers(script), quick_write())) {
    error = "cannot write it: " + errno_text(e);
    return false;
  }
  return true;
}

// ---- The user of a child process ----

namespace {

// Answers from the file that the parent shares; a variable that names no usable file makes every
// prompt a clear error on the standard error, answered as the default user would.
class ChildUser : public User {
 public:
  ChildUser(std::string name, std::string error) : file_(std::move(name)), error_(std::move(error)) {
    tag_ = "[child " + std::to_string(::getpid()) + " " + program_invocation_short_name + "] ";
  }

  Answer ask(const Prompt& prompt) override {
    std::optional<Expectation> e = take(prompt);
    if (!e) return fallback_.ask(prompt);
    if (!e->steps.empty()) add_failure("steps scripted for " + prompt.describe() + ", which has no controls to drive");
    return e->answer;
  }

  void drive(DialogSurface& surface) override {
    std::optional<Expectation> e = take(surface.prompt());
    if (!e) {
      fallback_.drive(surface);
      return;
    }
    script::run_steps(surface, e->steps, [&](const std::string& m) { add_failure(m); });
  }

  void show(const Prompt& prompt) override {
    if (!error_.empty()) return;
    std::string error;
    if (!file_.update([&](AnswerScript& s) {
          s.shown.push_back(tag_ + prompt.describe());
          return true;
        }, error))
      complain(prompt, error);
  }

  std::string child_user() const override { return error_.empty() ? kAnswersChildUser + file_.name() : std::string(); }

 private:
  std::optional<Expectation> take(const Prompt& p) {
    if (!error_.empty()) {
      complain(p, error_);
      return std::nullopt;
    }
    std::optional<Expectation> taken;
    std::string error;
    bool ok = file_.update(
        [&](AnswerScript& s) {
          s.shown.push_back(tag_ + p.describe());
          const AnswerScript::Entry* front = s.pending.empty() ? nullptr : &s.pending.front();
          if (front && !front->local && script::matches(front->expectation, p)) {
            if (script::answer_fits(front->expectation, p)) taken = front->expectation;
            else
              s.failures.push_back(tag_ + "scripted answer " + std::to_string(front->expectation.answer.button) +
                                   " is no button of " + p.describe());
            s.pending.pop_front();
            ++s.consumed;
            return true;
          }
          std::string expects = script::expecting(front ? &front->expectation : nullptr);
          if (front && front->local) expects += ", which only the test's own process can answer";
          s.failures.push_back(tag_ + "unexpected prompt " + p.describe() + "; " + expects);
          return true;
        },
        error);
    if (!ok) complain(p, error);
    return taken;
  }

  void add_failure(const std::string& message) {
    std::string error;
    if (!file_.update([&](AnswerScript& s) {
          s.failures.push_back(tag_ + message);
          return true;
        }, error))
      std::fprintf(stderr, "%s: %s (cannot report it in the answers file %s: %s)\n", program_invocation_short_name,
                   message.c_str(), file_.host_path().c_str(), error.c_str());
  }

  void complain(const Prompt& p, const std::string& why) const {
    std::fprintf(stderr, "%s: cannot answer %s from the answers file %s: %s; it gets the default answer\n",
                 program_invocation_short_name, p.describe().c_str(),
                 file_.name().empty() ? "(none)" : file_.host_path().c_str(), why.c_str());
  }

  AnswerFile file_;
  std::string error_;
  std::string tag_;
  DefaultUser fallback_;
};

}  // namespace

std::shared_ptr<User> user_from_environment() {
  char buf[2048];
  DWORD n = GetEnvironmentVariableA(kChildUserVariable, buf, sizeof buf);
  if (n == 0) return nullptr;
  const std::string variable = kChildUserVariable;
  if (n >= sizeof buf) return std::make_shared<ChildUser>(std::string(), variable + " is too long");
  const std::string value(buf, n);
  if (value == kConsoleChildUser) return std::make_shared<ConsoleUser>();
  const std::string prefix = kAnswersChildUser;
  if (value.compare(0, prefix.size(), prefix) == 0) {
    std::string name = value.substr(prefix.size());
    if (!valid_answers_name(name))
      return std::make_shared<ChildUser>(std::string(), variable + "=" + value + " names no file inside the machine root");
    return std::make_shared<ChildUser>(std::move(name), std::string());
  }
  return std::make_shared<ChildUser>(std::string(), variable + "=" + value + " names no user (\"console\" or \"" +
                                                        prefix + "<file>\")");
}

}  // namespace ui
