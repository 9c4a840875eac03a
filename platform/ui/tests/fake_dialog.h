// A tiny dialog for driving users in tests: an edit box, a check box, OK and Cancel; and a
// scripted user whose complaints a test looks at.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/user.h"
#include "ui/winui.h"

namespace uitest {

constexpr int kName = 1001;
constexpr int kReserved = 1002;

inline ui::Control control(int id, const char* kind, const char* text) {
  ui::Control c;
  c.id = id;
  c.kind = kind;
  c.text = text;
  return c;
}

class FakeDialog : public ui::DialogSurface {
 public:
  explicit FakeDialog(int template_id = 129, std::string caption = "Options") {
    prompt_.kind = ui::PromptKind::Dialog;
    prompt_.id = template_id;
    prompt_.caption = std::move(caption);
    ui::Page page;
    page.template_id = template_id;
    page.controls = {control(kName, "edit", "old name"), control(kReserved, "check", "&Reserved"),
                     control(IDOK, "button", "OK"), control(IDCANCEL, "button", "Cancel")};
    prompt_.pages.push_back(page);
  }

  ui::Prompt& prompt() override { return prompt_; }
  bool set_text(int id, const std::string& text) override {
    auto* c = usable(id, "edit");
    if (c) c->text = text;
    return c != nullptr;
  }
  bool set_check(int id, int state) override {
    auto* c = usable(id, "check");
    if (!c || state < 0 || state > 2) return false;
    c->check = state;
    return true;
  }
  bool select_item(int, int) override { return false; }
  bool select_page(int index) override { return !closed() && index == 0; }
  bool press(int id) override {
    if (closed() || (id != IDOK && id != IDCANCEL)) return false;
    result = id;
    if (id == IDOK) {  // what the dialog's data exchange would keep
      name = prompt_.pages[0].find(kName)->text;
      reserved = prompt_.pages[0].find(kReserved)->check;
    }
    return true;
  }
  bool closed() const override { return result != 0; }

  int result = 0;  // the button that closed it
  std::string name = "old name";
  int reserved = 0;

 private:
  ui::Control* usable(int id, const char* kind) {
    auto* c = closed() ? nullptr : prompt_.pages[0].find(id);
    return c && c->kind == kind && c->enabled ? c : nullptr;
  }
  ui::Prompt prompt_;
};

// A scripted user whose complaints are kept for the test to look at instead of failing it.
struct Captured {
  std::vector<std::string> failures;
  std::shared_ptr<ui::ScriptedUser> user =
      std::make_shared<ui::ScriptedUser>([this](const std::string& m) { failures.push_back(m); });
  std::shared_ptr<ui::User> previous = ui::set_user(user);
  ~Captured() { ui::set_user(previous); }
  std::string all() const {
    std::string out;
    for (const auto& f : failures) out += f + "\n";
    return out;
  }
};

}  // namespace uitest
