// The command-helper library: view information by path, the in-process listing (the lines that
// `vandtool ls` prints) and the resolution of a path to a repository object. Results are 0 for
// success, else a Windows error code, with the explanation printed through the message facility.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "ks/stg.h"
#include "tbs/tbs.h"
#include "vob/vob.h"

#ifdef __cplusplus
extern "C" {
#endif

// The view that holds path: its root folder, tag and storage (the store folder of the
// installation), each into a buffer of the size before it (must fit: ERROR_INSUFFICIENT_BUFFER),
// and its uuid. flags 0 or 1; snapshot (nonzero: a snapshot view) and reserved may be null.
int cmd_utl_get_view_info(const char* path, int flags, size_t root_size, char* root, size_t tag_size, char* tag,
                          size_t storage_size, char* storage, int* snapshot, void* reserved, tbs_uuid_t* uuid);
// The tag of the view that holds path into tag (size bytes); flags 0 or 1.
int cmd_utl_get_view_tag(const char* path, int flags, size_t size, char* tag);

// ---- The listing. ----
typedef struct cmd_ls_request {
  int count;             // paths listed: 1
  stg_area* area;        // the entries and their texts live here until it is deleted
  const char* path;      // the path listed
  int directory_itself;  // 1: a folder is listed itself, not its contents (the only form here)
  int recurse;           // 0 (the only form here)
  int show_rule;         // 1: the line ends with the rule that selects the version (the only form here)
  void* reserved[6];     // null
} cmd_ls_request_t;

typedef struct cmd_ls_entry {
  int kind;             // D (ulmora/states.h)
  uint32_t flags;       // G
  vob_handle_t vob;     // 0 outside the repositories
  vob_oid_t element;    // 0 when not an element
  vob_oid_t version;    // 0 when not a version
  const char* name;     // the path as the line shows it
  const char* line;     // the printed line, without a line end
} cmd_ls_entry_t;

#define CMD_PNAME_SIZE 1024

// Lists request->path. `path` is the name that the line shows (null: request->path); pname, when
// not null, gets the full path listed (CMD_PNAME_SIZE bytes). *vob is the repository's handle (0
// outside the repositories), *entry the first entry and *count the number of entries. Fails for a
// path outside every view (ERROR_BAD_PATHNAME) and for one that does not exist (ERROR_FILE_NOT_FOUND).
int cmd_ls_get_list(const cmd_ls_request_t* request, const char* path, char* pname, vob_handle_t* vob,
                    cmd_ls_entry_t** entry, int* count);
// The entry's element object, printed line, kind D and flags G (each output may be null).
int cmd_ls_get_ent_print_info(const cmd_ls_entry_t* entry, vob_oid_t* element, const char** line, int* kind,
                              uint32_t* flags);

// ---- Resolving a path to an object. ----
// What cmd_resolve_catobj resolves: objects of repositories, and objects of views (view-private
// objects, view roots, folders of a view outside its repositories). Callers pass both (3).
enum { CMD_RESOLVE_VOB_OBJECTS = 0x1, CMD_RESOLVE_VIEW_OBJECTS = 0x2 };

typedef struct cmd_catobj {
  char pname[1024];      // the object's name: "<full path>@@\main\3" for a version, else the full path
  char version[512];     // "\main\3", "\main\CHECKEDOUT"; empty when not a version
  char view_tag[384];
  char vob_tag[384];     // empty outside the repositories
  int32_t directory;     // nonzero: a folder
  int32_t kind;          // object kind (ulmora/states.h, namespace object)
  vob_handle_t vob;      // 0 outside the repositories
  tbs_uuid_t view;
  vob_oid_t element;     // 0 when not an element
  vob_oid_t version_id;  // 0 when not a version
  vob_oid_t branch;      // the version's branch; 0 when not a version
  tbs_uuid_t vob_uuid;
  tbs_uuid_t element_uuid;
  int32_t version_number;  // -1 for the checked-out version and for what is not a version
  int32_t checked_out;     // nonzero: checked out in this view when resolved
  char branch_name[92];
} cmd_catobj_t;

// Resolves path (flags 1, reserved1 0, what 3, reserved2 0) into *record. Nonzero when the path
// names no object of the kinds asked for (outside every view, missing): the explanation has been
// printed as error messages.
int cmd_resolve_catobj(const char* path, int flags, int reserved1, int what, int reserved2, cmd_catobj_t* record);

// For a path in a snapshot view: *modified nonzero when its loaded copy was changed without a
// check-out, *loaded nonzero when a copy is loaded; and the path's resolution afresh (repository
// handle, version, branch, kind). Every output may be null; reserved1 and reserved2 are 0.
int cmd_resolve_ws_obj(const char* path, int32_t* modified, int32_t* loaded, vob_handle_t* vob, vob_oid_t* version,
                       vob_oid_t* branch, int32_t* kind, int reserved1, int reserved2);

#ifdef __cplusplus
}
#endif
