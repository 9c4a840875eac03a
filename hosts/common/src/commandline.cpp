#include "hostsupport/commandline.h"

#include <cstdio>
#include <deque>
#include <iostream>
#include <memory>

#include "ui/answer_user.h"
#include "ui/user.h"

namespace hostsupport {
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

namespace {

const CommandShape* find_shape(const std::vector<CommandShape>& shapes, const std::string& name) {
  for (const CommandShape& s : shapes)
    if (s.name == name) return &s;
  return nullptr;
}

std::string unknown_command(const std::string& name) { return "unknown command: " + name + " (help lists them)"; }

}  // namespace

bool plan_words(const std::vector<std::string>& words, const std::vector<CommandShape>& shapes,
                std::vector<PlannedCommand>& plan, std::string& error) {
  plan.clear();
  for (size_t i = 0; i < words.size();) {
    const CommandShape* shape = find_shape(shapes, words[i]);
    if (!shape) {
      error = unknown_command(words[i]);
      return false;
    }
    PlannedCommand p{shape->name, {}};
    ++i;
    const int needed = shape->plain + (shape->tail == TextTail::Required ? 1 : 0);
    for (int k = 0; k < needed; ++k) {
      if (i >= words.size()) {
        error = shape->name + ": missing argument";
        return false;
      }
      p.args.push_back(words[i++]);
    }
    if (shape->tail == TextTail::Optional && i < words.size() && !find_shape(shapes, words[i]))
      p.args.push_back(words[i++]);
    plan.push_back(std::move(p));
  }
  return true;
}

bool plan_line(const std::string& line, const std::vector<CommandShape>& shapes, PlannedCommand& planned,
               std::string& error) {
  std::string name, rest;
  planned = {};
  if (!split_command(line, name, rest, error)) return false;
  if (name.empty()) return true;
  const CommandShape* shape = find_shape(shapes, name);
  if (!shape) {
    error = unknown_command(name);
    return false;
  }
  if (!take_arguments(rest, shape->plain, shape->tail, planned.args, error)) {
    error = name + ": " + error;
    return false;
  }
  planned.name = name;
  return true;
}

bool read_host_command_line(int argc, char** argv, int first, const std::vector<CommandShape>& shapes,
                            std::vector<PlannedCommand>& plan, std::string& error) {
  std::deque<std::string> answers;
  std::vector<std::string> words;
  bool scripted = false;
  for (int i = first; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--answer") {
      if (i + 1 >= argc) {
        error = "--answer needs a value";
        return false;
      }
      answers.push_back(argv[++i]);
      scripted = true;
    } else if (a == "--scripted") {
      scripted = true;
    } else if (a.rfind("--", 0) == 0) {
      error = "unknown option: " + a;
      return false;
    } else {
      words.push_back(a);
    }
  }
  if (!plan_words(words, shapes, plan, error)) return false;
  if (scripted)
    ui::set_user(std::make_shared<ui::AnswerUser>(std::move(answers)));
  else
    ui::use_console_user();
  return true;
}

int run_commands(const std::vector<PlannedCommand>& plan, const std::vector<CommandShape>& shapes,
                 const std::string& prompt, const std::function<Outcome(const PlannedCommand&)>& run) {
  int failures = 0;
  if (!plan.empty()) {
    for (const PlannedCommand& p : plan) {
      std::string shown = "> " + p.name;
      for (const std::string& a : p.args) shown += " " + a;
      std::printf("%s\n", shown.c_str());
      const Outcome outcome = run(p);
      if (outcome == Outcome::Quit) break;
      if (outcome == Outcome::Failed) ++failures;
    }
    return failures;
  }
  std::string line;
  for (;;) {
    std::printf("%s", prompt.c_str());
    std::fflush(stdout);
    if (!std::getline(std::cin, line)) break;
    PlannedCommand p;
    std::string error;
    if (!plan_line(line, shapes, p, error)) {
      std::printf("refused: %s\n", error.c_str());
      ++failures;
      continue;
    }
    if (p.name.empty()) continue;
    const Outcome outcome = run(p);
    if (outcome == Outcome::Quit) break;
    if (outcome == Outcome::Failed) ++failures;
  }
  return failures;
}

}  // namespace hostsupport
