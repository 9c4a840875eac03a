// The user layer: every place where Windows, a framework or the product would show something to a
// person goes through one User. Tests install a scripted user, the interactive hosts a console user,
// and a process without either gets the default user (Cancel/No, recorded).
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "win/wintypes.h"

namespace ui {

enum class PromptKind {
  MessageBox,     // text, caption, MB_ style (buttons, icon); answer IDOK/IDCANCEL/IDYES/IDNO...
  Dialog,         // a modal dialog: one page of controls, driven through a DialogSurface
  PropertySheet,  // a modal sheet: several pages, driven through a DialogSurface
  FolderBrowser,  // text = title, style = BIF_ flags, initial = start folder; answer: a path or cancel
  FileOpen,       // caption, items = filter pairs, initial = file name; answer: a path or cancel
  FileSave,
  PopupMenu,      // items = entries ("" is a separator); answer: the chosen item's id or 0
  Help,           // a help call: text = help file / topic; shown, no answer
  Tooltip,        // text = tooltip text; shown, no answer
  ProductWindow,  // one of the product's own windows (activity browser, record forms...): caption
                  // and text say which; pages may carry its controls; answered like a dialog
  Form,           // a form of a Basic-style add-in, answered like a dialog
};

const char* kind_name(PromptKind kind);

// One control as the person sees it.
struct Control {
  int id = 0;
  std::string kind;  // "edit", "check", "radio", "button", "static", "list", "combo", "tree"
  std::string text;  // edit text or caption
  int check = 0;     // check boxes and radio buttons: 0 off, 1 on, 2 indeterminate
  std::vector<std::string> items;  // list, combo and tree entries
  int selection = -1;              // index into items, -1 none
  bool enabled = true;
  bool visible = true;
};

struct Page {
  int template_id = 0;  // the dialog resource id of the page
  std::string caption;
  std::vector<Control> controls;
  Control* find(int id);
  const Control* find(int id) const;
};

struct Prompt {
  PromptKind kind = PromptKind::MessageBox;
  int id = 0;  // dialog or sheet template id, menu id, string id of a message when known
  std::string caption;
  std::string text;
  unsigned style = 0;  // MB_, BIF_ or OFN_ flags
  HWND owner = nullptr;
  std::vector<Page> pages;         // dialogs: one page; sheets: one per page
  std::vector<std::string> items;  // menu entries, file filters
  std::vector<int> item_ids;       // menu command ids, parallel to items
  std::string initial;             // start folder or file name
  bool modeless = false;           // shown by show_modeless: stays open, gives no answer
  // One line naming the prompt for messages: kind, id, caption and the start of its text.
  std::string describe() const;
};

// What a shown dialog, sheet, form or product window offers to the person who answers it. The
// framework that shows it implements this; the user edits controls and presses buttons through it.
class DialogSurface {
 public:
  virtual ~DialogSurface() = default;
  // The controls as they stand now (the framework keeps this up to date).
  virtual Prompt& prompt() = 0;
  // Changes a control as a person would; the framework sends the control's notification.
  virtual bool set_text(int control_id, const std::string& text) = 0;
  virtual bool set_check(int control_id, int state) = 0;
  virtual bool select_item(int control_id, int index) = 0;
  virtual bool select_page(int index) = 0;
  // Presses a button (IDOK, IDCANCEL or any button id). Returns true when that closed the prompt.
  virtual bool press(int button_id) = 0;
  // Rests the pointer on a control; false when there is no such control.
  virtual bool hover(int /*control_id*/) { return false; }
  virtual bool closed() const = 0;
};

struct Answer {
  int button = 0;    // message boxes: IDOK...; menus: the chosen command id (0 none)
  bool ok = false;   // folder and file dialogs: a path was chosen
  std::string path;  // the chosen folder or file (a Windows path)
};

class User {
 public:
  virtual ~User() = default;
  // Shows a prompt that needs no surface (message box, browser, file dialog, menu, help, tooltip).
  virtual Answer ask(const Prompt& prompt) = 0;
  // Drives a dialog-like prompt until the surface reports it closed.
  virtual void drive(DialogSurface& surface) = 0;
  // A modeless form or window: recorded as shown; it gives no answer and returns at once.
  virtual void show(const Prompt& prompt) { (void)prompt; }
  // What the processes started from this one use as their user (ui/answers.h); empty: the
  // default user.
  virtual std::string child_user() const { return {}; }
};

// For a program that asks at its terminal: installs the console user, unless the process that
// started it named a user for it (ui/answers.h), which it keeps.
void use_console_user();

// Shows a modeless form or window through the process's user (sets prompt.modeless).
void show_modeless(Prompt prompt);

// The user of this process (the default user until another is installed).
User& current_user();
// Installs a user for the process; returns the previous one. Null installs the default user.
std::shared_ptr<User> set_user(std::shared_ptr<User> user);
// The user of this process, held: callers that show something keep it alive for the whole prompt,
// even when another thread (or the prompt itself) installs another user meanwhile.
std::shared_ptr<User> current_user_ptr();

class DefaultUser;
// The process's one default user (what set_user(nullptr) installs), for its record of prompts.
std::shared_ptr<DefaultUser> default_user();

// The buttons of a message box style (MB_OK... in its low four bits), in the order shown; empty for
// a style that no message box has.
std::vector<int> message_buttons(unsigned style);
// "ok", "cancel", "abort", "retry", "ignore", "yes", "no"; "" for any other id.
const char* button_name(int id);
// What Esc gives: Cancel when offered, else No, else OK; Abort for Abort/Retry/Ignore (no way out).
int default_message_answer(unsigned style);

// ---- The default user: Cancel, or No when there is no Cancel; records every prompt. ----
class DefaultUser : public User {
 public:
  Answer ask(const Prompt& prompt) override;
  void drive(DialogSurface& surface) override;
  void show(const Prompt& prompt) override;
  std::vector<std::string> shown() const;
 private:
  std::vector<std::string> shown_;
  mutable std::mutex mutex_;
};

// ---- The scripted user for tests. ----
// A step inside a dialog-like prompt.
struct Step {
  enum class Kind { SetText, SetCheck, SelectItem, SelectPage, Press, Hover } kind;
  int control = 0;
  std::string text;
  int value = 0;
  static Step set_text(int id, std::string text) { return {Kind::SetText, id, std::move(text), 0}; }
  static Step set_check(int id, int state) { return {Kind::SetCheck, id, {}, state}; }
  static Step select(int id, int index) { return {Kind::SelectItem, id, {}, index}; }
  static Step page(int index) { return {Kind::SelectPage, 0, {}, index}; }
  static Step press(int id) { return {Kind::Press, id, {}, 0}; }
  // Rests the pointer on a control: its tooltip, when it has one, is shown as a Tooltip prompt.
  static Step hover(int id) { return {Kind::Hover, id, {}, 0}; }
};

struct Expectation {
  PromptKind kind = PromptKind::MessageBox;
  int id = 0;              // when not 0, the prompt's id must equal it
  std::string text;        // when not empty, the prompt's text or caption must contain it
  Answer answer;           // for ask()
  std::vector<Step> steps; // for drive(): run in order; the last one should close the prompt
  // Runs while the prompt shows (before the answer is given or the steps run), for instance a call
  // back into the system as a host may make while a dialog is up.
  std::function<void(const Prompt&)> during;
  // Receives the prompt as shown, for assertions on its text or controls.
  std::function<void(const Prompt&)> inspect;
};

class ScriptedUser : public User {
 public:
  // `fail` is told of every mismatch (an unexpected prompt, a step that could not be done); the
  // test support turns it into a test failure at once. The prompt is then answered as the
  // default user would, so a test never hangs.
  explicit ScriptedUser(std::function<void(const std::string&)> fail);
  ScriptedUser& expect(Expectation e);
  // Convenience forms.
  ScriptedUser& expect_message(const std::string& text_part, int button);
  ScriptedUser& expect_dialog(int template_id, std::vector<Step> steps);
  ScriptedUser& expect_folder(const std::string& path);  // a path, or "" to cancel
  size_t remaining() const;
  // describe() of every prompt seen, in order; a child's prompts carry "[child <pid> <program>] ".
  std::vector<std::string> shown() const;
  Answer ask(const Prompt& prompt) override;
  void drive(DialogSurface& surface) override;
  void show(const Prompt& prompt) override;
  // At the first child start the script moves into an answers file in the machine root, which
  // the children and this process then take from in order (ui/answers.h).
  std::string child_user() const override;
  // Takes in what the children answered and reports their mismatches through `fail`. The
  // other members do this first; call it after a child ended to fail at once.
  void sync();
 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// ---- The console user for the interactive hosts: the prompt on the terminal, the answer read. ----
class ConsoleUser : public User {
 public:
  ConsoleUser(std::FILE* in = stdin, std::FILE* out = stdout);
  Answer ask(const Prompt& prompt) override;
  void drive(DialogSurface& surface) override;
  void show(const Prompt& prompt) override;
  // "console" on the terminal (stdin and stdout) only.
  std::string child_user() const override;
 private:
  std::FILE* in_;
  std::FILE* out_;
};

}  // namespace ui
