// A user that answers from a list given on a host's command line, printing each prompt and its
// answer: "ok", "cancel", "yes", "no"..., a path for a file or folder browser, and for a dialog or
// form a comma-separated list of steps ("check:<id>" ticks a box, "uncheck:<id>" clears one,
// "page:<n>" turns to a sheet's page, then "ok" or "cancel"). An exhausted list cancels.
#pragma once

#include <cstdio>
#include <deque>
#include <string>

#include "ui/user.h"

namespace ui {

class AnswerUser : public User {
 public:
  explicit AnswerUser(std::deque<std::string> answers, std::FILE* out = stdout)
      : answers_(std::move(answers)), out_(out) {}
  Answer ask(const Prompt& prompt) override;
  void drive(DialogSurface& surface) override;

 private:
  std::string next();
  std::deque<std::string> answers_;
  std::FILE* out_;
};

}  // namespace ui
