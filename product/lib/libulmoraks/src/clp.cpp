// The command-line splitter (rules in clp.h).
#include "ks/clp.h"

#include <cstring>
#include <list>
#include <string>

#include "win/machine.h"
#include "win/wintypes.h"

struct clp_hdl {
  std::string line;
  size_t pos = 0;
  std::list<std::string> args;  // stable addresses: the texts handed out stay valid
};

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The next argument from h->pos; false at the end of the line.
bool next_argument(clp_hdl& h, std::string& arg) {
  const std::string& s = h.line;
  size_t i = h.pos;
  while (i < s.size() && is_blank(s[i])) ++i;
  if (i >= s.size()) {
    h.pos = i;
    return false;
  }
  arg.clear();
  bool quoted = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '^' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '^')) {
      arg += s[++i];
    } else if (c == '"') {
      quoted = !quoted;
    } else if (is_blank(c) && !quoted) {
      break;
    } else {
      arg += c;
    }
  }
  h.pos = i;
  return true;
}

}  // namespace

extern "C" {

clp_hdl* clp_create_hdl_using_string(const char* line, const char* separators, int flags) {
  if (!line || (separators && *separators) || flags != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    auto* h = new clp_hdl;
    h->line = line;
    return h;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

int clp_get_next_arg(clp_hdl* handle, char** arg) {
  if (arg) *arg = nullptr;
  if (!handle || !arg) return -1;
  try {
    std::string next;
    if (!next_argument(*handle, next)) return 1;
    handle->args.push_back(std::move(next));
    *arg = handle->args.back().data();
    return 0;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
}

void clp_destroy_hdl(clp_hdl** handle) {
  if (!handle) return;
  delete *handle;
  *handle = nullptr;
}

int clp_collectdatas(const char* area, const char* call) {
  try {
    const std::string_view a = area ? area : "", c = call ? call : "";
    constexpr std::string_view head = "clp_collectdatas(", comma = ", ";
    const size_t length = head.size() + a.size() + comma.size() + c.size() + 1;
    auto fill = [&](char* at) {
      for (std::string_view part : {head, a, comma, c, std::string_view(")")}) {
        std::memcpy(at, part.data(), part.size());
        at += part.size();
      }
    };
    // A status notes several of these: the usual text is made on the stack.
    char room[256];
    if (length <= sizeof room) {
      fill(room);
      win::record_call(std::string_view(room, length));
    } else {
      std::string text(length, '\0');
      fill(text.data());
      win::record_call(text);
    }
  } catch (...) {
  }
  return 0;
}

}  // extern "C"
