// What the scripted user of a test and the answers of a child process share: matching a prompt
// to an expectation and playing the steps of a dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/user.h"

namespace ui::script {

std::string describe_expectation(const Expectation& e);
bool matches(const Expectation& e, const Prompt& p);
// The expectation's answer is one of the prompt's buttons (always true for what is no message box).
bool answer_fits(const Expectation& e, const Prompt& p);
// "the script expects no more prompts" / "the script expects <expectation>".
std::string expecting(const Expectation* front);
// Plays the steps on the surface; a step that cannot be done, or a prompt still open after the
// last step, is reported and the prompt cancelled.
void run_steps(DialogSurface& surface, const std::vector<Step>& steps,
               const std::function<void(const std::string&)>& report);

}  // namespace ui::script
