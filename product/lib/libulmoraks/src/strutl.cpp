// Text helpers over UTF-8.
#include "ks/strutl.h"

#include <cstring>
#include <string>

#include "win/machine.h"
#include "win/wintypes.h"

namespace {

int put(char* dst, size_t size, const char* text, size_t len) {
  if (!dst || size == 0) return ERROR_INSUFFICIENT_BUFFER;
  if (len >= size) {
    dst[0] = '\0';
    return ERROR_INSUFFICIENT_BUFFER;
  }
  std::memmove(dst, text, len);
  dst[len] = '\0';
  return 0;
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

extern "C" {

int strutl_cpy_buf(char* dst, const char* src, size_t size) {
  if (!src) src = "";
  return put(dst, size, src, std::strlen(src));
}

int strutl_mblen(const char* text) {
  if (!text || !*text) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  int n;
  if (s[0] < 0x80) return 1;
  if (s[0] >= 0xC2 && s[0] <= 0xDF) n = 2;
  else if (s[0] >= 0xE0 && s[0] <= 0xEF) n = 3;
  else if (s[0] >= 0xF0 && s[0] <= 0xF4) n = 4;
  else return 1;
  for (int i = 1; i < n; ++i)
    if ((s[i] & 0xC0) != 0x80) return 1;  // also stops at the NUL
  // Overlong forms and surrogates are not characters.
  if (n == 3 && ((s[0] == 0xE0 && s[1] < 0xA0) || (s[0] == 0xED && s[1] >= 0xA0))) return 1;
  if (n == 4 && ((s[0] == 0xF0 && s[1] < 0x90) || (s[0] == 0xF4 && s[1] >= 0x90))) return 1;
  return n;
}

char* strutl_find_str(const char* text, const char* pattern) {
  if (!text || !pattern) return nullptr;
  // A byte that is not a continuation byte always starts a character: no walk can step over it,
  // since every character of more than one byte goes on with continuation bytes only. So a
  // pattern that starts with such a byte matches wherever the bytes match.
  if (!is_continuation(pattern[0])) return const_cast<char*>(std::strstr(text, pattern));
  // A pattern that starts inside a character matches only where a walk over whole characters
  // lands; walk from the last place known to start one.
  const char* walked = text;
  for (const char* found = std::strstr(text, pattern); found; found = std::strstr(found + 1, pattern)) {
    const char* from = found;
    while (from > walked && is_continuation(*from)) --from;
    if (from > walked) walked = from;
    while (walked < found) walked += strutl_mblen(walked);
    if (walked == found) return const_cast<char*>(found);
  }
  return nullptr;
}

char* strutl_find_char_from(const char* text, const char* set) {
  if (!text || !set) return nullptr;
  for (const char* p = text; *p; p += strutl_mblen(p)) {
    const int n = strutl_mblen(p);
    for (const char* c = set; *c; c += strutl_mblen(c))
      if (strutl_mblen(c) == n && std::memcmp(p, c, static_cast<size_t>(n)) == 0)
        return const_cast<char*>(p);
  }
  return nullptr;
}

int strutl_cvt_case_string(char* dst, const char* src, size_t size) {
  try {
    const std::string folded = win::fold_case(src ? src : "");
    return put(dst, size, folded.data(), folded.size());
  } catch (...) {
    if (dst && size) dst[0] = '\0';
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // extern "C"
