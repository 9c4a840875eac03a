// The scripted user of the tests: a queue of expected prompts with their answers.
#include <deque>
#include <mutex>
#include <optional>

#include "ui/user.h"
#include "ui/winui.h"

namespace ui {

namespace {

std::string describe_expectation(const Expectation& e) {
  std::string out = kind_name(e.kind);
  if (e.id != 0) out += " " + std::to_string(e.id);
  if (!e.text.empty()) out += " with \"" + e.text + "\"";
  return out;
}

std::string describe_step(const Step& s) {
  switch (s.kind) {
    case Step::Kind::SetText: return "set text of " + std::to_string(s.control) + " to \"" + s.text + "\"";
    case Step::Kind::SetCheck: return "set check " + std::to_string(s.control) + " to " + std::to_string(s.value);
    case Step::Kind::SelectItem: return "select item " + std::to_string(s.value) + " of " + std::to_string(s.control);
    case Step::Kind::SelectPage: return "select page " + std::to_string(s.value);
    case Step::Kind::Press: return "press " + std::to_string(s.control);
  }
  return "step";
}

bool matches(const Expectation& e, const Prompt& p) {
  if (e.kind != p.kind) return false;
  if (e.id != 0 && e.id != p.id) return false;
  if (!e.text.empty() && p.text.find(e.text) == std::string::npos &&
      p.caption.find(e.text) == std::string::npos)
    return false;
  return true;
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

struct ScriptedUser::Impl {
  std::function<void(const std::string&)> fail;
  mutable std::mutex mutex;
  std::deque<Expectation> queue;
  std::vector<std::string> shown;
  DefaultUser fallback;

  void report(const std::string& message) {
    if (fail) fail(message);
  }

  // Records the prompt and takes the expectation it answers, or reports it as unexpected.
  std::optional<Expectation> take(const Prompt& p) {
    std::string message;
    {
      std::lock_guard lock(mutex);
      shown.push_back(p.describe());
      if (!queue.empty() && matches(queue.front(), p)) {
        Expectation e = std::move(queue.front());
        queue.pop_front();
        return e;
      }
      message = "unexpected prompt " + p.describe() + "; " +
                (queue.empty() ? std::string("the script expects no more prompts")
                               : "the script expects " + describe_expectation(queue.front()));
    }
    report(message);
    return std::nullopt;
  }
};

ScriptedUser::ScriptedUser(std::function<void(const std::string&)> fail) : impl_(std::make_shared<Impl>()) {
  impl_->fail = std::move(fail);
}

ScriptedUser& ScriptedUser::expect(Expectation e) {
  std::lock_guard lock(impl_->mutex);
  impl_->queue.push_back(std::move(e));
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

size_t ScriptedUser::remaining() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->queue.size();
}

std::vector<std::string> ScriptedUser::shown() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->shown;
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
  if (prompt.kind == PromptKind::MessageBox) {
    auto buttons = message_buttons(prompt.style);
    bool offered = false;
    for (int b : buttons) offered = offered || b == e->answer.button;
    if (!offered) {
      impl->report("scripted answer " + std::to_string(e->answer.button) + " is no button of " +
                   prompt.describe());
      return impl->fallback.ask(prompt);
    }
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

  auto give_up = [&](const std::string& message) {
    impl->report(message);
    if (!surface.closed()) surface.press(IDCANCEL);
  };
  for (size_t i = 0; i < e->steps.size(); ++i) {
    const Step& step = e->steps[i];
    const std::string where = surface.prompt().describe() + ", step " + std::to_string(i + 1) + " (" +
                              describe_step(step) + ")";
    if (surface.closed()) {
      impl->report(where + ": the prompt was already closed");
      return;
    }
    bool done = true;
    switch (step.kind) {
      case Step::Kind::SetText: done = surface.set_text(step.control, step.text); break;
      case Step::Kind::SetCheck: done = surface.set_check(step.control, step.value); break;
      case Step::Kind::SelectItem: done = surface.select_item(step.control, step.value); break;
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

}  // namespace ui
