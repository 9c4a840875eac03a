// Command lines by the rules of the Windows C runtime: how a program's argv comes out of the one
// text that CreateProcess passes, and how to write a text that gives a wanted argv back.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/machine.h"

namespace win {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool needs_quotes(std::string_view arg) {
  return arg.empty() || arg.find_first_of(" \t\"") != std::string_view::npos;
}

// Writes `text` in double quotes; backslashes are doubled only where the reader would take them
// as escapes: before a quote and before the closing quote.
void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
}

}  // namespace

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = line.size();

  // The program name: quotes only switch blanks on and off, backslashes are plain characters.
  // A blank at the very start gives an empty name, as the runtime reads it.
  {
    std::string name;
    bool in_quotes = false;
    while (i < n && (in_quotes || !is_blank(line[i]))) {
      if (line[i] == '"') {
        in_quotes = !in_quotes;
      } else {
        name += line[i];
      }
      ++i;
    }
    args.push_back(std::move(name));
  }

  while (true) {
    while (i < n && is_blank(line[i])) ++i;
    if (i >= n) break;
    std::string arg;
    bool in_quotes = false;
    while (i < n) {
      size_t backslashes = 0;
      while (i < n && line[i] == '\\') {
        ++backslashes;
        ++i;
      }
      if (i < n && line[i] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          arg += '"';
        } else if (in_quotes && i + 1 < n && line[i + 1] == '"') {
          arg += '"';  // "" inside quotes: a literal quote, still inside
          ++i;
        } else {
          in_quotes = !in_quotes;
        }
        ++i;
        continue;
      }
      arg.append(backslashes, '\\');
      if (i >= n || (!in_quotes && is_blank(line[i]))) break;
      arg += line[i++];
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::string quote_argument(std::string_view arg) {
  if (!needs_quotes(arg)) return std::string(arg);
  std::string out;
  out.reserve(arg.size() + 2);
  append_quoted(out, arg);
  return out;
}

// The program name is read by its own rule (no escapes), so it is quoted whole and as it is. A
// name holding a double quote cannot be written at all: the result is then empty, which no
// process start accepts.
std::string build_command_line(const std::vector<std::string>& args) {
  std::string line;
  for (size_t k = 0; k < args.size(); ++k) {
    if (k == 0) {
      if (args[0].find('"') != std::string::npos) return {};
      line += needs_quotes(args[0]) ? "\"" + args[0] + "\"" : args[0];
      continue;
    }
    line += ' ';
    line += quote_argument(args[k]);
  }
  return line;
}

std::optional<std::string> quote_path(std::string_view path) {
  for (char c : path) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || u < 0x20 || u == 0x7F) return std::nullopt;
  }
  // A trailing backslash is doubled, else it would escape the closing quote.
  std::string out;
  out.reserve(path.size() + 3);
  append_quoted(out, path);
  return out;
}

}  // namespace win
