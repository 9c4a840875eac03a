// The journal of the product's graphical tools: every GUI tool (and the engine's graphical diff
// and merge) records what it was started with, one line per start, in the product home
// (vdstore::kToolJournalFile). A line is the tool's name followed by its arguments, joined by the
// Windows quoting rules; a line feed, carriage return or percent sign inside an argument is
// written as %0A, %0D or %25 so that every start stays one line.
#pragma once

#include <string>
#include <vector>

namespace tooljournal {

struct JournalEntry {
  std::string tool;                // "vandhistory"
  std::vector<std::string> args;   // as the tool received them
  std::string command_line;        // the tool and its arguments, as written (unescaped)
};

// Windows path of the journal of the installation in `home`.
std::string journal_path(const std::string& home);

// Appends one line under an exclusive lock, in a single write. False with a reason on failure.
bool append_journal(const std::string& home, const std::string& tool, const std::vector<std::string>& args,
                    std::string& error);

// Every entry in the order written; empty when there is no journal yet.
std::vector<JournalEntry> read_journal(const std::string& home);

}  // namespace tooljournal
