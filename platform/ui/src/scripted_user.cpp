// The scripted user of the tests: a queue of expected prompts with their answers, shared with the
// child processes through an answers file once the first child starts.
#include <unistd.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "script_internal.h"
#include "ui/answers.h"
#include "ui/user.h"
#include "ui/winui.h"

namespace ui {

namespace script {

std::string describe_expectation(const Expectation& e) {
  std::string out = kind_name(e.kind);
  if (e.id != 0) out += " " + std::to_string(e.id);
  if (!e.text.empty()) out += " with \"" + e.text + "\"";
  return out;
}

namespace {

std::string describe_step(const Step& s) {
  switch (s.kind) {
    case Step::Kind::SetText: return "set text of " + std::to_string(s.control) + " to \"" + s.text + "\"";
    case Step::Kind::SetCheck: return "set check " + std::to_string(s.control) + " to " + std::to_string(s.value);
    case Step::Kind::SelectItem: return "select item " + std::to_string(s.value) + " of " + std::to_string(s.control);
    case Step::Kind::SelectPage: return "select page " + std::to_string(s.value);
    case Step::Kind::Press: return "press " + std::to_string(s.control);
    case Step::Kind::Hover: return "hover over " + std::to_string(s.control);
  }
  return "step";
}

// The buttons that a dialog-like prompt has without listing them as controls (OK, Cancel, Help,
// the message box ids): pressing them needs no control of that id.
bool standard_button(int id) { return id >= IDOK && id <= 11; }

bool has_control(const Prompt& p, int id) {
  for (const auto& page : p.pages)
    if (page.find(id)) return true;
  return false;
}

}  // namespace

bool matches(const Expectation& e, const Prompt& p) {
  if (e.kind != p.kind) return false;
  if (e.id != 0 && e.id != p.id) return false;
  if (!e.text.empty() && p.text.find(e.text) == std::string::npos &&
      p.caption.find(e.text) == std::string::npos)
    return false;
  return true;
}

bool answer_fits(const Expectation& e, const Prompt& p) {
  if (p.kind != PromptKind::MessageBox) return true;
  for (int b : message_buttons(p.style))
    if (b == e.answer.button) return true;
  return false;
}

std::string expecting(const Expectation* front) {
  return front ? "the script expects " + describe_expectation(*front) : std::string("the script expects no more prompts");
}

void run_steps(DialogSurface& surface, const std::vector<Step>& steps,
               const std::function<void(const std::string&)>& report) {
  auto give_up = [&](const std::string& message) {
    report(message);
    if (!surface.closed()) surface.press(IDCANCEL);
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    const std::string where = surface.prompt().describe() + ", step " + std::to_string(i + 1) + " (" +
                              describe_step(step) + ")";
    if (surface.closed()) {
      report(where + ": the prompt was already closed");
      return;
    }
    bool done = true;
    switch (step.kind) {
      case Step::Kind::SetText: done = surface.set_text(step.control, step.text); break;
      case Step::Kind::SetCheck: done = surface.set_check(step.control, step.value); break;
      case Step::Kind::SelectItem: done = surface.select_item(step.control, step.value); break;
      case Step::Kind::Hover: done = surface.hover(step.control); break;
      case Step::Kind::SelectPage: done = surface.select_page(step.value); break;
      case Step::Kind::Press:
        if (!standard_button(step.control) && !has_control(surface.prompt(), step.control)) {
          done = false;
          break;
        }
        surface.press(step.control);
        break;
    }
    if (!done) {
      give_up(where + ": could not be done");
      return;
    }
  }
  if (!surface.closed()) give_up(surface.prompt().describe() + " is still open after the last step");
}

}  // namespace script

namespace {
std::atomic<unsigned> g_shared_scripts{0};

bool is_local(const Expectation& e) { return e.inspect || e.during; }

AnswerScript::Entry entry_of(const Expectation& e) {
  AnswerScript::Entry entry;
  entry.expectation.kind = e.kind;
  entry.expectation.id = e.id;
  entry.expectation.text = e.text;
  entry.expectation.answer = e.answer;
  entry.expectation.steps = e.steps;
  entry.local = is_local(e);
  return entry;
}
}  // namespace

struct ScriptedUser::Impl {
  std::function<void(const std::string&)> fail;
  mutable std::mutex mutex;
  std::deque<Expectation> queue;
  std::vector<std::string> shown;
  DefaultUser fallback;
  // Once shared with children: the file, and how many expectations this process knows to be taken.
  std::unique_ptr<AnswerFile> file;
  uint64_t consumed = 0;

  void report(const std::vector<std::string>& messages) {
    for (const auto& m : messages)
      if (fail) fail(m);
  }
  void report(const std::string& message) { report(std::vector<std::string>{message}); }

  // Under `mutex`: the queue in step with the file (what children took goes), their prompts and
  // mismatches taken in, then `change` on the script. A file that cannot be used ends the sharing.
  void with_file(const std::function<void(AnswerScript&)>& change, std::vector<std::string>& reports) {
    if (!file) return;
    std::string error;
    auto absorb_and_change = [&](AnswerScript& s) {
      if (s.consumed < consumed || s.consumed - consumed > queue.size() || s.pending.size() + (s.consumed - consumed) != queue.size()) {
        error = "it no longer holds this script (" + std::to_string(s.pending.size()) + " expectations left, " +
                std::to_string(queue.size()) + " here)";
        return false;
      }
      for (uint64_t i = consumed; i < s.consumed; ++i) queue.pop_front();
      consumed = s.consumed;
      shown.insert(shown.end(), s.shown.begin(), s.shown.end());
      s.shown.clear();
      reports.insert(reports.end(), s.failures.begin(), s.failures.end());
      s.failures.clear();
      change(s);
      return true;
    };
    if (!file->update(absorb_and_change, error)) {
      reports.push_back("the answers file " + file->host_path() + " that child processes share cannot be used: " +
                        error + "; the script goes on in this process only");
      file.reset();
    }
  }

  void sync(std::vector<std::string>& reports) {
    with_file([](AnswerScript&) {}, reports);
  }

  // Records the prompt and takes the expectation it answers, or reports it as unexpected. With a
  // shared file, in one update, so that no child takes the same expectation meanwhile.
  std::optional<Expectation> take(const Prompt& p) {
    std::vector<std::string> reports;
    std::optional<Expectation> taken;
    {
      std::lock_guard lock(mutex);
      bool decided = false;
      auto decide = [&](AnswerScript* s) {
        decided = true;
        shown.push_back(p.describe());
        if (!queue.empty() && script::matches(queue.front(), p)) {
          taken = std::move(queue.front());
          queue.pop_front();
          if (s) {
            s->pending.pop_front();
            consumed = ++s->consumed;
          }
        } else {
          reports.push_back("unexpected prompt " + p.describe() + "; " +
                            script::expecting(queue.empty() ? nullptr : &queue.front()));
        }
      };
      with_file([&](AnswerScript& s) { decide(&s); }, reports);
      if (!decided) decide(nullptr);
    }
    report(reports);
    return taken;
  }
};

ScriptedUser::ScriptedUser(std::function<void(const std::string&)> fail) : impl_(std::make_shared<Impl>()) {
  impl_->fail = std::move(fail);
}

ScriptedUser& ScriptedUser::expect(Expectation e) {
  std::vector<std::string> reports;
  {
    std::lock_guard lock(impl_->mutex);
    bool queued = false;
    impl_->with_file(
        [&](AnswerScript& s) {
          s.pending.push_back(entry_of(e));
          impl_->queue.push_back(std::move(e));
          queued = true;
        },
        reports);
    if (!queued) impl_->queue.push_back(std::move(e));
  }
  impl_->report(reports);
  return *this;
}

ScriptedUser& ScriptedUser::expect_message(const std::string& text_part, int button) {
  Expectation e;
  e.kind = PromptKind::MessageBox;
  e.text = text_part;
  e.answer.button = button;
  return expect(std::move(e));
}

ScriptedUser& ScriptedUser::expect_dialog(int template_id, std::vector<Step> steps) {
  Expectation e;
  e.kind = PromptKind::Dialog;
  e.id = template_id;
  e.steps = std::move(steps);
  return expect(std::move(e));
}

ScriptedUser& ScriptedUser::expect_folder(const std::string& path) {
  Expectation e;
  e.kind = PromptKind::FolderBrowser;
  e.answer.ok = !path.empty();
  e.answer.path = path;
  return expect(std::move(e));
}

void ScriptedUser::sync() {
  std::vector<std::string> reports;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->sync(reports);
  }
  impl_->report(reports);
}

size_t ScriptedUser::remaining() const {
  std::vector<std::string> reports;
  size_t n;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->sync(reports);
    n = impl_->queue.size();
  }
  impl_->report(reports);
  return n;
}

std::vector<std::string> ScriptedUser::shown() const {
  std::vector<std::string> reports;
  std::vector<std::string> shown;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->sync(reports);
    shown = impl_->shown;
  }
  impl_->report(reports);
  return shown;
}

std::string ScriptedUser::child_user() const {
  std::string message;
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->file) {
      auto file = std::make_unique<AnswerFile>("ui/answers-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(++g_shared_scripts) + ".txt");
      AnswerScript script;
      for (const Expectation& e : impl_->queue) script.pending.push_back(entry_of(e));
      std::string error;
      if (file->create(script, error)) {
        impl_->file = std::move(file);
        impl_->consumed = 0;
      } else {
        message = "cannot share the script with a child process: " + error +
                  "; the child gets the default user";
      }
    }
    if (message.empty()) return kAnswersChildUser + impl_->file->name();
  }
  impl_->report(message);
  return {};
}

Answer ScriptedUser::ask(const Prompt& prompt) {
  // Held so that a `during` that replaces the process's user cannot end this one mid-prompt.
  auto impl = impl_;
  auto e = impl->take(prompt);
  if (!e) return impl->fallback.ask(prompt);
  if (e->inspect) e->inspect(prompt);
  if (e->during) e->during(prompt);
  if (!e->steps.empty())
    impl->report("steps scripted for " + prompt.describe() + ", which has no controls to drive");
  if (!script::answer_fits(*e, prompt)) {
    impl->report("scripted answer " + std::to_string(e->answer.button) + " is no button of " + prompt.describe());
    return impl->fallback.ask(prompt);
  }
  return e->answer;
}

void ScriptedUser::drive(DialogSurface& surface) {
  auto impl = impl_;
  auto e = impl->take(surface.prompt());
  if (!e) {
    impl->fallback.drive(surface);
    return;
  }
  if (e->inspect) e->inspect(surface.prompt());
  if (e->during) e->during(surface.prompt());
  script::run_steps(surface, e->steps, [&](const std::string& m) { impl->report(m); });
}

void ScriptedUser::show(const Prompt& prompt) {
  std::vector<std::string> reports;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->sync(reports);
    impl_->shown.push_back(prompt.describe());
  }
  impl_->report(reports);
}

}  // namespace ui
