// Path utilities over Windows paths. Results are 0 for success and a Windows error code otherwise,
// unless said otherwise; a result never overruns or truncates into a buffer.
//
// Object names: the product's versioned file system is drive M:, where M:\<view>\<repository>\...
// is named \Device\zelk\<view>\<repository>\... (M:\<view> is \Device\zelk\<view>, M:\ is
// \Device\zelk\). A network path \\<host>\<share>\... is named \Device\Mup\<host>\<share>\...; it
// does not lie on the versioned file system. Other drives have no object name here.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Corrects the path in place to its spelling on disk (made full first). Fails when the path does
// not exist (ERROR_PATH_NOT_FOUND) or the corrected text is longer than the one given
// (ERROR_INSUFFICIENT_BUFFER); the buffer is then unchanged.
int fileutl_get_true_pn(char* path);
// The same into out of size bytes; out is left empty on failure.
int fileutl_get_true_pname(const char* path, size_t size, char* out);
// Splits at the last backslash (or slash): "C:\a\b.c" gives "C:\a" and "b.c"; "C:\b.c" gives "C:\"
// and "b.c"; "C:b.c" gives "C:" and "b.c"; a path without separator gives "" and the path. The
// leaf buffer holds leaf_size bytes. Both are left empty on failure.
int fileutl_strip_leaf(const char* path, size_t dir_size, char* dir, size_t leaf_size, char* leaf);
// The object name of the path (made full first) into buf of size bytes. Fails for a path with no
// object name (ERROR_NOT_SUPPORTED) and one whose name does not fit (ERROR_INSUFFICIENT_BUFFER); buf
// is then left empty.
int fileutl_absobjpn(const char* path, char* buf, size_t size);

// Nonzero (the functions below): the path (made full) lies on drive M:.
int fileutl_is_zelk_pn(const char* path);
// The path is absolute: "X:\...", "\\host\..." or rooted "\..." ("/" counts as "\").
int fileutl_is_abspn(const char* path);
// The path begins with a drive letter and a colon.
int fileutl_is_drive_style(const char* path);

#ifdef __cplusplus
}
#endif
