// The message facility: every text the product's libraries print goes through one of eleven
// output procedures, chosen by the kind of the text (its index).
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Output kinds (procedure indices). The default procedures write the kinds marked "out" to standard
// output and those marked "err" to standard error, each line prefixed with "<app name>: " unless
// the prefix is suppressed. imsg_redirect_output takes over exactly the normal-output kinds
// (0, 5, 6) and the error-output kinds (1, 4, 7); the others keep their procedures.
enum {
  IMSG_OUTPUT = 0,   // out: normal output (listings, results)
  IMSG_ERROR = 1,    // err: an operation failed
  IMSG_PROMPT = 2,   // out: a question to the person at the console; never redirected
  IMSG_DEBUG = 3,    // err: debugging detail; never redirected
  IMSG_WARNING = 4,  // err: something was not as expected, the operation went on
  IMSG_NOTE = 5,     // out: informational note
  IMSG_VERBOSE = 6,  // out: detail shown on request
  IMSG_FATAL = 7,    // err: the library cannot go on
  IMSG_RESERVED_8 = 8,  // out: unused by the libraries
  IMSG_RESERVED_9 = 9,  // out: unused by the libraries
  IMSG_RESERVED_10 = 10,  // out: unused by the libraries
  IMSG_NUM_PROCS = 11
};

// An output procedure gets the context in force and one NUL-terminated text, which may hold several
// lines, part of a line, or end without a line feed. A procedure may print again.
typedef void (*imsg_proc_t)(void* context, const char* text);

// Style characters: markup bytes that may appear in message texts. The default procedures drop
// them; redirected procedures get the text as printed.
#define IMSG_STYLE_BOLD '\x01'      // starts bold text
#define IMSG_STYLE_EMPHASIS '\x02'  // starts emphasised text
#define IMSG_STYLE_PLAIN '\x03'     // back to plain text

// Application name shown in the prefix (copied; null or "" shows no name and no prefix).
void imsg_set_app_name(const char* name);
// Nonzero: the default procedures print without the "<app name>: " prefix.
void imsg_suppress_prefix(int on);

// Formats (printf rules) and delivers one message of the given kind. msg_id is the product's
// message-catalogue number; this build has no catalogue and takes -1 (the format is the text).
// Result: the number of bytes delivered, or -1 (bad kind, null format, format failure).
int imsg_print(int kind, const char* format, int msg_id, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 4)))
#endif
    ;
// imsg_print of an IMSG_ERROR text; a line feed is added when the text does not end with one.
int imsg_error(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Delivers a text as it is.
void imsg_puts(int kind, const char* text);

// The eleven procedures in force, by index, and their common context. count must be 11.
// 0, or -1 for a bad count or null arrays.
int imsg_get_redirect_procs(int count, imsg_proc_t* procs, void** context);
// Installs eleven procedures and their common context (count must be 11; a null entry means the
// default procedure of that index). When it returns, no call of a procedure that was replaced is
// still running on another thread (calls further up this thread's own stack excepted), so the
// caller may free what the old context pointed to. So the caller must not hold a lock that those
// procedures take. 0, or -1 for a bad count or null array.
int imsg_set_redirect_procs(const imsg_proc_t* procs, int count, void* context);

// Sends the normal-output kinds to normal(normal_context, text) and the error-output kinds to
// error(error_context, text) (a null procedure drops that output); the other kinds keep the
// procedures in force (they are called with whatever context is in force, so a procedure installed
// at kinds 2, 3, 8, 9 or 10 must not rely on its context). Redirections nest: each returns a handle
// for its withdrawal; 0 when there is no memory.
typedef struct imsg_redirection imsg_redirection_t;
imsg_redirection_t* imsg_redirect_output(imsg_proc_t normal, void* normal_context, imsg_proc_t error,
                                         void* error_context);
// Puts back the procedures that were in force when the redirection was made and,
// as imsg_set_redirect_procs, waits for calls in flight. Withdraw redirections in the reverse
// order of their making; withdrawing one that is no longer in force (another one was made over
// it, or imsg_set_redirect_procs replaced it) leaves the procedures in force as they are, and text
// that still reaches it goes on to the procedures it had replaced. -1 for a null or withdrawn
// handle, else 0.
int imsg_withdraw_redirect(imsg_redirection_t* redirection);

// Log file: one at a time, appended to, every text flushed at once.
typedef struct imsg_log imsg_log_t;
// Opens (creates) the log at a Windows path for appending; flags must be 0. Null on failure
// (GetLastError says why; ERROR_BUSY while another log is open).
imsg_log_t* imsg_start_log_file(const char* path, int flags);
// Appends the text. 0, or -1 (EOF) when the handle is not the open log or the write failed.
int imsg_fputs(const char* text, imsg_log_t* log);
// Closes the open log, if any.
void imsg_end_log_file(void);

// Removes the style characters from the text in place; returns its new length.
size_t imsg_strip_style_chars(char* text);

#ifdef __cplusplus
}
#endif
