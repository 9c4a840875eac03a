#include "ui/answer_user.h"

#include <cstdlib>
#include <sstream>

#include "ui/winui.h"

namespace ui {

std::string AnswerUser::next() {
  if (answers_.empty()) return {};
  std::string a = answers_.front();
  answers_.pop_front();
  return a;
}

Answer AnswerUser::ask(const Prompt& prompt) {
  if (prompt.kind == PromptKind::MessageBox) {
    // The whole text: a message box is often the only place a failure is explained.
    std::fprintf(out_, "[prompt] message box%s%s%s\n", prompt.caption.empty() ? "" : " \"", prompt.caption.c_str(),
                 prompt.caption.empty() ? "" : "\"");
    std::istringstream lines(prompt.text);
    for (std::string line; std::getline(lines, line);) std::fprintf(out_, "    %s\n", line.c_str());
  } else {
    std::fprintf(out_, "[prompt] %s\n", prompt.describe().c_str());
  }
  const std::string a = next();
  Answer answer;
  if (prompt.kind == PromptKind::FolderBrowser || prompt.kind == PromptKind::FileOpen ||
      prompt.kind == PromptKind::FileSave) {
    answer.ok = !a.empty() && a != "cancel";
    if (answer.ok) answer.path = a;
  } else if (prompt.kind == PromptKind::MessageBox) {
    answer.button = default_message_answer(prompt.style);
    for (int id : message_buttons(prompt.style))
      if (a == button_name(id)) answer.button = id;
  }
  std::fprintf(out_, "[answer] %s\n", a.empty() ? "(none: cancel)" : a.c_str());
  std::fflush(out_);
  return answer;
}

void AnswerUser::drive(DialogSurface& surface) {
  std::fprintf(out_, "[dialog] %s\n", surface.prompt().describe().c_str());
  const std::string a = next();
  std::stringstream steps(a);
  std::string step;
  while (!surface.closed() && std::getline(steps, step, ',')) {
    if (step.rfind("check:", 0) == 0)
      surface.set_check(std::atoi(step.c_str() + 6), 1);
    else if (step.rfind("uncheck:", 0) == 0)
      surface.set_check(std::atoi(step.c_str() + 8), 0);
    else if (step.rfind("page:", 0) == 0)
      surface.select_page(std::atoi(step.c_str() + 5));
    else
      surface.press(step == "ok" ? IDOK : IDCANCEL);
  }
  if (!surface.closed()) surface.press(IDCANCEL);
  std::fprintf(out_, "[answer] %s\n", a.empty() ? "(none: cancel)" : a.c_str());
  std::fflush(out_);
}

}  // namespace ui
