// A scripted user for one test: every mismatch becomes a test failure at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/user.h"

namespace testsupport {

// Installs a ui::ScriptedUser as the process's user for its lifetime and puts the previous user
// back afterwards. Unexpected prompts and steps that cannot be done fail the test (ADD_FAILURE).
// Child processes started meanwhile (a product tool, a program of the build) take their answers
// from the same script, in order; what they met is reported at expect_done, at sync and at the
// end of the scope.
class ScriptedUserScope {
 public:
  ScriptedUserScope();
  ~ScriptedUserScope();
  ScriptedUserScope(const ScriptedUserScope&) = delete;
  ScriptedUserScope& operator=(const ScriptedUserScope&) = delete;

  ui::ScriptedUser& user() { return *user_; }
  ui::ScriptedUser* operator->() { return user_.get(); }
  // Fails the test unless every expected prompt was shown.
  void expect_done() const;
  // Reports at once what child processes that ended met.
  void sync() { user_->sync(); }

 private:
  std::shared_ptr<ui::ScriptedUser> user_;
  std::shared_ptr<ui::User> previous_;
};

}  // namespace testsupport
