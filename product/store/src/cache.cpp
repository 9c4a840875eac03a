// Loading the store's files into the per-process cache, and committing changes.
#include <sys/stat.h>

#include "common.h"
#include "records.h"

namespace vdstore {

namespace {

// 1: read (changed), 0: unchanged, -1: error, -2: missing.
int read_if_changed(const std::string& host, const io::Stamp& old, bool valid, std::string& content,
                    io::Stamp& now, std::string& error) {
  bool missing = false;
  if (!io::stamp_of(host, now)) {
    if (errno == ENOENT) return -2;
    error = io::describe_errno("cannot read", host, errno);
    return -1;
  }
  if (valid && now == old) return 0;
  if (!io::read_file(host, content, error, &missing)) return missing ? -2 : -1;
  // A commit that landed between the stat and the read is seen at the next look.
  io::Stamp after;
  if (io::stamp_of(host, after) && !(after == now)) now = io::Stamp{};
  return 1;
}

}  // namespace

// ---- Loading and committing ----

namespace {
// Re-reads a cached record file when it changed on disk. A missing file sets `missing` and leaves
// the cache for the caller to reset.
template <class T, class Parse>
Status refresh(Cached<T>& c, const std::string& path, Parse parse, bool& missing) {
  missing = false;
  std::string text, error;
  io::Stamp now;
  int r = read_if_changed(path, c.stamp, c.valid, text, now, error);
  if (r == 0) return {};
  if (r == -2) {
    missing = true;
    return {};
  }
  if (r < 0) return fail(ErrorKind::Io, error);
  Status s = parse(path, text, c.data);
  c.valid = s.ok();
  c.stamp = now;
  return s;
}
}  // namespace

Status Store::Impl::load_catalog() {
  bool missing = false;
  Status s = refresh(catalog, catalog_path(), parse_catalog, missing);
  if (missing) {
    catalog.data = Catalog{};
    catalog.valid = false;
  }
  return s;
}

Result<VobData*> Store::Impl::load_vob(const std::string& uuid) {
  Cached<VobData>& c = vobs[uuid];
  bool missing = false, needs_sums = false;
  auto parse = [&](const std::string& host, const std::string& text, VobData& v) {
    Status s = parse_vob(host, text, v, &needs_sums);
    if (s && v.uuid != uuid) return corrupt(host, "it holds repository " + v.uuid);
    return s;
  };
  Status s = refresh(c, vob_meta_path(uuid), parse, missing);
  if (missing) {
    vobs.erase(uuid);
    return fail(ErrorKind::Corrupt, "the repository " + uuid + " has no data in the store");
  }
  if (!s) {
    vobs.erase(uuid);
    return s;
  }
  // A repository written before contents had checksums: they are taken from the contents now and
  // written with the next change.
  if (needs_sums) {
    for (auto& [id, e] : c.data.elements)
      for (auto& [name, b] : e.branches)
        for (auto& v : b.versions) {
          std::string content, error;
          if (!v.blob.empty() && !io::read_file(blob_path(uuid, v.blob), content, error)) {
            vobs.erase(uuid);
            return fail(ErrorKind::Corrupt, "the contents of " + VersionId{name, v.number}.text() + " of element " +
                                                std::to_string(id) + " are missing: " + error);
          }
          v.sum = io::fnv1a(content);
        }
  }
  return &c.data;
}

Result<VobData*> Store::Impl::load_vob_by_tag(const std::string& tag) {
  for (const auto& v : catalog.data.vobs) {
    if (win::iequals(v.tag, tag)) return load_vob(v.uuid);
  }
  return fail(ErrorKind::NotFound, "no repository with the tag \"" + tag + "\"");
}

Result<Loaded*> Store::Impl::load_loaded(const std::string& view_uuid) {
  Cached<Loaded>& c = loaded[view_uuid];
  // Changes not yet written stay until the rewrite writes them.
  if (c.data.dirty) return &c.data;
  bool missing = false;
  Status s = refresh(c, loaded_path(view_uuid), parse_loaded, missing);
  if (missing || !s) {
    // A cache of the folder: one that cannot be read is rebuilt from the folder and the store.
    c.data = Loaded{};
    c.data.rebuild = !missing;
    c.valid = false;
  }
  return &c.data;
}

namespace {
template <class T>
Status commit_file(const std::string& host, const std::string& text, Cached<T>& cache, const char* fault,
                   bool durable = true) {
  std::string error;
  if (!io::write_file_atomic(host, text, 0644, error, durable, fault)) {
    cache.valid = false;
    return fail(ErrorKind::Io, error);
  }
  cache.valid = io::stamp_of(host, cache.stamp);
  return {};
}
}  // namespace

Status Store::Impl::commit_catalog() {
  return commit_file(catalog_path(), serialize_catalog(catalog.data), catalog, nullptr);
}

Status Store::Impl::commit_vob(VobData& vob) {
  Cached<VobData>& c = vobs[vob.uuid];
  ++vob.generation;
  Status s = commit_file(vob_meta_path(vob.uuid), serialize_vob(vob), c, "commit.temp_written");
  // A failed commit leaves the changes made in memory behind: read the repository again.
  if (!s) vobs.erase(vob.uuid);
  return s;
}

Status Store::Impl::commit_loaded(const std::string& view_uuid) {
  Cached<Loaded>& c = loaded[view_uuid];
  std::string text = serialize_loaded(c.data);
  // Derived data, like the view's files: replaced atomically, but not worth an fsync.
  Status s = commit_file(loaded_path(view_uuid), text, c, nullptr, false);
  c.data.dirty = false;
  if (!s) loaded.erase(view_uuid);
  return s;
}

Result<std::string> Store::Impl::read_content(const VobData& vob, const Version& v, const std::string& what) {
  std::string content, error;
  if (!v.blob.empty() && !io::read_file(blob_path(vob.uuid, v.blob), content, error))
    return fail(ErrorKind::Corrupt, "the contents of " + what + " are missing: " + error);
  if (io::fnv1a(content) != v.sum || content.size() != v.size)
    return fail(ErrorKind::Corrupt, "the contents of " + what + " were changed in the store (their checksum does "
                                    "not match); they are not served");
  return content;
}

Status Store::Impl::write_content(VobData& vob, const std::string& content, Version& v, bool durable) {
  v.size = content.size();
  v.sum = io::fnv1a(content);
  v.blob.clear();
  if (content.empty()) return {};
  std::string name = std::to_string(vob.next_blob++), error;
  if (!io::write_file_atomic(blob_path(vob.uuid, name), content, 0444, error, durable))
    return fail(ErrorKind::Io, error);
  v.blob = name;
  return {};
}

}  // namespace vdstore
