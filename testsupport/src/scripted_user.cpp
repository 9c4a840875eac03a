#include "testsupport/scripted_user.h"

#include <gtest/gtest.h>

namespace testsupport {

ScriptedUserScope::ScriptedUserScope()
    : user_(std::make_shared<ui::ScriptedUser>([](const std::string& message) { ADD_FAILURE() << message; })),
      previous_(ui::set_user(user_)) {}

ScriptedUserScope::~ScriptedUserScope() {
  // What child processes met is reported before the test ends.
  user_->sync();
  ui::set_user(previous_);
}

void ScriptedUserScope::expect_done() const {
  user_->sync();
  EXPECT_EQ(user_->remaining(), 0u) << "expected prompts that were never shown; prompts seen: "
                                    << ::testing::PrintToString(user_->shown());
}

}  // namespace testsupport
