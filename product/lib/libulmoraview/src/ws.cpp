// Snapshot workspaces.
#include <cstring>

#include "view_internal.h"
#include "win/machine.h"

using ulmoratbs::fail;
using ulmoratbs::fail_store;
using ulmoratbs::faulted;
using ulmoratbs::guarded;
using ulmoraview::copy_text;

namespace {

vdstore::Result<vdstore::PathInfo> describe(const char* path) {
  vdstore::Result<vdstore::Store> s = ulmoratbs::store();
  if (!s) return s.status();
  return s->describe(path);
}

bool in_snapshot(const vdstore::PathInfo& info) {
  return info.in_view && info.view.kind == vdstore::ViewKind::Snapshot;
}

int not_in_snapshot(const char* path) {
  return fail(ERROR_BAD_PATHNAME, "\"%s\" is not in a snapshot view", path);
}

}  // namespace

extern "C" {

int ws_is_in_ws(const char* path, int mode, int* in_ws, int /*reserved*/, size_t size, char* root) {
  return guarded([&] {
    if (in_ws) *in_ws = 0;
    if (root && size) root[0] = '\0';
    if (!path || !in_ws) return static_cast<int>(ERROR_INVALID_PARAMETER);
    if (mode != 1 && mode != 3) return fail(ERROR_INVALID_PARAMETER, "%d is not a workspace query mode", mode);
    if (faulted("ws_is_in_ws")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    vdstore::Result<vdstore::PathInfo> info = describe(path);
    if (!info) return fail_store(info.status());
    if (!in_snapshot(*info)) return 0;
    if (root && size && !copy_text(info->view.root, root, size))
      return fail(ERROR_INSUFFICIENT_BUFFER, "the root of snapshot view %s does not fit %zu bytes",
                  info->view.tag.c_str(), size);
    *in_ws = 1;
    return 0;
  });
}

int ws_get_view(const char* path, void* r1, void* r2, void* r3, void* r4, void* r5, void* r6, void* r7, void* r8,
                void* r9, size_t size, char* text) {
  return guarded([&] {
    if (text && size) text[0] = '\0';
    if (!path || !text || !size || r1 || r2 || r3 || r4 || r5 || r6 || r7 || r8 || r9)
      return static_cast<int>(ERROR_INVALID_PARAMETER);
    if (faulted("ws_get_view")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    vdstore::Result<vdstore::PathInfo> info = describe(path);
    if (!info) return fail_store(info.status());
    if (!in_snapshot(*info)) return not_in_snapshot(path);
    if (!info->in_vob)
      return fail(ERROR_BAD_PATHNAME, "\"%s\" is not within a repository of snapshot view %s", path,
                  info->view.tag.c_str());
    if (!copy_text(info->view_relative, text, size))
      return fail(ERROR_INSUFFICIENT_BUFFER, "the path of \"%s\" within its view does not fit %zu bytes", path, size);
    return 0;
  });
}

int ws_register(const char* root) {
  return guarded([&] {
    if (!root) return static_cast<int>(ERROR_INVALID_PARAMETER);
    if (faulted("ws_register")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    vdstore::Result<vdstore::PathInfo> info = describe(root);
    if (!info) return fail_store(info.status());
    if (!in_snapshot(*info) || !info->view_root)
      return fail(ERROR_BAD_PATHNAME, "\"%s\" is not the root folder of a snapshot view", root);
    return 0;
  });
}

int ws_get_handle(const char* path, int /*flags*/, ws_handle_t** ws) {
  return guarded([&] {
    if (!path || !ws) return static_cast<int>(ERROR_INVALID_PARAMETER);
    *ws = nullptr;
    if (faulted("ws_get_handle")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    vdstore::Result<vdstore::PathInfo> info = describe(path);
    if (!info) return fail_store(info.status());
    if (!in_snapshot(*info)) return not_in_snapshot(path);
    *ws = new ws_handle{info->view};
    return 0;
  });
}

void ws_free_handle(ws_handle_t* ws) { delete ws; }

int ws_is_modified_wso(ws_handle_t* ws, int /*flags*/, const char* view_path, const tbs_fstat_t* fstat,
                       int /*reserved*/, int* modified) {
  return guarded([&] {
    if (modified) *modified = 0;
    if (!ws || !view_path || !modified) return static_cast<int>(ERROR_INVALID_PARAMETER);
    if (faulted("ws_is_modified_wso")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    const std::string path = ws->info.root + "\\" + view_path;
    vdstore::Result<vdstore::PathInfo> info = describe(path.c_str());
    if (!info) return fail_store(info.status());
    if (!info->in_view || info->view.uuid != ws->info.uuid)
      return fail(ERROR_BAD_PATHNAME, "\"%s\" is not in snapshot view %s", view_path, ws->info.tag.c_str());
    if (fstat && fstat->type == TBS_FTYPE_DIRECTORY) return 0;
    *modified = info->hijacked ? 1 : 0;
    return 0;
  });
}

}  // extern "C"
