// Loading the store's files into the per-process cache, and committing changes.
#include <fcntl.h>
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

// ---- The change counter under the lock ----

uint64_t Store::Impl::counter_unchanged_under_lock() {
  const uint64_t now = counter.read();
  if (!folder) folder.reset(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat st;
  const bool there = folder ? ::fstatat(folder.get(), "changes", &st, 0) == 0 : ::stat((dir + "/changes").c_str(), &st) == 0;
  const io::Stamp file = there ? win::host::id_of(st) : io::Stamp{};
  if (!counter_file.exists) counter_file = file;
  // A counter file replaced by hand is not the one the other processes count in.
  if (now == win::host::ChangeCounter::kUnknown || !there || file.dev != counter_file.dev || file.ino != counter_file.ino)
    return win::host::ChangeCounter::kUnknown;
  return now;
}

void Store::Impl::changed_alone() {
  const uint64_t after = counter.read();
  if (after == win::host::ChangeCounter::kUnknown) return;
  auto promote = [&](CheckedAt& c) {
    if (c.valid && (c.op == op || (seen != win::host::ChangeCounter::kUnknown && c.counter == seen))) c.counter = after;
  };
  promote(catalog);
  for (auto& [_, c] : vobs) promote(c);
  for (auto& [_, c] : loaded) promote(c);
}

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
  if (fresh(catalog)) return {};
  // Read before the file, so that a rewrite after it shows next time. A writer looks at the file
  // itself: it must change exactly what is there.
  const uint64_t moved = counter.word(journal::Moves::Catalog);
  if (!changing && catalog.valid && seen != journal::Counter::kUnknown && moved != journal::Moves::kUnknown &&
      moved == catalog_moved) {
    checked(catalog);
    return {};
  }
  bool missing = false;
  const bool had = catalog.valid;
  const io::Stamp was = catalog.stamp;
  Status s = refresh(catalog, catalog_path(), parse_catalog, missing);
  if (!had || missing || !catalog.valid || !(catalog.stamp == was)) catalog_changed = ++serial;
  if (missing) {
    catalog.data = Catalog{};
    catalog.valid = false;
  }
  catalog_moved = s && catalog.valid ? moved : journal::Moves::kUnknown;
  if (s) checked(catalog);
  return s;
}

Result<VobData*> Store::Impl::load_vob(const std::string& uuid) {
  Journaled<VobData>& c = vobs[uuid];
  if (fresh(c)) return &c.data;
  const journal::Files& files = files_of(c, uuid);
  auto load = [&](const std::string& text, uint64_t& epoch) -> Status {
    bool needs_sums = false;
    Status s = parse_vob(files.snapshot, text, c.data, &needs_sums);
    if (s && c.data.uuid != uuid) return corrupt(files.snapshot, "it holds repository " + c.data.uuid);
    if (!s) return s;
    epoch = c.data.epoch;
    vob_changed(uuid);
    // A repository written before contents had checksums: they are taken from the contents now
    // and written with the next change.
    if (!needs_sums) return {};
    for (auto& [id, e] : c.data.elements)
      for (auto& [name, b] : e.branches)
        for (auto& v : b.versions) {
          std::string content, error;
          if (!read_bytes(uuid, v, content, error))
            return fail(ErrorKind::Corrupt, "the contents of " + VersionId{name, v.number}.text() + " of element " +
                                                std::to_string(id) + " are missing: " + error);
          v.sum = io::fnv1a(content);
        }
    return {};
  };
  auto apply = [&](std::string_view payload, const std::string& where) -> Status {
    std::vector<std::string> touched;
    ElementChanges changed;
    Status s = apply_vob_frame(where, payload, c.data, &touched, &changed);
    if (s) c.data.recent.emplace_back(c.data.generation, std::move(touched));
    // A frame that fails halfway leaves the data to be read again, whole.
    elements_changed(uuid, changed);
    return s;
  };
  bool missing = false;
  Status s = journal::refresh(files, c.st, c.valid, load, apply, missing, changing);
  if (missing) {
    vobs.erase(uuid);
    return fail(ErrorKind::Corrupt, "the repository " + uuid + " has no data in the store");
  }
  if (!s) {
    vobs.erase(uuid);
    return s;
  }
  checked(c);
  return &c.data;
}

Store::Impl::VobChanges* Store::Impl::peek_vob(const std::string& uuid) {
  auto it = vobs.find(uuid);
  if (it == vobs.end() || !it->second.valid || changing) return nullptr;
  KeptVob& c = it->second;
  if (!c.marks) c.marks = &vob_changes[uuid];
  VobChanges& marks = *c.marks;
  if (fresh(c)) return &marks;
  const bool same = marks.dev == c.st.dev && marks.ino == c.st.ino && marks.epoch == c.st.epoch;
  const uint64_t from = same ? std::max(marks.end, c.st.end) : c.st.end;
  // Read before the journal: a replacement after it shows next time.
  const uint64_t word = counter.word(journal::Moves::Journals);
  const bool in_place = same && word != journal::Moves::kUnknown && word == marks.in_place;
  uint64_t next = 0;
  auto mark = [&](std::string_view payload) {
    frame_changes(payload, peeked);
    marked(marks, peeked);
  };
  if (!journal::peek(c.st, from, mark, next, in_place)) return nullptr;
  marks.in_place = word;
  marks.dev = c.st.dev;
  marks.ino = c.st.ino;
  marks.epoch = c.st.epoch;
  marks.end = next;
  return &marks;
}

Result<VobData*> Store::Impl::load_vob_by_tag(const std::string& tag) {
  for (const auto& v : catalog.data.vobs) {
    if (win::iequals(v.tag, tag)) return load_vob(v.uuid);
  }
  return fail(ErrorKind::NotFound, "no repository with the tag \"" + tag + "\"");
}

Result<Loaded*> Store::Impl::load_loaded(const std::string& view_uuid) {
  Journaled<Loaded>& c = loaded[view_uuid];
  // Changes not yet written stay until the rewrite writes them.
  if (c.data.dirty || fresh(c)) return &c.data;
  const journal::Files& files = files_of(c, view_uuid);
  auto load = [&](const std::string& text, uint64_t& epoch) -> Status {
    Status s = parse_loaded(files.snapshot, text, c.data);
    epoch = c.data.epoch;
    loaded_changed[view_uuid] = ++serial;
    return s;
  };
  auto apply = [&](std::string_view payload, const std::string& where) {
    loaded_changed[view_uuid] = ++serial;
    return apply_loaded_frame(where, payload, c.data);
  };
  bool missing = false;
  Status s = journal::refresh(files, c.st, c.valid, load, apply, missing, changing);
  if (missing || !s) {
    // A cache of the folder: one that cannot be read is rebuilt from the folder and the store.
    c.data = Loaded{};
    loaded_changed[view_uuid] = ++serial;
    c.data.rebuild = !missing;
    c.data.whole = true;
    c.valid = false;
    c.st = journal::State{};
  } else {
    checked(c);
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
  catalog_changed = ++serial;
  Status s = commit_file(catalog_path(), serialize_catalog(catalog.data), catalog, nullptr);
  counter.move_word(journal::Moves::Catalog);
  // Under the lock the word moved by this rewrite alone: the cache holds what it names.
  catalog_moved = s && catalog.valid ? counter.word(journal::Moves::Catalog) : journal::Moves::kUnknown;
  return s;
}

Status Store::Impl::compact_vob(Journaled<VobData>& c) {
  VobData& v = c.data;
  const bool durable = io::durable_machine();
  // The small contents kept in the journal move to one pack, flushed before the snapshot that
  // names them: one file for all, however many there are.
  std::vector<Version*> moved;
  std::string pack;
  for (auto& [id, e] : v.elements)
    for (auto& [name, b] : e.branches)
      for (auto& ver : b.versions) {
        if (!ver.blob.empty() || ver.size == 0) continue;
        moved.push_back(&ver);
        pack += ver.bytes;
      }
  const uint64_t next_blob = v.next_blob, epoch = v.epoch;
  auto undo = [&](Status s) {
    for (Version* ver : moved) ver->blob.clear();
    v.next_blob = next_blob;
    v.epoch = epoch;
    return s;
  };
  if (!moved.empty()) {
    const std::string file = std::to_string(v.next_blob++);
    std::string error;
    if (!io::write_file_atomic(blob_path(v.uuid, file), pack, 0444, error, durable)) return undo(fail(ErrorKind::Io, error));
    uint64_t offset = 0;
    for (Version* ver : moved) {
      ver->blob = file + "@" + std::to_string(offset);
      offset += ver->size;
    }
  }
  v.epoch = c.st.epoch + 1;
  counter.move_word(journal::Moves::Journals);
  Status s = journal::compact(files_of(c, v.uuid), c.st, serialize_vob(v), durable);
  if (!s) return undo(s);
  for (Version* ver : moved) std::string().swap(ver->bytes);
  // What views that missed commits repair from: the latest ones are enough.
  constexpr size_t kRecent = 4096;
  if (v.recent.size() > kRecent) {
    v.recent.erase(v.recent.begin(), v.recent.end() - kRecent);
    v.base_generation = v.recent.front().first - 1;
  }
  c.valid = true;
  checked(c);
  return {};
}

Status Store::Impl::commit_vob(VobData& vob, const std::vector<std::string>& touched) {
  Journaled<VobData>& c = vobs[vob.uuid];
  // The commit before it is flushed first: one at a time is left to flush.
  if (Status f = settle(c); !f) return f;
  ++vob.generation;
  vob.delta.touched = touched;
  ElementChanges changed;
  changed.elements.reserve(8);
  const VobDelta& d = vob.delta;
  changed.all = !d.attypes.empty();
  changed.elements.assign(d.elements.begin(), d.elements.end());
  for (const auto& v : d.versions) changed.elements.push_back(std::get<0>(v));
  for (const auto& m : d.masters) changed.elements.push_back(m.first);
  for (const auto& a : d.eattrs) changed.elements.push_back(a.first);
  for (const auto& a : d.vattrs) changed.elements.push_back(std::get<0>(a));
  for (const auto& co : d.checkouts) changed.elements.push_back(co.first);
  // Marked before it is written: a commit that fails leaves the repository to be read again.
  elements_changed(vob.uuid, changed);
  Status s;
  if (!c.valid || c.st.epoch == 0) {
    vob_changed(vob.uuid);
    // A new repository, or one of a former revision: written whole, in this revision.
    s = compact_vob(c);
  } else {
    // An append that finds no journal of its snapshot's epoch writes one in place of the old.
    if (c.st.ino == 0 || c.st.stale) counter.move_word(journal::Moves::Journals);
    // Flushed when the operation ends (settle_commits): the views are brought up to date meanwhile.
    s = journal::append(files_of(c, vob.uuid), c.st, c.writer, serialize_vob_frame(vob, vob.delta),
                        io::durable_machine(), true);
  }
  // A failed commit leaves the changes made in memory behind: read the repository again.
  if (!s) {
    const std::string uuid = vob.uuid;
    vobs.erase(uuid);
    return s;
  }
  vob.recent.emplace_back(vob.generation, std::move(vob.delta.touched));
  vob.delta = VobDelta{};
  checked(c);
  // The commit stands; a compaction that fails is tried again by the next one.
  if (c.st.end > journal::limit(c.st)) {
    if (Status f = settle(c); !f) return f;
    (void)compact_vob(c);
  }
  return {};
}

Status Store::Impl::settle(Journaled<VobData>& c) {
  if (c.st.unflushed.size == 0) return {};
  Status s = journal::settle(files_of(c, c.data.uuid), c.st, c.writer);
  if (!s) {
    // The commit did not stand: what was read or made after it is read again.
    const std::string uuid = c.data.uuid;
    vobs.erase(uuid);
    vob_changed(uuid);
    loaded.clear();
  }
  return s;
}

Status Store::Impl::settle_commits() {
  Status first;
  for (auto it = vobs.begin(); it != vobs.end();) {
    auto next = std::next(it);
    Status s = settle(it->second);
    if (!s && first.ok()) first = s;
    it = next;
  }
  return first;
}

Status Store::Impl::commit_loaded(const std::string& view_uuid) {
  Journaled<Loaded>& c = loaded[view_uuid];
  Loaded& l = c.data;
  loaded_changed[view_uuid] = ++serial;
  // Derived data, like the view's files: not worth a flush.
  Status s;
  if (l.whole || !c.valid || c.st.epoch == 0 || c.st.end > journal::limit(c.st)) {
    l.epoch = c.st.epoch + 1;
    s = journal::compact(files_of(c, view_uuid), c.st, serialize_loaded(l), false);
    if (s) c.valid = true;
  } else if (!l.touched.empty()) {
    s = journal::append(files_of(c, view_uuid), c.st, c.writer, serialize_loaded_frame(l), false);
  }
  l.touched.clear();
  l.dirty = l.whole = false;
  if (!s) {
    loaded.erase(view_uuid);
    return s;
  }
  checked(c);
  return {};
}

bool Store::Impl::read_bytes(const std::string& uuid, const Version& v, std::string& content, std::string& error) const {
  ContentRef ref;
  if (v.blob.empty()) {
    content = v.bytes;
    return true;
  }
  if (!parse_content_ref(v.blob, ref)) {
    error = "bad content reference " + v.blob;
    return false;
  }
  if (!ref.packed) return io::read_file(blob_path(uuid, v.blob), content, error);
  return io::read_range(blob_path(uuid, std::to_string(ref.file)), ref.offset, v.size, content, error);
}

Result<std::string> Store::Impl::read_content(const VobData& vob, const Version& v, const std::string& branch,
                                              std::string_view of) {
  auto what = [&] { return VersionId{branch, v.number}.text() + " of " + std::string(of); };
  std::string content, error;
  if (!read_bytes(vob.uuid, v, content, error))
    return fail(ErrorKind::Corrupt, "the contents of " + what() + " are missing: " + error);
  if (io::fnv1a(content) != v.sum || content.size() != v.size)
    return fail(ErrorKind::Corrupt, "the contents of " + what() + " were changed in the store (their checksum does "
                                    "not match); they are not served");
  return content;
}

Status Store::Impl::write_content(VobData& vob, const std::string& content, uint64_t sum, Version& v, bool durable) {
  v.size = content.size();
  v.sum = sum;
  v.blob.clear();
  v.bytes.clear();
  if (content.empty()) return {};
  // A small content rides in the commit's own record: one flush for both.
  if (content.size() <= kInlineContent) {
    v.bytes = content;
    return {};
  }
  std::string name = std::to_string(vob.next_blob++), error;
  if (!io::write_file_atomic(blob_path(vob.uuid, name), content, 0444, error, durable))
    return fail(ErrorKind::Io, error);
  v.blob = name;
  return {};
}

}  // namespace vdstore
