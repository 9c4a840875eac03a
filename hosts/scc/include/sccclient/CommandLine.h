// How the SCC host reads a typed command: the command word, its plain arguments, and a last text
// argument (a comment, a path, a command line) that takes the rest of the line.
#pragma once

#include <string>
#include <vector>

namespace scchost {

enum class TextTail {
  None,      // only the plain arguments
  Required,  // the rest of the line is one more argument, which must be there
  Optional,  // the rest of the line, when there is any, is one more argument
};

// Blanks separate words; double quotes group blanks into a word and are not part of it ("a b"c
// is the word a bc). Backslashes are ordinary characters, so Windows paths need no escaping.
// False with a reason when a quote is left open.
bool split_words(const std::string& line, std::vector<std::string>& words, std::string& error);

// The first word of a line and the text after it (leading blanks dropped). False with a reason
// when a quote is left open.
bool split_command(const std::string& line, std::string& command, std::string& rest, std::string& error);

// The arguments of a command from the text after its word: `plain` words, then with a tail the
// rest of the text as it was typed, blanks inside kept and trailing blanks dropped; a tail that is
// one quoted group loses its quotes. False with a reason (missing or too many arguments, an open
// quote); nothing is to be run then.
bool take_arguments(const std::string& rest, int plain, TextTail tail, std::vector<std::string>& args,
                    std::string& error);

}  // namespace scchost
