#include "VbForm.h"

#include "win/wintypes.h"
#include "ui/winui.h"

namespace vdmsoaddin {

VbForm::VbForm(int id, std::string caption) {
  prompt_.kind = ui::PromptKind::Form;
  prompt_.id = id;
  prompt_.caption = std::move(caption);
  prompt_.pages.emplace_back();
  prompt_.pages[0].template_id = id;
  prompt_.pages[0].caption = prompt_.caption;
}

ui::Control& VbForm::add(int id, std::string kind, std::string text) {
  ui::Control c;
  c.id = id;
  c.kind = std::move(kind);
  c.text = std::move(text);
  prompt_.pages[0].controls.push_back(std::move(c));
  return prompt_.pages[0].controls.back();
}

ui::Control& VbForm::control(int id) {
  ui::Control* c = prompt_.pages[0].find(id);
  if (!c) throw std::out_of_range("no control " + std::to_string(id));
  return *c;
}

void VbForm::Show() {
  closed_ = false;
  closed_by_window_ = false;
  ui::current_user_ptr()->drive(*this);
  if (!closed_) {  // the user went away without closing it: as its window's close box
    closed_ = true;
    closed_by_window_ = true;
  }
}

bool VbForm::set_text(int id, const std::string& text) {
  ui::Control* c = prompt_.pages[0].find(id);
  if (!c || !c->enabled || c->kind != "edit") return false;
  c->text = text;
  return true;
}

bool VbForm::set_check(int id, int state) {
  ui::Control* c = prompt_.pages[0].find(id);
  if (!c || !c->enabled || (c->kind != "check" && c->kind != "radio") || state < 0 || state > 1) return false;
  c->check = state;
  return true;
}

bool VbForm::select_item(int id, int index) {
  ui::Control* c = prompt_.pages[0].find(id);
  if (!c || !c->enabled || index < -1 || index >= static_cast<int>(c->items.size())) return false;
  c->selection = index;
  return true;
}

bool VbForm::press(int id) {
  if (closed_) return true;
  auto it = clicks_.find(id);
  ui::Control* c = prompt_.pages[0].find(id);
  if (it != clicks_.end() && c && c->enabled && c->visible) {
    it->second();
    return closed_;
  }
  if (id == IDCANCEL) {  // the window's close box
    closed_ = true;
    closed_by_window_ = true;
    return true;
  }
  return false;
}

}  // namespace vdmsoaddin
