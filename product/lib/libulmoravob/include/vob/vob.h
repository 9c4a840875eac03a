// The VOB library: repository handles, the objects in them (elements, versions, branches,
// replicas, check-outs) and questions about them. Results are 0 for success, else a Windows
// error code, with the explanation printed through the message facility.
//
// Handles and object identifiers are 32-bit numbers, 0 meaning none. A repository handle stays
// open for reuse until vob_ob_close_all; object identifiers belong to their handle and are
// never reused within a process.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "tbs/tbs.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t vob_handle_t;
typedef uint32_t vob_oid_t;

// Object-cache scope: action VOB_CACHE_OPEN opens one, VOB_CACHE_CLOSE closes the innermost; vob 0
// means every repository, flags 1. Closing with no scope open is ERROR_INVALID_PARAMETER.
enum { VOB_CACHE_OPEN = 5, VOB_CACHE_CLOSE = 7 };
int vob_ob_all_cache_action(vob_handle_t vob, int action, int flags);

// Closes every open repository handle (and the cursors on them); their objects are gone.
void vob_ob_close_all(void);

// Well-known objects of a repository.
enum { VOB_WK_LOCAL_REPLICA = 21 };
int vob_ob_get_wk_obj(vob_handle_t vob, int which, vob_oid_t* object);

// *replicated nonzero: the repository has more than one replica.
int vob_ob_is_replicated(vob_handle_t vob, int* replicated);

// One check-out of an element.
typedef struct vob_ckout_rec {
  tbs_uuid_t view;       // the view that has it checked out
  int32_t reserved;      // nonzero: a reserved check-out
  int32_t nonmastered;   // nonzero: checked out while another replica masters the branch
  vob_oid_t object;      // the check-out (vob_obj_get_type gives its branch)
  int32_t predecessor;   // the version number it was checked out from
} vob_ckout_rec_t;

// The element's check-outs, up to max records a call. Start with *cursor 0; it comes back
// nonzero while more records follow, 0 after the last (the cursor is then closed). A walk left
// early is ended with vob_ob_cursor_close.
int vob_elem_next_ckouts(vob_handle_t vob, vob_oid_t element, uint32_t* cursor, int max,
                         vob_ckout_rec_t* records, int* count);
// Closes the cursor and sets it to 0; 0 is ignored.
int vob_ob_cursor_close(uint32_t* cursor);

// The type of an object: a check-out's type is its branch.
int vob_obj_get_type(vob_handle_t vob, vob_oid_t object, vob_oid_t* type);
// The replica that masters an object (a branch); flags 0.
int vob_obj_get_master(vob_handle_t vob, vob_oid_t object, int flags, vob_oid_t* master);

// *checked_out nonzero: the version is the one the view that resolved it has checked out now.
int vob_ver_is_checked_out(vob_handle_t vob, vob_oid_t version, int* checked_out);

// The selector text of a stream object into buffer (size bytes): "stream:<stream>@\<project>".
// Another object: ERROR_NOT_SUPPORTED; a stream gone from the store: ERROR_NOT_FOUND; a selector
// longer than the buffer: ERROR_INSUFFICIENT_BUFFER (never cut short). The buffer is empty on failure.
int vob_obj_get_selector(vob_handle_t vob, vob_oid_t object, size_t size, char* buffer);

#ifdef __cplusplus
}
#endif
