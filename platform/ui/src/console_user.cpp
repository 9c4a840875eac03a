// The console user of the interactive hosts: prompts on the terminal, answers read as lines.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "ui/answers.h"
#include "ui/user.h"
#include "ui/winui.h"

namespace ui {

namespace {

std::optional<std::string> read_line(std::FILE* in) {
  std::string line;
  int c;
  bool any = false;
  while ((c = std::fgetc(in)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (!any) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool parse_int(const std::string& s, int& value) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

// A button word or number among `buttons`; 0 when it is none of them.
int parse_button(const std::string& word, const std::vector<int>& buttons) {
  int number = 0;
  bool numeric = parse_int(word, number);
  for (int b : buttons)
    if ((numeric && b == number) || lower(word) == button_name(b)) return b;
  return 0;
}

std::string button_list(const std::vector<int>& buttons) {
  std::string out;
  for (int b : buttons) {
    if (!out.empty()) out += ", ";
    out += button_name(b);
  }
  return out;
}

void print_control(std::FILE* out, const Control& c) {
  std::fprintf(out, "  %d %s", c.id, c.kind.c_str());
  if (c.kind == "check" || c.kind == "radio") std::fprintf(out, " [%s]", c.check == 1 ? "x" : c.check == 2 ? "-" : " ");
  if (!c.text.empty() || c.kind == "edit") std::fprintf(out, " \"%s\"", c.text.c_str());
  if (!c.items.empty()) {
    std::fprintf(out, " items:");
    for (size_t i = 0; i < c.items.size(); ++i)
      std::fprintf(out, " %s%zu=%s", static_cast<int>(i) == c.selection ? "*" : "", i, c.items[i].c_str());
  }
  if (!c.enabled) std::fprintf(out, " (disabled)");
  if (!c.visible) std::fprintf(out, " (hidden)");
  std::fprintf(out, "\n");
}

const Control* find_control(const Prompt& p, int id) {
  for (const auto& page : p.pages)
    if (const Control* c = page.find(id)) return c;
  return nullptr;
}

void print_header(std::FILE* out, const Prompt& p) {
  std::fprintf(out, "== %s", kind_name(p.kind));
  if (p.id != 0) std::fprintf(out, " %d", p.id);
  if (!p.caption.empty()) std::fprintf(out, " \"%s\"", p.caption.c_str());
  std::fprintf(out, "\n");
  if (!p.text.empty()) std::fprintf(out, "%s\n", p.text.c_str());
}

}  // namespace

ConsoleUser::ConsoleUser(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

Answer ConsoleUser::ask(const Prompt& prompt) {
  print_header(out_, prompt);
  Answer answer;
  switch (prompt.kind) {
    case PromptKind::Help:
    case PromptKind::Tooltip:
      std::fflush(out_);
      return answer;

    case PromptKind::FolderBrowser:
    case PromptKind::FileOpen:
    case PromptKind::FileSave: {
      if (!prompt.initial.empty()) std::fprintf(out_, "Start: %s\n", prompt.initial.c_str());
      for (size_t i = 0; i + 1 < prompt.items.size(); i += 2)
        std::fprintf(out_, "Filter: %s (%s)\n", prompt.items[i].c_str(), prompt.items[i + 1].c_str());
      std::fprintf(out_, "Path (empty to cancel)> ");
      std::fflush(out_);
      auto line = read_line(in_);
      std::string path = line ? trim(*line) : std::string();
      if (!line) std::fprintf(out_, "\n(end of input: cancel)\n");
      if (!path.empty()) {
        answer.ok = true;
        answer.path = path;
      }
      return answer;
    }

    case PromptKind::PopupMenu: {
      for (size_t i = 0; i < prompt.items.size(); ++i) {
        if (prompt.items[i].empty())
          std::fprintf(out_, "  ----\n");
        else
          std::fprintf(out_, "  %d %s\n", i < prompt.item_ids.size() ? prompt.item_ids[i] : 0, prompt.items[i].c_str());
      }
      for (;;) {
        std::fprintf(out_, "Command id (empty for none)> ");
        std::fflush(out_);
        auto line = read_line(in_);
        if (!line) {
          std::fprintf(out_, "\n(end of input: none)\n");
          return answer;
        }
        std::string word = trim(*line);
        if (word.empty()) return answer;
        int id = 0;
        if (parse_int(word, id)) {
          for (size_t i = 0; i < prompt.item_ids.size() && i < prompt.items.size(); ++i)
            if (prompt.item_ids[i] == id && !prompt.items[i].empty()) {
              answer.button = id;
              return answer;
            }
        }
        std::fprintf(out_, "No such command: %s\n", word.c_str());
      }
    }

    case PromptKind::MessageBox:
    case PromptKind::Dialog:
    case PromptKind::PropertySheet:
    case PromptKind::ProductWindow:
    case PromptKind::Form: {
      const bool box = prompt.kind == PromptKind::MessageBox;
      std::vector<int> buttons = box ? message_buttons(prompt.style) : std::vector<int>{IDOK, IDCANCEL};
      if (buttons.empty()) buttons = {IDOK};
      for (;;) {
        std::fprintf(out_, "[%s]> ", button_list(buttons).c_str());
        std::fflush(out_);
        auto line = read_line(in_);
        if (!line) {
          answer.button = box ? default_message_answer(prompt.style) : IDCANCEL;
          std::fprintf(out_, "\n(end of input: %s)\n", button_name(answer.button));
          return answer;
        }
        if (int b = parse_button(trim(*line), buttons)) {
          answer.button = b;
          return answer;
        }
        std::fprintf(out_, "Answer one of: %s\n", button_list(buttons).c_str());
      }
    }
  }
  return answer;
}

void ConsoleUser::show(const Prompt& prompt) {
  print_header(out_, prompt);
  std::fprintf(out_, "(stays open)\n");
  std::fflush(out_);
}

std::string ConsoleUser::child_user() const {
  return in_ == stdin && out_ == stdout ? std::string(kConsoleChildUser) : std::string();
}

void ConsoleUser::drive(DialogSurface& surface) {
  auto show = [&] {
    const Prompt& p = surface.prompt();
    print_header(out_, p);
    for (size_t i = 0; i < p.pages.size(); ++i) {
      if (p.pages.size() > 1 || !p.pages[i].caption.empty())
        std::fprintf(out_, "Page %zu: %s\n", i, p.pages[i].caption.c_str());
      for (const auto& c : p.pages[i].controls) print_control(out_, c);
    }
  };
  const char* usage =
      "Commands: set <id> <text> | check <id> <0|1|2> | select <id> <index> | page <n> | "
      "press <id|ok|cancel>\n";
  show();
  std::fputs(usage, out_);
  while (!surface.closed()) {
    std::fprintf(out_, "> ");
    std::fflush(out_);
    auto line = read_line(in_);
    if (!line) {
      std::fprintf(out_, "\n(end of input: cancel)\n");
      surface.press(IDCANCEL);
      break;
    }
    std::istringstream words(*line);
    std::string command, target;
    words >> command >> target;
    command = lower(command);
    if (command.empty()) continue;
    std::string rest;
    std::getline(words >> std::ws, rest);

    int id = 0;
    bool numeric = parse_int(target, id);
    bool done = false;
    if (command == "press") {
      int b = numeric ? id : parse_button(target, {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO});
      if (b != 0) {
        surface.press(b);
        done = true;
      }
    } else if (command == "page" && numeric && rest.empty()) {
      done = surface.select_page(id);
      if (done) show();
    } else if (numeric && (command == "set" || command == "check" || command == "select")) {
      int value = 0;
      if (command == "set")
        done = surface.set_text(id, rest);
      else if (parse_int(trim(rest), value))
        done = command == "check" ? surface.set_check(id, value) : surface.select_item(id, value);
      if (done)
        if (const Control* c = find_control(surface.prompt(), id)) print_control(out_, *c);
    } else {
      std::fputs(usage, out_);
      continue;
    }
    if (!done) std::fprintf(out_, "Cannot do that: %s\n", line->c_str());
  }
  std::fflush(out_);
}

}  // namespace ui
