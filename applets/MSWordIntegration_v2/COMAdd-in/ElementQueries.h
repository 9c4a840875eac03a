// Questions about a file, asked of the product's automation component; every failure is a plain
// answer. And the tracked-changes question before a check-in or an add in Word.
#pragma once

#include <string>

namespace vdmsoaddin {

bool IsInView(const std::string& path);
bool IsAnElement(const std::string& path);
// Shows message 215 with the path when the path is no element.
bool IsCheckedOut(const std::string& path);
bool IsInASnapshotView(const std::string& path);
// Word: 6 (Yes, the revisions accepted and tracking off), 7 (No) or 2 (Cancel).
short ResolveRevisions();

// Message box with a provider text and title (text 605 by default).
int ShowMessage(const std::string& text, unsigned style, int title_id = 605);

}  // namespace vdmsoaddin
