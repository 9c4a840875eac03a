#include "sccclient/CommandLine.h"

namespace scchost {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

size_t skip_blanks(const std::string& text, size_t at) {
  while (at < text.size() && is_blank(text[at])) ++at;
  return at;
}

// Reads one word from `at`; `at` ends after it. False when its quote is not closed.
bool read_word(const std::string& text, size_t& at, std::string& word) {
  word.clear();
  bool quoted = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      quoted = !quoted;
    } else if (is_blank(c) && !quoted) {
      break;
    } else {
      word += c;
    }
  }
  return !quoted;
}

std::string trim_end(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && is_blank(text[end - 1])) --end;
  return text.substr(0, end);
}

const char kOpenQuote[] = "a double quote is not closed";

}  // namespace

bool split_words(const std::string& line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  for (size_t at = skip_blanks(line, 0); at < line.size(); at = skip_blanks(line, at)) {
    std::string word;
    if (!read_word(line, at, word)) {
      error = kOpenQuote;
      return false;
    }
    words.push_back(word);
  }
  return true;
}

bool split_command(const std::string& line, std::string& command, std::string& rest, std::string& error) {
  size_t at = skip_blanks(line, 0);
  if (!read_word(line, at, command)) {
    error = kOpenQuote;
    return false;
  }
  rest = line.substr(skip_blanks(line, at));
  return true;
}

bool take_arguments(const std::string& rest, int plain, TextTail tail, std::vector<std::string>& args,
                    std::string& error) {
  args.clear();
  size_t at = skip_blanks(rest, 0);
  for (int i = 0; i < plain; ++i) {
    if (at >= rest.size()) {
      error = "missing argument";
      return false;
    }
    std::string word;
    if (!read_word(rest, at, word)) {
      error = kOpenQuote;
      return false;
    }
    args.push_back(word);
    at = skip_blanks(rest, at);
  }
  const std::string text = trim_end(rest.substr(at));
  if (tail == TextTail::None) {
    if (!text.empty()) {
      error = "too many arguments: " + text;
      return false;
    }
    return true;
  }
  if (text.empty()) {
    if (tail == TextTail::Optional) return true;
    error = "missing argument";
    return false;
  }
  // The whole tail in one pair of quotes: the quotes only group.
  if (text.size() >= 2 && text.front() == '"' && text.find('"', 1) == text.size() - 1) {
    args.push_back(text.substr(1, text.size() - 2));
    return true;
  }
  size_t quotes = 0;
  for (char c : text) quotes += c == '"' ? 1 : 0;
  if (quotes % 2 != 0) {
    error = kOpenQuote;
    return false;
  }
  args.push_back(text);
  return true;
}

}  // namespace scchost
