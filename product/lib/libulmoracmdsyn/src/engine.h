// Inside the command engine: option parsing, output, names, and the subcommands.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ks/stg.h"
#include "vdstore/store.h"

namespace cmdsyn {

// ---- Output: only through the message facility. ----
void out(const std::string& line);  // one line of normal output (a line feed is added)
void out_raw(const std::string& text);
void error(const std::string& message);  // "Error: <message>" on the error output
inline std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

// A store call's value into `value`, or false with the store's error printed.
template <class T>
bool store_value(vdstore::Result<T> r, T& value) {
  if (!r) {
    error(r.message());
    return false;
  }
  value = std::move(*r);
  return true;
}

// ---- Options. ----
// An argument names the option when it is a prefix of `name` at least `min` characters long
// ("-pred" for "-predecessor"); `alias` is a second exact spelling ("-rep").
struct Option {
  const char* name;
  size_t min;
  bool takes_value = false;
};

struct Args {
  std::vector<std::pair<std::string, std::string>> options;  // canonical name, value
  std::vector<std::string> operands;
  bool has(const char* name) const;
  std::string value(const char* name) const;  // the last one given
};

struct Context {
  stg_area* area = nullptr;
  // The installed product's store; prints the failure and gives nothing when it cannot be opened.
  vdstore::Store* store();

 private:
  std::optional<vdstore::Store> store_;
  bool tried_ = false;
};

// A usage error: the message and the subcommand's usage on the error output. Always CMDSYN_FAILED.
int usage_error(const char* command, const std::string& message);

// ---- Names. ----
// "\main": a branch as a version name shows it (as the store's version texts do).
std::string branch_path(const std::string& branch);
// "\main\3"
std::string version_text(const vdstore::VersionId& id);

// A path, possibly with a version extension: "a.c@@" (the element), "a.c@@\main" (a branch),
// "a.c@@\main\3", "a.c@@\main\LATEST", "a.c@@\main\CHECKEDOUT".
struct ExtendedName {
  enum class Kind { Plain, Element, Branch, Version, Latest, CheckedOut };
  std::string path;
  Kind kind = Kind::Plain;
  std::string branch;
  int number = 0;
};
bool parse_extended(const std::string& text, ExtendedName& out, std::string& why);

// Seconds since 1970 as "2026-01-04T12:00:00Z".
std::string format_time(int64_t seconds);

enum class LsStyle { Normal, Short, Long };

// A repository-string value as given on a command line: in double quotes, with \\ and \" inside,
// or bare.
std::string attribute_value_from_argument(const std::string& text);

// ---- Subcommands. ----
int cmd_checkout(Context&, const Args&);
int cmd_checkin(Context&, const Args&);
int cmd_uncheckout(Context&, const Args&);
int cmd_mkelem(Context&, const Args&);
int cmd_mkdir(Context&, const Args&);
int cmd_rmname(Context&, const Args&);
int cmd_mv(Context&, const Args&);
int cmd_update(Context&, const Args&);
int cmd_ls(Context&, const Args&);
int cmd_lsvtree(Context&, const Args&);
int cmd_lshistory(Context&, const Args&);
int cmd_describe(Context&, const Args&);
int cmd_mkattype(Context&, const Args&);
int cmd_mkattr(Context&, const Args&);
int cmd_diff(Context&, const Args&);
int cmd_merge(Context&, const Args&);

}  // namespace cmdsyn
