// The command-line splitter: turns one line into arguments.
//
// Rules:
// - Blanks (space, tab) separate arguments; blanks at the start and end of the line are ignored.
// - A double quote starts or ends a quoted part; blanks inside it belong to the argument, the
//   quotes themselves do not. Quoted and unquoted parts next to each other make one argument
//   (a"b c"d is ab cd). "" alone is an empty argument.
// - A quote that is never closed runs to the end of the line.
// - ^" is a literal double quote and ^^ a literal caret, inside or outside quotes. A caret before
//   any other character, or at the end of the line, is itself.
// - Backslashes are ordinary characters (C:\dir\ stays as it is).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clp_hdl clp_hdl;

// A splitter over a copy of the line. separators and flags are reserved: "" (or null) and 0.
// Null on failure (null line, reserved arguments set, no memory).
clp_hdl* clp_create_hdl_using_string(const char* line, const char* separators, int flags);
// 0 and the next argument in *arg; nonzero (and *arg null) when there are no more. The texts stay
// valid until the splitter is destroyed.
int clp_get_next_arg(clp_hdl* handle, char** arg);
// Frees the splitter and sets *handle to null; a null handle is ignored.
void clp_destroy_hdl(clp_hdl** handle);

// Usage note (area, call); recorded in the machine's call journal as
// "clp_collectdatas(<area>, <call>)". Always 0.
int clp_collectdatas(const char* area, const char* call);

#ifdef __cplusplus
}
#endif
