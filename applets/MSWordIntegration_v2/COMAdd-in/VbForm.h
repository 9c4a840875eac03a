// A form of the add-in as the user layer shows it: its caption, its controls by id, and the
// buttons whose click the form handles. Shown modally, the user drives it until it hides.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "ui/user.h"

namespace vdmsoaddin {

class VbForm : public ui::DialogSurface {
 public:
  VbForm(int id, std::string caption);
  ui::Control& add(int id, std::string kind, std::string text = {});
  ui::Control& control(int id);
  // The click of a button; a click handler calls Hide to close the form.
  void on_click(int id, std::function<void()> handler) { clicks_[id] = std::move(handler); }
  void Hide() { closed_ = true; }
  // Modal: returns once the form is hidden or closed by its window (IDCANCEL without a button).
  void Show();
  bool closed_by_window() const { return closed_by_window_; }

  ui::Prompt& prompt() override { return prompt_; }
  bool set_text(int id, const std::string& text) override;
  bool set_check(int id, int state) override;
  bool select_item(int id, int index) override;
  bool select_page(int index) override { return index == 0; }
  bool press(int id) override;
  bool closed() const override { return closed_; }

 private:
  ui::Prompt prompt_;
  std::map<int, std::function<void()>> clicks_;
  bool closed_ = false;
  bool closed_by_window_ = false;
};

}  // namespace vdmsoaddin
