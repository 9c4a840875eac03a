// How the hosts read their commands: the command word, its plain arguments, and a last text
// argument (a comment, a path, a command line) that takes the rest of a typed line; and, for the
// COM hosts, their command lines checked whole before anything runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace hostsupport {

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

// ---- A COM host's commands ----

// One command of a host: its word and the arguments it takes.
struct CommandShape {
  std::string name;
  int plain = 0;
  TextTail tail = TextTail::None;
};

struct PlannedCommand {
  std::string name;
  std::vector<std::string> args;
};

// The program's own words after its options, each word one argument: every command is checked
// before any runs (an optional tail takes the next word unless that names a command). False with
// what is wrong.
bool plan_words(const std::vector<std::string>& words, const std::vector<CommandShape>& shapes,
                std::vector<PlannedCommand>& plan, std::string& error);

// One typed line; a line of blanks plans nothing (true, empty name). False with what is wrong.
bool plan_line(const std::string& line, const std::vector<CommandShape>& shapes, PlannedCommand& planned,
               std::string& error);

// Reads a COM host's command line from argv[first] on: "--answer <answer>" (repeatable) and
// "--scripted" answer prompts from the list; otherwise prompts go to the console, or to the user
// a parent named. The other words are its commands (plan_words). Nothing is chosen and false with
// what is wrong when an option or a command does not fit.
bool read_host_command_line(int argc, char** argv, int first, const std::vector<CommandShape>& shapes,
                            std::vector<PlannedCommand>& plan, std::string& error);

enum class Outcome { Done, Failed, Quit };

// Runs the planned commands in order, each shown first as "> name args"; without any, the lines
// typed after `prompt` until quit or the end of the input, a line that does not fit refused with
// its reason. The number of commands that failed or were refused.
int run_commands(const std::vector<PlannedCommand>& plan, const std::vector<CommandShape>& shapes,
                 const std::string& prompt, const std::function<Outcome(const PlannedCommand&)>& run);

}  // namespace hostsupport
