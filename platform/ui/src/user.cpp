// Prompts, the process's user and the default user.
#include "ui/user.h"

#include <mutex>

#include "ui/answers.h"
#include "ui/winui.h"
#include "win/machine.h"
#include "win/winenv.h"

namespace ui {

const char* kind_name(PromptKind kind) {
  switch (kind) {
    case PromptKind::MessageBox: return "MessageBox";
    case PromptKind::Dialog: return "Dialog";
    case PromptKind::PropertySheet: return "PropertySheet";
    case PromptKind::FolderBrowser: return "FolderBrowser";
    case PromptKind::FileOpen: return "FileOpen";
    case PromptKind::FileSave: return "FileSave";
    case PromptKind::PopupMenu: return "PopupMenu";
    case PromptKind::Help: return "Help";
    case PromptKind::Tooltip: return "Tooltip";
    case PromptKind::ProductWindow: return "ProductWindow";
    case PromptKind::Form: return "Form";
  }
  return "Prompt";
}

Control* Page::find(int id) {
  for (auto& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

const Control* Page::find(int id) const {
  for (const auto& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

namespace {
constexpr size_t kDescribedText = 80;

// One line: line breaks become blanks, long texts end in "..." (cut on a UTF-8 boundary).
std::string one_line(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.size() > kDescribedText) {
    size_t cut = kDescribedText;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    out += "...";
  }
  return out;
}
}  // namespace

std::string Prompt::describe() const {
  std::string out = kind_name(kind);
  if (id != 0) out += " " + std::to_string(id);
  if (modeless) out += " (modeless)";
  if (!caption.empty()) out += " \"" + one_line(caption) + "\"";
  if (!text.empty()) out += ": " + one_line(text);
  return out;
}

std::vector<int> message_buttons(unsigned style) {
  switch (style & MB_TYPEMASK) {
    case MB_OK: return {IDOK};
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {};
  }
}

const char* button_name(int id) {
  switch (id) {
    case IDOK: return "ok";
    case IDCANCEL: return "cancel";
    case IDABORT: return "abort";
    case IDRETRY: return "retry";
    case IDIGNORE: return "ignore";
    case IDYES: return "yes";
    case IDNO: return "no";
    default: return "";
  }
}

int default_message_answer(unsigned style) {
  auto buttons = message_buttons(style);
  auto offers = [&](int id) {
    for (int b : buttons)
      if (b == id) return true;
    return false;
  };
  if (offers(IDCANCEL)) return IDCANCEL;
  if (offers(IDNO)) return IDNO;
  if (offers(IDOK)) return IDOK;
  if (offers(IDABORT)) return IDABORT;
  return IDCANCEL;
}

// ---- The process's user ----

namespace {
struct UserSlot {
  std::mutex mutex;
  std::shared_ptr<DefaultUser> fallback = std::make_shared<DefaultUser>();
  // A child process starts with the user its parent named for it.
  std::shared_ptr<User> user = user_from_environment();
  UserSlot() {
    if (!user) user = fallback;
  }
};

UserSlot& slot() {
  static UserSlot s;
  return s;
}

// Every child started from this process learns from its environment whom to ask.
const bool g_child_source = [] {
  win::set_child_variables_source([] {
    std::string value = current_user_ptr()->child_user();
    std::vector<win::ChildVariable> vars(1);
    vars[0].name = kChildUserVariable;
    if (!value.empty()) vars[0].value = std::move(value);
    return vars;
  });
  return true;
}();
}  // namespace

std::shared_ptr<User> current_user_ptr() {
  auto& s = slot();
  std::lock_guard lock(s.mutex);
  return s.user;
}

User& current_user() { return *current_user_ptr(); }

std::shared_ptr<User> set_user(std::shared_ptr<User> user) {
  auto& s = slot();
  std::lock_guard lock(s.mutex);
  auto previous = std::move(s.user);
  s.user = user ? std::move(user) : s.fallback;
  return previous;
}

std::shared_ptr<DefaultUser> default_user() {
  auto& s = slot();
  std::lock_guard lock(s.mutex);
  return s.fallback;
}

// ---- The default user ----

Answer DefaultUser::ask(const Prompt& prompt) {
  {
    std::lock_guard lock(mutex_);
    shown_.push_back(prompt.describe());
  }
  Answer answer;
  switch (prompt.kind) {
    case PromptKind::MessageBox:
      answer.button = default_message_answer(prompt.style);
      break;
    case PromptKind::Dialog:
    case PromptKind::PropertySheet:
    case PromptKind::ProductWindow:
    case PromptKind::Form:
      answer.button = IDCANCEL;
      break;
    case PromptKind::FolderBrowser:
    case PromptKind::FileOpen:
    case PromptKind::FileSave:
    case PromptKind::PopupMenu:
    case PromptKind::Help:
    case PromptKind::Tooltip:
      break;
  }
  return answer;
}

void DefaultUser::drive(DialogSurface& surface) {
  {
    std::lock_guard lock(mutex_);
    shown_.push_back(surface.prompt().describe());
  }
  if (!surface.closed()) surface.press(IDCANCEL);
}

void DefaultUser::show(const Prompt& prompt) {
  std::lock_guard lock(mutex_);
  shown_.push_back(prompt.describe());
}

void use_console_user() {
  char value[8];
  if (GetEnvironmentVariableA(kChildUserVariable, value, sizeof value) == 0) set_user(std::make_shared<ConsoleUser>());
}

void show_modeless(Prompt prompt) {
  prompt.modeless = true;
  current_user_ptr()->show(prompt);
}

std::vector<std::string> DefaultUser::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

}  // namespace ui
