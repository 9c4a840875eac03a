// Text helpers. Texts are UTF-8 (the process's multibyte code page); searches step over whole
// characters, so a match never starts inside a character.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Copies src into dst of size bytes, always NUL-terminated. 0 when it fit; when it does not,
// dst is left empty (never a truncated text) and the result is ERROR_INSUFFICIENT_BUFFER. size 0:
// nothing written, ERROR_INSUFFICIENT_BUFFER. A null src copies as "".
int strutl_cpy_buf(char* dst, const char* src, size_t size);

// Byte length of the character that text starts with: 0 at the NUL, 1 for a byte that does not
// start a valid UTF-8 sequence.
int strutl_mblen(const char* text);
// The first place where pattern starts in text (an empty pattern: text itself); null when none.
char* strutl_find_str(const char* text, const char* pattern);
// The first character of text that is one of the characters of set; null when none.
char* strutl_find_char_from(const char* text, const char* set);
// Writes src folded to upper case (the system's one case folding) into dst of size bytes. 0, or
// ERROR_INSUFFICIENT_BUFFER (dst left empty) when it does not fit.
int strutl_cvt_case_string(char* dst, const char* src, size_t size);

#ifdef __cplusplus
}
#endif
