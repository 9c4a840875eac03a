// The view library: views (dynamic and snapshot), their file handles, extended status and
// directory entries, names hidden in a view, and snapshot workspaces. Results are 0 for success,
// else a Windows error code, with the explanation printed through the message facility. The
// kinds and flags reported are those of ulmora/states.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "tbs/tbs.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VIEW_PNAME_SIZE 1024

typedef struct view_handle view_handle_t;

// A file or folder of a view.
typedef struct view_fhandle {
  tbs_uuid_t view;
  tbs_uuid_t vob;         // null outside the view's repositories
  uint64_t element;       // 0 when not an element
  char pname[VIEW_PNAME_SIZE];  // its full path
} view_fhandle_t;

// Extended status of a path.
typedef struct view_xstat {
  int32_t kind;        // K
  uint32_t flags;      // F of the path's own directory entry
  tbs_uuid_t view;     // the view holding the path
  tbs_uuid_t object;   // the element's uuid; the view's for what is not an element
  uint64_t element;    // 0 when not an element
} view_xstat_t;

// The version that the view shows at a path.
typedef struct view_version {
  int32_t number;       // the version selected, or the one a check-out started from; -1 for none
  int32_t checked_out;  // nonzero: checked out in this view
  char branch[128];
  char text[160];       // "\main\3"
} view_version_t;

// Information about the view that holds path: its tag, root folder and storage (the store folder
// of the installation), whether it is a snapshot view, and its uuid. Each text is written when
// its buffer is given and must fit (else ERROR_INSUFFICIENT_BUFFER). flags: 0 or 1, the same answer.
// Not in a view: ERROR_BAD_PATHNAME.
int view_get_view_info(const char* path, int flags, char* tag, size_t tag_size, char* root, size_t root_size,
                       char* storage, size_t storage_size, int* snapshot, void* reserved, tbs_uuid_t* uuid);

// A handle of the view by uuid; the tag and storage, when given and not empty, must be the
// view's. flags: 0 or 1. Freed with view_free_handle.
int view_get_handle_by_uuid(const tbs_uuid_t* uuid, const char* tag, const char* storage, int flags,
                            view_handle_t** view);
// A handle of the view by tag; flags 0.
int view_get_handle_by_tag(const char* tag, int flags, view_handle_t** view);
// Null is ignored.
void view_free_handle(view_handle_t* view);

// The file handle of a path in a view. VIEW_FH_DIRECTORY: the path must be a folder
// (ERROR_DIRECTORY otherwise).
#define VIEW_FH_DIRECTORY 0x1
int view_get_fhandle(const char* path, int flags, view_fhandle_t* fhandle);

// Extended status of a path in a view (flags 0 or 1). Every output may be null: the status, the
// file status on disk (zeroed when nothing is there), the version shown, the view's uuid, and the
// path's file handle. Not in a view: ERROR_BAD_PATHNAME.
int view_get_xstat(const char* path, int flags, view_xstat_t* xstat, tbs_fstat_t* fstat, view_version_t* version,
                   tbs_uuid_t* uuid, view_fhandle_t* fhandle);

// Directory entries. A record is VIEW_DIRENT_SIZE(name_length) bytes long and begins on a
// multiple of 4 bytes from the start of the buffer; read its fields with memcpy (the 64-bit ones
// need not be 8-aligned). One name may give two records: a record whose flags have
// entry_flag::kEclipses is followed by the repository's record of the same name.
typedef struct view_dirent {
  uint32_t kind;         // E
  uint32_t flags;        // F
  uint64_t cookie;       // where the listing goes on after this name
  tbs_uuid_t object;     // the element's uuid; null for what is not an element
  uint64_t element;
  int32_t version;       // the version shown; -1 for none
  uint32_t attributes;   // FILE_ATTRIBUTE_* on disk; 0 when nothing is there
  uint64_t size;         // bytes on disk
  uint16_t name_length;
  char name[2];          // name_length bytes and a NUL
} view_dirent_t;
#define VIEW_DIRENT_NAME_OFFSET 58
#define VIEW_DIRENT_SIZE(name_length) ((((size_t)62) + (size_t)(name_length)) & ~(size_t)3)

// Mode VIEW_READDIR_ALL: the entries of the folder from cookie on (0: the first), in name order,
// as many names as fit whole; *eof nonzero when the last name was returned. Mode
// VIEW_READDIR_NAME: the records of one name of the folder ("." for the folder itself); none
// (0 bytes) when nothing is there. A record that does not fit is not written; when not even the
// first fits, ERROR_INSUFFICIENT_BUFFER. *bytes is the number of bytes written.
enum { VIEW_READDIR_ALL = 1, VIEW_READDIR_NAME = 2 };
int view_readdir_ext(view_handle_t* view, const view_fhandle_t* dir, uint64_t cookie, const char* name, int mode,
                     size_t size, uint64_t* next_cookie, size_t* bytes, int* eof, void* buffer);

// Hides a checked-in file of a dynamic view: the name disappears from the view's folder until
// view_unwhite_out (flags 0), for every process: the store keeps the view's hidden names, and no
// rewrite of the folder (another process's check-in included) brings one back.
int view_white_out(view_handle_t* view, const view_fhandle_t* dir, const char* leaf, int flags);
// Brings a hidden name back; ERROR_FILE_NOT_FOUND when it is not hidden.
int view_unwhite_out(view_handle_t* view, const view_fhandle_t* dir, const char* leaf);

// Drops a name of the folder `dir` from the view's name cache. The view is named by its tag; id
// is the folder's object uuid (view_xstat_t.object); path the full path of the name (flags 0).
// *dropped: how many cached entries went (this view file system caches none: 0).
int view_inval_name(const char* tag, const view_fhandle_t* dir, const tbs_uuid_t* id, const char* path, int flags,
                    uint32_t* dropped);

// ---- Snapshot workspaces (snapshot views). ----
typedef struct ws_handle ws_handle_t;

// *in_ws nonzero when the path lies in a snapshot view; with a root buffer (size bytes) the view's
// root folder is written too (ERROR_INSUFFICIENT_BUFFER when it does not fit). mode 1: the views
// registered on this machine; mode 3: the same, for a caller about to register it. reserved 0.
int ws_is_in_ws(const char* path, int mode, int* in_ws, int reserved, size_t size, char* root);
// The path within its snapshot view ("src\dir\a.c") into text (size bytes). The nine reserved
// arguments must be null. Fails (ERROR_BAD_PATHNAME) for a view's root, a path outside the view's
// repositories, and a path in no snapshot view.
int ws_get_view(const char* path, void* r1, void* r2, void* r3, void* r4, void* r5, void* r6, void* r7, void* r8,
                void* r9, size_t size, char* text);
// Registers the snapshot view whose root folder this is on this machine. The store's catalog is
// where snapshot views are registered: a root it knows is registered already (0); any other
// folder is not a snapshot view (ERROR_BAD_PATHNAME).
int ws_register(const char* root);
// A handle of the snapshot view holding path (flags 0). Freed with ws_free_handle (null ignored).
int ws_get_handle(const char* path, int flags, ws_handle_t** ws);
void ws_free_handle(ws_handle_t* ws);
// *modified nonzero when the loaded copy at view_path (as ws_get_view gives it) was changed
// without a check-out (flags 1, reserved 0); fstat is its file status (tbs_get_fstat_db).
int ws_is_modified_wso(ws_handle_t* ws, int flags, const char* view_path, const tbs_fstat_t* fstat, int reserved,
                       int* modified);

#ifdef __cplusplus
}
#endif
