// The repository store.
//
// On disk, below <product home>\var\store (host folder D):
//   D/lock                       flock: exclusive while a change is made, shared while read
//   D/catalog                    the repositories and views (records below)
//   D/vobs/<uuid>/meta           one repository: elements, branches, versions, check-outs, attributes
//   D/vobs/<uuid>/blobs/<n>      the bytes of one file version, written once, read-only
//   D/views/<uuid>.loaded        what the store wrote into the view's folder (for rewrites and
//                                hijack detection)
// Every file is text: one record a line, blank-separated fields, each field with '%', blanks,
// tabs, CR and LF written as %XX and the empty text as "%-". The first line names the format
// and its revision, the last line is "end"; a file without it is refused as damaged.
//
//   catalog:  vandrel-catalog 1
//             vob <tag> <uuid>
//             view <tag> <uuid> dynamic|snapshot <root> <branch> <user> <time>
//             viewvob <view uuid> <repository tag>          (none: the view sees every repository)
//   meta:     vandrel-vob 1
//             vob <tag> <uuid> <replicated 0|1> <local replica> <user> <time> <comment>
//             replica <name>
//             counters <next element id> <next blob number>
//             attype <name> <user> <time> <comment>
//             element <id> <uuid> f|d <user> <time>
//             eattr <element> <name> <value>
//             branch <element> <name> <parent branch> <parent version> <master replica>
//             version <element> <branch> <n> <blob> <size> <mtime> <user> <time> <comment>
//             vattr <element> <branch> <n> <name> <value>
//             entry <directory element> <branch> <n> <name> <element>
//             checkout <element> <view uuid> <branch> <predecessor> <reserved 0|1> <nonmastered 0|1>
//                      <user> <time> <comment>
//             coentry <directory element> <view uuid> <name> <element>
//   loaded:   vandrel-loaded 1
//             entry <path below view root> <vob uuid> <element> d|f <branch> <version>
//                   <checked out 0|1> <size> <mtime ns> <fnv-1a hash of the bytes written>
// Times are seconds since 1970 (UTC). Element 1 is the repository's root directory. Version 0
// of a branch is empty.
//
// A change: take the lock, re-read what changed, write new blobs (fsync), then the new meta
// beside the old one (fsync) and rename it over: the rename is the commit, so a process that
// dies before it leaves the repository as it was (an unreferenced blob is reused by the next
// change) and one that dies after it leaves the change whole. The views' folders are derived
// data, rewritten after the commit and repaired by the next change or update.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <pwd.h>

#include "model.h"
#include "vdstore/installation.h"

namespace vdstore {

namespace {
std::atomic<testing::FaultHook> g_fault_hook{nullptr};

Status fail(ErrorKind kind, std::string message) { return Status::failure(kind, std::move(message)); }
Status corrupt(const std::string& host, const std::string& why) {
  return fail(ErrorKind::Corrupt, "the store file " + host + " is damaged: " + why);
}

bool to_i64(const std::string& s, int64_t& v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
bool to_u64(const std::string& s, uint64_t& v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
bool to_int(const std::string& s, int& v) {
  int64_t w;
  if (!to_i64(s, w) || w < -1 || w > 1000000000) return false;
  v = static_cast<int>(w);
  return true;
}

// Builds one record line.
class Line {
 public:
  explicit Line(std::string& out, const char* kind) : out_(out) { out_ += kind; }
  ~Line() { out_ += '\n'; }
  Line& operator<<(std::string_view f) {
    out_ += ' ';
    out_ += io::escape(f);
    return *this;
  }
  Line& operator<<(const char* f) { return *this << std::string_view(f); }
  Line& operator<<(const std::string& f) { return *this << std::string_view(f); }
  Line& operator<<(int64_t v) { return *this << std::string_view(std::to_string(v)); }
  Line& operator<<(uint64_t v) { return *this << std::string_view(std::to_string(v)); }
  Line& operator<<(int v) { return *this << std::string_view(std::to_string(v)); }
  Line& operator<<(bool v) { return *this << std::string_view(v ? "1" : "0"); }

 private:
  std::string& out_;
};

// Iterates the records of a file that begins with `header` and ends with "end".
template <class F>
Status parse_records(const std::string& host, const std::string& text, const char* header, F&& each) {
  size_t pos = 0;
  bool first = true, ended = false;
  int line_no = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) return corrupt(host, "the last line is cut short");
    std::string_view line(text.data() + pos, nl - pos);
    pos = nl + 1;
    ++line_no;
    if (ended) return corrupt(host, "text after the end");
    std::vector<std::string> f = io::split_record(line);
    if (f.empty()) return corrupt(host, "empty line " + std::to_string(line_no));
    if (first) {
      if (f.size() != 2 || f[0] != header || f[1] != "1") return corrupt(host, "not a store file of this revision");
      first = false;
      continue;
    }
    if (f[0] == "end") {
      ended = true;
      continue;
    }
    std::string why = each(f);
    if (!why.empty()) return corrupt(host, "line " + std::to_string(line_no) + ": " + why);
  }
  if (!ended) return corrupt(host, "the end record is missing");
  return {};
}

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

std::string host_of_home(const std::string& home) { return win::to_host_path(home); }

bool valid_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c < 0x20 || std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  }
  return true;
}

bool valid_type_name(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) return false;
  }
  return !std::isdigit(static_cast<unsigned char>(name[0]));
}

std::string clean_tag(std::string tag) {
  if (!tag.empty() && (tag[0] == '\\' || tag[0] == '/')) tag.erase(0, 1);
  return tag;
}

std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find_first_of("\\/", i);
    if (j == std::string_view::npos) j = path.size();
    if (j > i) out.emplace_back(path.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

std::string join(const std::vector<std::string>& parts, size_t from = 0) {
  std::string out;
  for (size_t i = from; i < parts.size(); ++i) {
    if (!out.empty()) out += '\\';
    out += parts[i];
  }
  return out;
}

std::string base_name(const std::string& host) {
  auto slash = host.rfind('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

const char* kind_letter(ElementKind k) { return k == ElementKind::Directory ? "d" : "f"; }

VersionInfo version_info(const Version& v, const std::string& branch) {
  VersionInfo info;
  info.id = {branch, v.number};
  info.user = v.user;
  info.time = v.time;
  info.mtime = v.mtime;
  info.size = v.size;
  info.comment = v.comment;
  return info;
}

Element new_element(VobData& vob, ElementKind kind, const std::string& user, int64_t now) {
  Element e;
  e.id = vob.next_element++;
  e.uuid = io::new_uuid();
  e.kind = kind;
  e.user = user;
  e.time = now;
  Branch b;
  b.name = kMainBranch;
  b.master = vob.local_replica;
  Version v0;
  v0.user = user;
  v0.time = now;
  v0.mtime = now;
  b.versions.push_back(v0);
  e.branches.emplace(b.name, std::move(b));
  return e;
}

}  // namespace

void fault_point(const char* point) {
  if (auto hook = g_fault_hook.load()) hook(point);
}
void testing::set_fault_hook(FaultHook hook) { g_fault_hook.store(hook); }

int64_t now_seconds() { return static_cast<int64_t>(::time(nullptr)); }

std::string current_user() {
  for (const char* var : {kUserVariable, "USER"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  if (const passwd* pw = ::getpwuid(::getuid())) return pw->pw_name;
  return "unknown";
}

// ---- Selection ----

const Branch* selected_branch(const Element& e, const ViewData& view) {
  auto it = e.branches.find(view.branch);
  if (it == e.branches.end()) it = e.branches.find(kMainBranch);
  return it == e.branches.end() ? nullptr : &it->second;
}

const Checkout* checkout_of(const VobData& vob, uint64_t element, const std::string& view_uuid) {
  auto it = vob.checkouts.find({element, view_uuid});
  return it == vob.checkouts.end() ? nullptr : &it->second;
}

const Entries* selected_entries(const VobData& vob, const Element& e, const ViewData& view) {
  if (e.kind != ElementKind::Directory) return nullptr;
  if (const Checkout* co = checkout_of(vob, e.id, view.uuid)) return &co->entries;
  const Branch* b = selected_branch(e, view);
  return b && !b->versions.empty() ? &b->versions.back().entries : nullptr;
}

// ---- Serialisation ----

namespace {

std::string serialize_catalog(const Catalog& c) {
  std::string out = "vandrel-catalog 1\n";
  for (const auto& v : c.vobs) Line(out, "vob") << v.tag << v.uuid;
  for (const auto& v : c.views) {
    Line(out, "view") << v.tag << v.uuid << (v.kind == ViewKind::Snapshot ? "snapshot" : "dynamic") << v.root
                      << v.branch << v.user << v.time;
    for (const auto& t : v.vobs) Line(out, "viewvob") << v.uuid << t;
  }
  out += "end\n";
  return out;
}

Status parse_catalog(const std::string& host, const std::string& text, Catalog& c) {
  c = Catalog{};
  return parse_records(host, text, "vandrel-catalog", [&](const std::vector<std::string>& f) -> std::string {
    if (f[0] == "vob" && f.size() == 3) {
      c.vobs.push_back({f[1], f[2]});
    } else if (f[0] == "view" && f.size() == 8) {
      ViewData v;
      v.tag = f[1];
      v.uuid = f[2];
      v.kind = f[3] == "snapshot" ? ViewKind::Snapshot : ViewKind::Dynamic;
      v.root = f[4];
      v.branch = f[5];
      v.user = f[6];
      if (!to_i64(f[7], v.time)) return "bad time";
      c.views.push_back(std::move(v));
    } else if (f[0] == "viewvob" && f.size() == 3) {
      auto it = std::find_if(c.views.begin(), c.views.end(), [&](const ViewData& v) { return v.uuid == f[1]; });
      if (it == c.views.end()) return "unknown view";
      it->vobs.push_back(f[2]);
    } else {
      return "unknown record " + f[0];
    }
    return {};
  });
}

std::string serialize_vob(const VobData& v) {
  std::string out = "vandrel-vob 1\n";
  Line(out, "vob") << v.tag << v.uuid << v.replicated << v.local_replica << v.user << v.time << v.comment;
  for (const auto& r : v.replicas) Line(out, "replica") << r;
  Line(out, "counters") << v.next_element << v.next_blob;
  for (const auto& [_, t] : v.attypes) Line(out, "attype") << t.name << t.user << t.time << t.comment;
  for (const auto& [id, e] : v.elements) {
    Line(out, "element") << id << e.uuid << kind_letter(e.kind) << e.user << e.time;
    for (const auto& [n, val] : e.attrs) Line(out, "eattr") << id << n << val;
    for (const auto& [_, b] : e.branches) {
      Line(out, "branch") << id << b.name << b.parent_branch << b.parent_version << b.master;
      for (const auto& ver : b.versions) {
        Line(out, "version") << id << b.name << ver.number << ver.blob << ver.size << ver.mtime << ver.user
                             << ver.time << ver.comment;
        for (const auto& [n, val] : ver.attrs) Line(out, "vattr") << id << b.name << ver.number << n << val;
        for (const auto& [n, child] : ver.entries) Line(out, "entry") << id << b.name << ver.number << n << child;
      }
    }
  }
  for (const auto& [key, co] : v.checkouts) {
    Line(out, "checkout") << co.element << co.view_uuid << co.branch << co.predecessor << co.reserved
                          << co.nonmastered << co.user << co.time << co.comment;
    for (const auto& [n, child] : co.entries) Line(out, "coentry") << co.element << co.view_uuid << n << child;
  }
  out += "end\n";
  return out;
}

Status parse_vob(const std::string& host, const std::string& text, VobData& v) {
  v = VobData{};
  auto element = [&](const std::string& s) -> Element* {
    uint64_t id;
    if (!to_u64(s, id)) return nullptr;
    auto it = v.elements.find(id);
    return it == v.elements.end() ? nullptr : &it->second;
  };
  auto version = [&](const std::vector<std::string>& f) -> Version* {
    Element* e = element(f[1]);
    if (!e) return nullptr;
    auto b = e->branches.find(f[2]);
    int n;
    if (b == e->branches.end() || !to_int(f[3], n) || n < 0 || n >= static_cast<int>(b->second.versions.size()))
      return nullptr;
    return &b->second.versions[static_cast<size_t>(n)];
  };
  return parse_records(host, text, "vandrel-vob", [&](const std::vector<std::string>& f) -> std::string {
    const std::string& k = f[0];
    if (k == "vob" && f.size() == 8) {
      v.tag = f[1];
      v.uuid = f[2];
      v.replicated = f[3] == "1";
      v.local_replica = f[4];
      v.user = f[5];
      if (!to_i64(f[6], v.time)) return "bad time";
      v.comment = f[7];
    } else if (k == "replica" && f.size() == 2) {
      v.replicas.push_back(f[1]);
    } else if (k == "counters" && f.size() == 3) {
      if (!to_u64(f[1], v.next_element) || !to_u64(f[2], v.next_blob)) return "bad counters";
    } else if (k == "attype" && f.size() == 5) {
      AttrType t{f[1], f[4], f[2], 0};
      if (!to_i64(f[3], t.time)) return "bad time";
      v.attypes[t.name] = t;
    } else if (k == "element" && f.size() == 6) {
      Element e;
      if (!to_u64(f[1], e.id) || !to_i64(f[5], e.time)) return "bad element";
      e.uuid = f[2];
      e.kind = f[3] == "d" ? ElementKind::Directory : ElementKind::File;
      e.user = f[4];
      v.elements[e.id] = std::move(e);
    } else if (k == "eattr" && f.size() == 4) {
      Element* e = element(f[1]);
      if (!e) return "attribute of an unknown element";
      e->attrs[f[2]] = f[3];
    } else if (k == "branch" && f.size() == 6) {
      Element* e = element(f[1]);
      Branch b;
      if (!e || !to_int(f[4], b.parent_version)) return "bad branch";
      b.name = f[2];
      b.parent_branch = f[3];
      b.master = f[5];
      e->branches[b.name] = std::move(b);
    } else if (k == "version" && f.size() == 10) {
      Element* e = element(f[1]);
      if (!e) return "version of an unknown element";
      auto b = e->branches.find(f[2]);
      if (b == e->branches.end()) return "version of an unknown branch";
      Version ver;
      if (!to_int(f[3], ver.number) || ver.number != static_cast<int>(b->second.versions.size()))
        return "versions out of order";
      ver.blob = f[4];
      int64_t size;
      if (!to_i64(f[5], size) || size < 0 || !to_i64(f[6], ver.mtime) || !to_i64(f[8], ver.time))
        return "bad version";
      ver.size = static_cast<uint64_t>(size);
      ver.user = f[7];
      ver.comment = f[9];
      b->second.versions.push_back(std::move(ver));
    } else if (k == "vattr" && f.size() == 6) {
      Version* ver = version(f);
      if (!ver) return "attribute of an unknown version";
      ver->attrs[f[4]] = f[5];
    } else if (k == "entry" && f.size() == 6) {
      Version* ver = version(f);
      uint64_t child;
      if (!ver || !to_u64(f[5], child)) return "bad directory entry";
      ver->entries[f[4]] = child;
    } else if (k == "checkout" && f.size() == 10) {
      Checkout co;
      if (!to_u64(f[1], co.element) || !to_int(f[4], co.predecessor) || !to_i64(f[8], co.time))
        return "bad check-out";
      co.view_uuid = f[2];
      co.branch = f[3];
      co.reserved = f[5] == "1";
      co.nonmastered = f[6] == "1";
      co.user = f[7];
      co.comment = f[9];
      v.checkouts[{co.element, co.view_uuid}] = std::move(co);
    } else if (k == "coentry" && f.size() == 5) {
      uint64_t id, child;
      if (!to_u64(f[1], id) || !to_u64(f[4], child)) return "bad check-out entry";
      auto it = v.checkouts.find({id, f[2]});
      if (it == v.checkouts.end()) return "entry of an unknown check-out";
      it->second.entries[f[3]] = child;
    } else {
      return "unknown record " + k;
    }
    return {};
  });
}

std::string serialize_loaded(const Loaded& l) {
  std::string out = "vandrel-loaded 1\n";
  for (const auto& [_, e] : l) {
    Line(out, "entry") << e.rel << e.vob_uuid << e.element << (e.dir ? "d" : "f") << e.branch << e.version
                       << e.checked_out << e.size << e.mtime_ns << io::hex64(e.hash);
  }
  out += "end\n";
  return out;
}

Status parse_loaded(const std::string& host, const std::string& text, Loaded& l) {
  l.clear();
  return parse_records(host, text, "vandrel-loaded", [&](const std::vector<std::string>& f) -> std::string {
    if (f[0] != "entry" || f.size() != 11) return "unknown record " + f[0];
    LoadedEntry e;
    e.rel = f[1];
    e.vob_uuid = f[2];
    e.dir = f[4] == "d";
    e.branch = f[5];
    e.checked_out = f[7] == "1";
    if (!to_u64(f[3], e.element) || !to_int(f[6], e.version) || !to_i64(f[8], e.size) || !to_i64(f[9], e.mtime_ns))
      return "bad entry";
    auto r = std::from_chars(f[10].data(), f[10].data() + f[10].size(), e.hash, 16);
    if (r.ec != std::errc()) return "bad hash";
    l[win::fold_case(e.rel)] = std::move(e);
    return {};
  });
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
  bool missing = false;
  Status s = refresh(c, vob_meta_path(uuid), parse_vob, missing);
  if (missing) {
    vobs.erase(uuid);
    return fail(ErrorKind::Corrupt, "the repository " + uuid + " has no data in the store");
  }
  if (!s) {
    vobs.erase(uuid);
    return s;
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
  bool missing = false;
  Status s = refresh(c, loaded_path(view_uuid), parse_loaded, missing);
  if (missing) {
    c.data.clear();
    c.valid = false;
    return &c.data;
  }
  if (!s) {
    loaded.erase(view_uuid);
    return s;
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
  if (!s) loaded.erase(view_uuid);
  return s;
}

Result<std::string> Store::Impl::read_blob(const VobData& vob, const std::string& blob) {
  if (blob.empty()) return std::string();
  std::string content, error;
  if (!io::read_file(blob_path(vob.uuid, blob), content, error))
    return fail(ErrorKind::Corrupt, "a version's contents are missing: " + error);
  return content;
}

Result<std::string> Store::Impl::write_blob(VobData& vob, const std::string& content) {
  if (content.empty()) return std::string();
  std::string name = std::to_string(vob.next_blob++), error;
  if (!io::write_file_atomic(blob_path(vob.uuid, name), content, 0444, error))
    return fail(ErrorKind::Io, error);
  return name;
}

// ---- Views and paths ----

const ViewData* Store::Impl::view_by_tag(const std::string& tag) const {
  for (const auto& v : catalog.data.views)
    if (win::iequals(v.tag, tag)) return &v;
  return nullptr;
}

bool Store::Impl::view_sees(const ViewData& view, const std::string& vob_tag) const {
  if (view.vobs.empty()) return true;
  return std::any_of(view.vobs.begin(), view.vobs.end(), [&](const std::string& t) { return win::iequals(t, vob_tag); });
}

Result<Located> Store::Impl::locate(const std::string& path) {
  Located l;
  l.full = win::full_windows_path(path);
  if (l.full.empty()) return fail(ErrorKind::Invalid, "\"" + path + "\" is not a valid path");
  while (l.full.size() > 3 && l.full.back() == '\\') l.full.pop_back();
  std::vector<std::string> comps;
  const char drive[] = {kDynamicViewDrive, ':', '\\', 0};
  if (l.full.size() > 3 && win::iequals(std::string_view(l.full).substr(0, 3), drive)) {
    comps = split_path(std::string_view(l.full).substr(3));
    const ViewData* v = view_by_tag(comps[0]);
    if (!v || v->kind != ViewKind::Dynamic)
      return fail(ErrorKind::NotInView, l.full + " is in no view: there is no dynamic view \"" + comps[0] + "\"");
    l.view = v;
    comps.erase(comps.begin());
  } else {
    for (const auto& v : catalog.data.views) {
      if (v.kind != ViewKind::Snapshot) continue;
      if (win::iequals(l.full, v.root)) {
        l.view = &v;
        break;
      }
      if (l.full.size() > v.root.size() + 1 && l.full[v.root.size()] == '\\' &&
          win::iequals(std::string_view(l.full).substr(0, v.root.size()), v.root)) {
        l.view = &v;
        comps = split_path(std::string_view(l.full).substr(v.root.size() + 1));
        break;
      }
    }
    if (!l.view) return fail(ErrorKind::NotInView, l.full + " is in no view");
  }
  l.host = win::to_host_path(l.full);
  if (comps.empty()) {
    l.view_root = true;
    return l;
  }
  const VobRef* ref = nullptr;
  for (const auto& v : catalog.data.vobs)
    if (win::iequals(v.tag, comps[0]) && view_sees(*l.view, v.tag)) ref = &v;
  if (!ref) {
    l.view_rel = join(comps);
    return l;
  }
  Result<VobData*> vob = load_vob(ref->uuid);
  if (!vob) return vob.status();
  l.vob = *vob;
  l.vob_root = comps.size() == 1;
  uint64_t cur = kRootElement;
  bool found = true;
  for (size_t i = 1; i < comps.size(); ++i) {
    const Entries* es = nullptr;
    auto e = l.vob->elements.find(cur);
    if (found && e != l.vob->elements.end()) es = selected_entries(*l.vob, e->second, *l.view);
    auto hit = es ? es->find(comps[i]) : Entries::const_iterator{};
    if (es && hit != es->end()) {
      l.names.push_back(hit->first);
      l.parent = cur;
      cur = hit->second;
    } else {
      l.parent = (found && es && i + 1 == comps.size()) ? cur : 0;
      found = false;
      l.names.push_back(comps[i]);
    }
  }
  l.element = found ? cur : 0;
  l.view_rel = l.vob->tag + (l.names.empty() ? "" : "\\" + join(l.names));
  return l;
}

Status Store::Impl::refresh_after(VobData& vob, const ViewData* acting, const std::vector<std::string>& scope) {
  Status first;
  for (const auto& view : catalog.data.views) {
    if (view.kind != ViewKind::Dynamic || !view_sees(view, vob.tag)) continue;
    // Only the paths that changed; an update of the view repairs anything else.
    Status s = refresh_view(view, scope.empty() ? std::vector<std::string>{vob.tag} : scope, nullptr);
    if (!s && first.ok()) first = s;
  }
  if (acting && acting->kind == ViewKind::Snapshot) {
    Status s = refresh_view(*acting, scope, nullptr);
    if (!s && first.ok()) first = s;
  }
  if (!first.ok())
    return fail(first.kind(), "the change was made, but a view could not be brought up to date: " + first.message());
  return {};
}

// ---- Store ----

namespace {

// Runs `body` under the store's lock with the catalog read.
template <class F>
auto with_store(Store::Impl& impl, bool change, F&& body) -> decltype(body()) {
  std::lock_guard<std::mutex> guard(impl.mu);
  io::FileLock lock(impl.dir + "/lock", !change);
  if (!lock.locked()) return fail(ErrorKind::Io, lock.error());
  Status s = impl.load_catalog();
  if (!s) return s;
  return body();
}

Status need_element(const Located& l) {
  if (!l.vob) {
    if (l.view_root) return fail(ErrorKind::NotElement, l.full + " is the root of view " + l.view->tag + ", not an element");
    return fail(ErrorKind::NotInView, l.full + " is in no repository of view " + l.view->tag);
  }
  if (!l.element) return fail(ErrorKind::NotElement, l.full + " is not a version-controlled element");
  return {};
}

Branch& branch_of(Element& e, const std::string& name) { return e.branches.at(name); }

Result<Located> locate_element(Store::Impl& impl, const std::string& path) {
  Result<Located> lr = impl.locate(path);
  if (!lr) return lr;
  if (Status s = need_element(*lr); !s) return s;
  return lr;
}

// The tag of the view with this uuid; `otherwise` when no view has it.
std::string view_tag_of(const Store::Impl& impl, const std::string& uuid, std::string otherwise) {
  for (const auto& v : impl.catalog.data.views)
    if (v.uuid == uuid) otherwise = v.tag;
  return otherwise;
}

Status commit_and_refresh(Store::Impl& impl, VobData& vob, const ViewData* acting, const std::vector<std::string>& scope) {
  Status s = impl.commit_vob(vob);
  if (!s) return s;
  return impl.refresh_after(vob, acting, scope);
}

Status not_checked_out(const Located& l, const ViewData& view) {
  return fail(ErrorKind::NotCheckedOut, l.full + " is not checked out in view " + view.tag);
}

Status parent_not_checked_out(const Located& l, const ViewData& view) {
  return fail(ErrorKind::ParentNotCheckedOut,
              "the parent directory of " + l.full + " must be checked out in view " + view.tag + " first");
}

}  // namespace

Result<Store> Store::open(const std::string& home) {
  auto impl = std::make_shared<Impl>();
  impl->home = win::full_windows_path(home);
  std::string host = host_of_home(impl->home);
  if (impl->home.empty() || host.empty())
    return fail(ErrorKind::Invalid, "no folder of this machine plays the product home \"" + home + "\"");
  impl->dir = host + "/" + std::string(kStoreFolder).replace(std::string(kStoreFolder).find('\\'), 1, "/");
  struct stat st;
  if (::stat(impl->dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return fail(ErrorKind::NotFound, "the product is not installed in " + impl->home + " (no store folder)");
  return Store(impl);
}

Result<Store> Store::open_installed() {
  std::string home = installed_product_home();
  if (home.empty()) return fail(ErrorKind::NotFound, "the product is not installed (no ProductHome in the registry)");
  return open(home);
}

const std::string& Store::home() const { return impl_->home; }

Result<VobInfo> Store::make_vob(const std::string& tag_in, const MakeVobOptions& options) {
  std::string tag = clean_tag(tag_in);
  if (!valid_name(tag)) return fail(ErrorKind::Invalid, "\"" + tag_in + "\" is not a valid repository tag");
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Result<VobInfo> {
    for (const auto& v : impl.catalog.data.vobs)
      if (win::iequals(v.tag, tag)) return fail(ErrorKind::AlreadyExists, "the repository tag \"" + tag + "\" is taken");
    VobData vob;
    vob.tag = tag;
    vob.uuid = io::new_uuid();
    vob.user = current_user();
    vob.time = now_seconds();
    vob.comment = options.comment;
    if (!options.replicas.empty()) {
      for (const auto& r : options.replicas)
        if (!valid_name(r)) return fail(ErrorKind::Invalid, "\"" + r + "\" is not a valid replica name");
      vob.replicated = true;
      vob.replicas = options.replicas;
      vob.local_replica = options.local_replica.empty() ? options.replicas.front() : options.local_replica;
      if (std::none_of(vob.replicas.begin(), vob.replicas.end(),
                       [&](const std::string& r) { return win::iequals(r, vob.local_replica); }))
        return fail(ErrorKind::Invalid, "the local replica \"" + vob.local_replica + "\" is not one of the replicas");
    } else {
      vob.local_replica = tag;
      vob.replicas = {tag};
    }
    Element root = new_element(vob, ElementKind::Directory, vob.user, vob.time);
    root.id = kRootElement;
    vob.next_element = kRootElement + 1;
    vob.elements.emplace(root.id, std::move(root));
    std::string error;
    if (!io::make_dirs(impl.vob_dir(vob.uuid) + "/blobs", error)) return fail(ErrorKind::Io, error);
    impl.vobs[vob.uuid].data = vob;
    Status s = impl.commit_vob(impl.vobs[vob.uuid].data);
    if (!s) return s;
    impl.catalog.data.vobs.push_back({vob.tag, vob.uuid});
    s = impl.commit_catalog();
    if (!s) {
      impl.catalog.valid = false;
      return s;
    }
    VobInfo info{vob.tag, vob.uuid, vob.replicated, vob.local_replica, vob.replicas};
    s = impl.refresh_after(impl.vobs[vob.uuid].data, nullptr, {});
    if (!s) return s;
    return info;
  });
}

namespace {
ViewInfo view_info(const ViewData& v) { return {v.tag, v.uuid, v.kind, v.root, v.branch, v.vobs}; }
VobInfo vob_info(const VobData& v) { return {v.tag, v.uuid, v.replicated, v.local_replica, v.replicas}; }
}  // namespace

Result<ViewInfo> Store::make_view(const std::string& tag, const MakeViewOptions& options) {
  if (!valid_name(tag)) return fail(ErrorKind::Invalid, "\"" + tag + "\" is not a valid view tag");
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Result<ViewInfo> {
    if (impl.view_by_tag(tag)) return fail(ErrorKind::AlreadyExists, "the view tag \"" + tag + "\" is taken");
    ViewData v;
    v.tag = tag;
    v.uuid = io::new_uuid();
    v.kind = options.kind;
    v.user = current_user();
    v.time = now_seconds();
    std::string host, error;
    if (v.kind == ViewKind::Dynamic) {
      v.root = std::string(1, kDynamicViewDrive) + ":\\" + tag;
      host = win::drive_folder(kDynamicViewDrive) + "/" + tag;
    } else {
      v.root = win::full_windows_path(options.root);
      while (v.root.size() > 3 && v.root.back() == '\\') v.root.pop_back();
      if (options.root.empty() || v.root.size() <= 3)
        return fail(ErrorKind::Invalid, "a snapshot view needs a folder below a drive's root, not \"" + options.root + "\"");
      if (win::iequals(v.root.substr(0, 2), std::string(1, kDynamicViewDrive) + ":"))
        return fail(ErrorKind::Invalid, "a snapshot view cannot lie on the dynamic-view drive");
      for (const auto& other : impl.catalog.data.views) {
        if (other.kind != ViewKind::Snapshot) continue;
        auto inside = [](const std::string& a, const std::string& b) {
          return win::iequals(a, b) ||
                 (a.size() > b.size() && a[b.size()] == '\\' && win::iequals(std::string_view(a).substr(0, b.size()), b));
        };
        if (inside(v.root, other.root) || inside(other.root, v.root))
          return fail(ErrorKind::Invalid, v.root + " overlaps the snapshot view " + other.tag + " in " + other.root);
      }
      host = win::to_host_path(v.root);
      if (host.empty()) return fail(ErrorKind::Invalid, "no folder of this machine plays " + v.root);
    }
    for (const auto& t : options.vobs) {
      std::string c = clean_tag(t);
      if (std::none_of(impl.catalog.data.vobs.begin(), impl.catalog.data.vobs.end(),
                       [&](const VobRef& r) { return win::iequals(r.tag, c); }))
        return fail(ErrorKind::NotFound, "no repository with the tag \"" + c + "\"");
      v.vobs.push_back(c);
    }
    if (!io::make_dirs(host, error) || !io::make_dirs(impl.dir + "/views", error)) return fail(ErrorKind::Io, error);
    impl.catalog.data.views.push_back(v);
    Status s = impl.commit_catalog();
    if (!s) {
      impl.catalog.valid = false;
      return s;
    }
    const ViewData& stored = impl.catalog.data.views.back();
    s = impl.refresh_view(stored, {}, nullptr);
    if (!s) return fail(s.kind(), "the view was made, but its folder could not be filled: " + s.message());
    return view_info(stored);
  });
}

Result<std::vector<VobInfo>> Store::vobs() {
  Impl& impl = *impl_;
  return with_store(impl, false, [&]() -> Result<std::vector<VobInfo>> {
    std::vector<VobInfo> out;
    for (const auto& r : impl.catalog.data.vobs) {
      Result<VobData*> v = impl.load_vob(r.uuid);
      if (!v) return v.status();
      out.push_back(vob_info(**v));
    }
    return out;
  });
}

Result<std::vector<ViewInfo>> Store::views() {
  Impl& impl = *impl_;
  return with_store(impl, false, [&]() -> Result<std::vector<ViewInfo>> {
    std::vector<ViewInfo> out;
    for (const auto& v : impl.catalog.data.views) out.push_back(view_info(v));
    return out;
  });
}

Result<VobInfo> Store::find_vob(const std::string& tag) {
  Impl& impl = *impl_;
  return with_store(impl, false, [&]() -> Result<VobInfo> {
    Result<VobData*> v = impl.load_vob_by_tag(clean_tag(tag));
    if (!v) return v.status();
    return vob_info(**v);
  });
}

Result<ViewInfo> Store::find_view(const std::string& tag) {
  Impl& impl = *impl_;
  return with_store(impl, false, [&]() -> Result<ViewInfo> {
    const ViewData* v = impl.view_by_tag(tag);
    if (!v) return fail(ErrorKind::NotFound, "no view with the tag \"" + tag + "\"");
    return view_info(*v);
  });
}

Status Store::add_files(const std::string& vob_tag, const std::vector<NewFile>& files, const std::string& comment) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    Result<VobData*> vr = impl.load_vob_by_tag(clean_tag(vob_tag));
    if (!vr) return vr.status();
    VobData& vob = **vr;
    std::string user = current_user();
    int64_t now = now_seconds();
    std::map<uint64_t, Entries> listing;  // the new listings of the directories touched
    auto entries_of = [&](uint64_t dir) -> Entries& {
      auto it = listing.find(dir);
      if (it != listing.end()) return it->second;
      return listing[dir] = vob.elements.at(dir).branches.at(kMainBranch).versions.back().entries;
    };
    bool wrote_blob = false;
    std::string error;
    auto fail_here = [&](Status s) {
      impl.forget_vob(vob.uuid);
      return s;
    };
    for (const NewFile& f : files) {
      std::vector<std::string> parts = split_path(f.path);
      if (parts.empty()) return fail_here(fail(ErrorKind::Invalid, "an empty path cannot be added"));
      for (const auto& p : parts)
        if (!valid_name(p)) return fail_here(fail(ErrorKind::Invalid, "\"" + f.path + "\" is not a valid path"));
      uint64_t cur = kRootElement;
      for (size_t i = 0; i + 1 < parts.size(); ++i) {
        Entries& es = entries_of(cur);
        auto hit = es.find(parts[i]);
        if (hit == es.end()) {
          Element d = new_element(vob, ElementKind::Directory, user, now);
          uint64_t id = d.id;
          vob.elements.emplace(id, std::move(d));
          es[parts[i]] = id;
          listing[id];
          cur = id;
        } else {
          if (vob.elements.at(hit->second).kind != ElementKind::Directory)
            return fail_here(fail(ErrorKind::Invalid, join(parts, 0) + ": " + parts[i] + " is a file"));
          cur = hit->second;
        }
      }
      Entries& es = entries_of(cur);
      auto hit = es.find(parts.back());
      Element* e = nullptr;
      if (hit == es.end()) {
        Element n = new_element(vob, ElementKind::File, user, now);
        uint64_t id = n.id;
        e = &vob.elements.emplace(id, std::move(n)).first->second;
        es[parts.back()] = id;
      } else {
        e = &vob.elements.at(hit->second);
        if (e->kind != ElementKind::File)
          return fail_here(fail(ErrorKind::Invalid, f.path + " is a directory element"));
        for (const auto& [key, co] : vob.checkouts)
          if (key.first == e->id)
            return fail_here(fail(ErrorKind::ReservedElsewhere, f.path + " is checked out; it cannot get a new version"));
        Result<std::string> old = impl.read_blob(vob, e->branches.at(kMainBranch).versions.back().blob);
        if (!old) return fail_here(old.status());
        if (*old == f.content) continue;
      }
      Branch& b = e->branches.at(kMainBranch);
      Version v;
      v.number = static_cast<int>(b.versions.size());
      if (!f.content.empty()) {
        v.blob = std::to_string(vob.next_blob++);
        // One sync for the whole batch, below.
        if (!io::write_file_atomic(impl.blob_path(vob.uuid, v.blob), f.content, 0444, error, false))
          return fail_here(fail(ErrorKind::Io, error));
        wrote_blob = true;
      }
      v.size = f.content.size();
      v.user = user;
      v.time = now;
      v.mtime = now;
      v.comment = comment;
      b.versions.push_back(std::move(v));
    }
    for (auto& [id, es] : listing) {
      Branch& b = vob.elements.at(id).branches.at(kMainBranch);
      if (b.versions.size() > 1 && b.versions.back().entries == es) continue;
      if (b.versions.size() == 1 && es.empty() && id != kRootElement) continue;
      Version v;
      v.number = static_cast<int>(b.versions.size());
      v.entries = std::move(es);
      v.user = user;
      v.time = now;
      v.mtime = now;
      v.comment = comment;
      b.versions.push_back(std::move(v));
    }
    if (wrote_blob) ::sync();
    fault_point("checkin.contents_written");
    return commit_and_refresh(impl, vob, nullptr, {});
  });
}

// ---- Questions ----


Result<PathInfo> Store::describe(const std::string& path) {
  Impl& impl = *impl_;
  return with_store(impl, false, [&]() -> Result<PathInfo> {
    PathInfo info;
    info.path = win::full_windows_path(path);
    Result<Located> lr = impl.locate(path);
    if (!lr) {
      if (lr.kind() == ErrorKind::NotInView) return info;
      return lr.status();
    }
    const Located& l = *lr;
    info.path = l.full;
    info.in_view = true;
    info.view = view_info(*l.view);
    info.view_root = l.view_root;
    struct stat st;
    info.exists = !l.host.empty() && ::lstat(l.host.c_str(), &st) == 0;
    if (!l.vob) {
      info.view_relative = l.view_rel;
      return info;
    }
    info.in_vob = true;
    info.vob = vob_info(*l.vob);
    info.vob_root = l.vob_root;
    info.view_relative = l.view_rel;
    info.vob_relative = join(l.names);
    if (!l.element) {
      info.view_private = info.exists;
      return info;
    }
    const Element& e = l.vob->elements.at(l.element);
    info.element = true;
    info.kind = e.kind;
    info.element_id = e.id;
    info.element_uuid = e.uuid;
    const Branch* b = selected_branch(e, *l.view);
    if (const Checkout* co = checkout_of(*l.vob, e.id, l.view->uuid)) {
      info.checked_out = true;
      info.reserved = co->reserved;
      info.nonmastered = co->nonmastered;
      info.version = {co->branch, co->predecessor};
    } else if (b) {
      info.version = {b->name, static_cast<int>(b->versions.size()) - 1};
    }
    if (l.view->kind == ViewKind::Snapshot) {
      Result<Loaded*> ld = impl.load_loaded(l.view->uuid);
      if (!ld) return ld.status();
      auto it = (*ld)->find(win::fold_case(l.view_rel));
      if (it != (*ld)->end() && it->second.element == e.id && it->second.vob_uuid == l.vob->uuid) {
        info.loaded = true;
        if (!info.checked_out) {
          // The version the folder holds, which an update has not yet replaced.
          info.version = {it->second.branch, it->second.version};
          info.hijacked = !it->second.dir && !it->second.checked_out && info.exists &&
                          file_modified_since_load(l.host, it->second);
        }
      }
    }
    return info;
  });
}

Result<History> Store::history(const std::string& path) {
  Impl& impl = *impl_;
  return with_store(impl, false, [&]() -> Result<History> {
    Result<Located> lr = locate_element(impl, path);
    if (!lr) return lr.status();
    const VobData& vob = *lr->vob;
    const Element& e = vob.elements.at(lr->element);
    History h;
    h.element_uuid = e.uuid;
    h.kind = e.kind;
    for (const auto& [name, b] : e.branches)
      for (const auto& v : b.versions) h.versions.push_back(version_info(v, b.name));
    for (const auto& [key, co] : vob.checkouts) {
      if (key.first != e.id) continue;
      CheckoutInfo ci;
      ci.view_uuid = co.view_uuid;
      ci.view_tag = view_tag_of(impl, co.view_uuid, ci.view_tag);
      ci.branch = co.branch;
      ci.predecessor = co.predecessor;
      ci.reserved = co.reserved;
      ci.nonmastered = co.nonmastered;
      ci.user = co.user;
      ci.time = co.time;
      ci.comment = co.comment;
      auto b = e.branches.find(co.branch);
      if (b != e.branches.end()) ci.master_replica = b->second.master;
      h.checkouts.push_back(std::move(ci));
    }
    return h;
  });
}

Result<std::vector<CheckoutInfo>> Store::checkouts(const std::string& path) {
  Result<History> h = history(path);
  if (!h) return h.status();
  return h->checkouts;
}

Result<std::string> Store::read_version(const std::string& path, const VersionId& id) {
  Impl& impl = *impl_;
  return with_store(impl, false, [&]() -> Result<std::string> {
    Result<Located> lr = locate_element(impl, path);
    if (!lr) return lr.status();
    const Element& e = lr->vob->elements.at(lr->element);
    auto b = e.branches.find(id.branch);
    if (b == e.branches.end() || id.number < 0 || id.number >= static_cast<int>(b->second.versions.size()))
      return fail(ErrorKind::NotFound, lr->full + " has no version " + id.text());
    const Version& v = b->second.versions[static_cast<size_t>(id.number)];
    if (e.kind == ElementKind::Directory) {
      std::string out;
      for (const auto& [name, _] : v.entries) out += name + "\n";
      return out;
    }
    return impl.read_blob(*lr->vob, v.blob);
  });
}

// ---- Element operations ----

Status Store::checkout(const std::string& path, const CheckoutOptions& options) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    Result<Located> lr = locate_element(impl, path);
    if (!lr) return lr.status();
    const Located& l = *lr;
    VobData& vob = *l.vob;
    Element& e = vob.elements.at(l.element);
    const ViewData& view = *l.view;
    if (checkout_of(vob, e.id, view.uuid))
      return fail(ErrorKind::AlreadyCheckedOut, l.full + " is already checked out in view " + view.tag);
    Branch& b = branch_of(e, selected_branch(e, view)->name);
    bool reserved = options.reserved, nonmastered = false;
    if (vob.replicated && !win::iequals(b.master, vob.local_replica)) {
      if (!options.nonmastered)
        return fail(ErrorKind::NotMastered, "branch \"" + b.name + "\" of " + l.full + " is mastered by replica \"" +
                                                b.master + "\", not by this replica (\"" + vob.local_replica +
                                                "\"); check it out unreserved and nonmastered");
      reserved = false;
      nonmastered = true;
    }
    if (reserved) {
      for (const auto& [key, co] : vob.checkouts) {
        if (key.first != e.id || !co.reserved || !win::iequals(co.branch, b.name)) continue;
        if (!options.unreserved_if_reserved) {
          std::string holder = view_tag_of(impl, co.view_uuid, co.view_uuid);
          return fail(ErrorKind::ReservedElsewhere, l.full + " is checked out reserved in view " + holder +
                                                        " by " + co.user + "; only an unreserved check-out is possible");
        }
        reserved = false;
      }
    }
    Checkout co;
    co.element = e.id;
    co.view_uuid = view.uuid;
    co.branch = b.name;
    co.predecessor = static_cast<int>(b.versions.size()) - 1;
    co.reserved = reserved;
    co.nonmastered = nonmastered;
    co.user = current_user();
    co.time = now_seconds();
    co.comment = options.comment;
    if (e.kind == ElementKind::Directory) co.entries = b.versions.back().entries;
    vob.checkouts[{e.id, view.uuid}] = std::move(co);
    return commit_and_refresh(impl, vob, &view, {l.view_rel});
  });
}

Status Store::checkin(const std::string& path, const CheckinOptions& options) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    Result<Located> lr = locate_element(impl, path);
    if (!lr) return lr.status();
    const Located& l = *lr;
    VobData& vob = *l.vob;
    Element& e = vob.elements.at(l.element);
    const ViewData& view = *l.view;
    auto coit = vob.checkouts.find({e.id, view.uuid});
    if (coit == vob.checkouts.end())
      return not_checked_out(l, view);
    Checkout co = coit->second;
    Branch& b = branch_of(e, co.branch);
    if (vob.replicated && !win::iequals(b.master, vob.local_replica))
      return fail(ErrorKind::NotMastered, "branch \"" + b.name + "\" of " + l.full + " is mastered by replica \"" +
                                              b.master + "\"; its mastership must come to this replica before a check-in");
    int latest = static_cast<int>(b.versions.size()) - 1;
    if (co.predecessor != latest)
      return fail(ErrorKind::NotLatest, l.full + " was checked out from " + VersionId{b.name, co.predecessor}.text() +
                                            ", but the latest version is now " + VersionId{b.name, latest}.text() +
                                            "; merge from the latest version first");
    Version v;
    v.number = latest + 1;
    v.user = current_user();
    v.time = now_seconds();
    v.mtime = v.time;
    v.comment = options.comment.empty() ? co.comment : options.comment;
    if (e.kind == ElementKind::File) {
      std::string content, error;
      bool missing = false;
      if (!io::read_file(l.host, content, error, &missing))
        return fail(missing ? ErrorKind::NotFound : ErrorKind::Io,
                    missing ? "the checked-out file " + l.full + " is missing" : error);
      Result<std::string> pred = impl.read_blob(vob, b.versions.back().blob);
      if (!pred) return pred.status();
      if (content == *pred && !options.identical)
        return fail(ErrorKind::Identical, l.full + " is identical to its predecessor " +
                                              VersionId{b.name, latest}.text() + "; not checked in");
      if (options.preserve_time) {
        struct stat st;
        if (::stat(l.host.c_str(), &st) == 0) v.mtime = st.st_mtim.tv_sec;
      }
      Result<std::string> blob = impl.write_blob(vob, content);
      if (!blob) {
        impl.forget_vob(vob.uuid);
        return blob.status();
      }
      v.blob = *blob;
      v.size = content.size();
      fault_point("checkin.contents_written");
    } else {
      v.entries = co.entries;
    }
    b.versions.push_back(std::move(v));
    vob.checkouts.erase(coit);
    if (options.keep_checked_out) {
      co.predecessor = latest + 1;
      co.time = now_seconds();
      vob.checkouts[{e.id, view.uuid}] = co;
    }
    Status s = impl.commit_vob(vob);
    if (!s) return s;
    fault_point("checkin.committed");
    return impl.refresh_after(vob, &view, {l.view_rel});
  });
}

namespace {
// <file>.keep, else <file>.keep.1, .keep.2 ...: never over an earlier copy.
std::string free_keep_name(const std::string& host) {
  std::string name = host + ".keep";
  struct stat st;
  for (int i = 1; ::lstat(name.c_str(), &st) == 0; ++i) name = host + ".keep." + std::to_string(i);
  return name;
}
}  // namespace

Status Store::uncheckout(const std::string& path, const UncheckoutOptions& options) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    Result<Located> lr = locate_element(impl, path);
    if (!lr) return lr.status();
    const Located& l = *lr;
    VobData& vob = *l.vob;
    const ViewData& view = *l.view;
    auto coit = vob.checkouts.find({l.element, view.uuid});
    if (coit == vob.checkouts.end())
      return not_checked_out(l, view);
    struct stat st;
    if (options.keep_copy && vob.elements.at(l.element).kind == ElementKind::File && ::stat(l.host.c_str(), &st) == 0) {
      std::string content, error;
      if (!io::read_file(l.host, content, error) ||
          !io::write_file_atomic(free_keep_name(l.host), content, 0644, error))
        return fail(ErrorKind::Io, "the check-out was kept: no copy could be saved: " + error);
    }
    vob.checkouts.erase(coit);
    return commit_and_refresh(impl, vob, &view, {l.view_rel});
  });
}

Status Store::make_element(const std::string& path, ElementKind kind, const std::string& comment) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    Result<Located> lr = impl.locate(path);
    if (!lr) return lr.status();
    const Located& l = *lr;
    if (!l.vob) return fail(ErrorKind::NotInView, l.full + " is in no repository of view " + l.view->tag);
    if (l.element) return fail(ErrorKind::AlreadyExists, l.full + " is already an element");
    if (!l.parent) return fail(ErrorKind::NotFound, "the folder of " + l.full + " is not a directory element");
    VobData& vob = *l.vob;
    const ViewData& view = *l.view;
    auto parent = vob.checkouts.find({l.parent, view.uuid});
    if (parent == vob.checkouts.end())
      return parent_not_checked_out(l, view);
    std::string name = l.names.back();
    struct stat st;
    bool exists = !l.host.empty() && ::stat(l.host.c_str(), &st) == 0;
    if (exists) {
      name = base_name(l.host);  // the spelling on disk
      if (S_ISDIR(st.st_mode) != (kind == ElementKind::Directory))
        return fail(ErrorKind::Invalid, l.full + " exists and is " + (S_ISDIR(st.st_mode) ? "a folder" : "a file"));
    }
    if (!valid_name(name)) return fail(ErrorKind::Invalid, "\"" + name + "\" is not a valid element name");
    if (vob.replicated) {
      const Branch& pb = vob.elements.at(l.parent).branches.at(parent->second.branch);
      if (!win::iequals(pb.master, vob.local_replica))
        return fail(ErrorKind::NotMastered, "the parent directory of " + l.full + " is mastered by replica \"" +
                                                pb.master + "\"");
    }
    std::string user = current_user();
    int64_t now = now_seconds();
    Element n = new_element(vob, kind, user, now);
    uint64_t id = n.id;
    vob.elements.emplace(id, std::move(n));
    Checkout co;
    co.element = id;
    co.view_uuid = view.uuid;
    co.branch = kMainBranch;
    co.reserved = true;
    co.user = user;
    co.time = now;
    co.comment = comment;
    vob.checkouts[{id, view.uuid}] = co;
    parent->second.entries[name] = id;
    Status s = impl.commit_vob(vob);
    if (!s) return s;
    std::string rel = l.view_rel.substr(0, l.view_rel.rfind('\\') + 1) + name;
    return impl.refresh_after(vob, &view, {rel});
  });
}

Status Store::remove_name(const std::string& path, const std::string& comment) {
  (void)comment;  // the parent directory's next version records the change
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    Result<Located> lr = locate_element(impl, path);
    if (!lr) return lr.status();
    const Located& l = *lr;
    if (l.vob_root) return fail(ErrorKind::Invalid, l.full + " is the root of a repository");
    VobData& vob = *l.vob;
    const ViewData& view = *l.view;
    auto parent = vob.checkouts.find({l.parent, view.uuid});
    if (parent == vob.checkouts.end())
      return parent_not_checked_out(l, view);
    if (checkout_of(vob, l.element, view.uuid))
      return fail(ErrorKind::AlreadyCheckedOut,
                  l.full + " is checked out in view " + view.tag + "; check it in or cancel the check-out first");
    parent->second.entries.erase(l.names.back());
    return commit_and_refresh(impl, vob, &view, {l.view_rel});
  });
}

Status Store::move(const std::string& from, const std::string& to, const std::string& comment) {
  (void)comment;
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    Result<Located> fr = impl.locate(from);
    if (!fr) return fr.status();
    if (Status s = need_element(*fr); !s) return s;
    if (fr->vob_root) return fail(ErrorKind::Invalid, fr->full + " is the root of a repository");
    Result<Located> tr = impl.locate(to);
    if (!tr) return tr.status();
    const Located& f = *fr;
    const Located& t = *tr;
    if (t.view != f.view || t.vob != f.vob)
      return fail(ErrorKind::Invalid, "an element moves only within its repository and view: " + t.full);
    if (t.element) return fail(ErrorKind::AlreadyExists, t.full + " is already an element");
    if (!t.parent) return fail(ErrorKind::NotFound, "the folder of " + t.full + " is not a directory element");
    struct stat st;
    if (!t.host.empty() && ::lstat(t.host.c_str(), &st) == 0)
      return fail(ErrorKind::AlreadyExists, t.full + " already exists");
    VobData& vob = *f.vob;
    const ViewData& view = *f.view;
    auto fp = vob.checkouts.find({f.parent, view.uuid});
    auto tp = vob.checkouts.find({t.parent, view.uuid});
    if (fp == vob.checkouts.end() || tp == vob.checkouts.end())
      return fail(ErrorKind::ParentNotCheckedOut, "the parent directories of " + f.full + " and " + t.full +
                                                      " must be checked out in view " + view.tag + " first");
    std::string name = t.names.back();
    if (!valid_name(name)) return fail(ErrorKind::Invalid, "\"" + name + "\" is not a valid element name");
    // A directory cannot move below itself.
    std::string frel = win::fold_case(f.view_rel), trel = win::fold_case(t.view_rel);
    if (trel.size() > frel.size() && trel.compare(0, frel.size(), frel) == 0 && trel[frel.size()] == '\\')
      return fail(ErrorKind::Invalid, t.full + " lies inside " + f.full);
    fp->second.entries.erase(f.names.back());
    tp->second.entries[name] = f.element;
    Status s = impl.commit_vob(vob);
    if (!s) return s;
    // The view's copy moves with its element, so that a checked-out file keeps its edits.
    Result<Loaded*> ld = impl.load_loaded(view.uuid);
    std::string error;
    if (ld && ::rename(f.host.c_str(), t.host.c_str()) == 0) {
      Loaded moved;
      std::string target_rel = t.view_rel.substr(0, t.view_rel.rfind('\\') + 1) + name;
      for (auto it = (*ld)->begin(); it != (*ld)->end();) {
        const std::string& key = it->first;
        if (key == frel || (key.size() > frel.size() && key.compare(0, frel.size(), frel) == 0 && key[frel.size()] == '\\')) {
          LoadedEntry e = it->second;
          e.rel = target_rel + e.rel.substr(f.view_rel.size());
          moved[win::fold_case(e.rel)] = e;
          it = (*ld)->erase(it);
        } else {
          ++it;
        }
      }
      (*ld)->insert(moved.begin(), moved.end());
      if (Status c = impl.commit_loaded(view.uuid); !c) return c;
    }
    return impl.refresh_after(vob, &view, {f.view_rel, t.view_rel});
  });
}

Result<UpdateReport> Store::update(const std::string& path) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Result<UpdateReport> {
    Result<Located> lr = impl.locate(path);
    if (!lr) return lr.status();
    UpdateReport report;
    std::vector<std::string> scope;
    if (!lr->view_root) scope.push_back(lr->view_rel);
    Status s = impl.refresh_view(*lr->view, scope, &report);
    if (!s) return s;
    return report;
  });
}

// ---- Attributes and mastership ----

Status Store::make_attribute_type(const std::string& path_in_vob, const std::string& name, const std::string& comment) {
  if (!valid_type_name(name)) return fail(ErrorKind::Invalid, "\"" + name + "\" is not a valid attribute type name");
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    Result<Located> lr = impl.locate(path_in_vob);
    if (!lr) return lr.status();
    if (!lr->vob) return fail(ErrorKind::NotInView, lr->full + " is in no repository");
    VobData& vob = *lr->vob;
    if (vob.attypes.count(name))
      return fail(ErrorKind::AlreadyExists, "the attribute type \"" + name + "\" already exists in repository " + vob.tag);
    vob.attypes[name] = AttrType{name, comment, current_user(), now_seconds()};
    return impl.commit_vob(vob);
  });
}

Result<std::vector<AttributeTypeInfo>> Store::attribute_types(const std::string& path_in_vob) {
  Impl& impl = *impl_;
  return with_store(impl, false, [&]() -> Result<std::vector<AttributeTypeInfo>> {
    Result<Located> lr = impl.locate(path_in_vob);
    if (!lr) return lr.status();
    if (!lr->vob) return fail(ErrorKind::NotInView, lr->full + " is in no repository");
    std::vector<AttributeTypeInfo> out;
    for (const auto& [_, t] : lr->vob->attypes) out.push_back({t.name, t.comment});
    return out;
  });
}

namespace {
Attrs* attribute_target(VobData& vob, const Located& l, bool on_version) {
  Element& e = vob.elements.at(l.element);
  if (!on_version) return &e.attrs;
  std::string branch = selected_branch(e, *l.view)->name;
  int n = static_cast<int>(e.branches.at(branch).versions.size()) - 1;
  if (const Checkout* co = checkout_of(vob, e.id, l.view->uuid)) {
    branch = co->branch;
    n = co->predecessor;
  }
  return &e.branches.at(branch).versions.at(static_cast<size_t>(n)).attrs;
}
}  // namespace

Status Store::set_attribute(const std::string& path, const std::string& name, const std::string& value, bool replace,
                            bool on_version) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    Result<Located> lr = locate_element(impl, path);
    if (!lr) return lr.status();
    VobData& vob = *lr->vob;
    if (!vob.attypes.count(name))
      return fail(ErrorKind::NotFound, "the attribute type \"" + name + "\" does not exist in repository " + vob.tag);
    Attrs* attrs = attribute_target(vob, *lr, on_version);
    auto it = attrs->find(name);
    if (it != attrs->end() && !replace)
      return fail(ErrorKind::AlreadyExists, lr->full + " already has the attribute \"" + name + "\"");
    (*attrs)[name] = value;
    return impl.commit_vob(vob);
  });
}

Result<std::vector<AttributeInfo>> Store::attributes(const std::string& path, bool on_version) {
  Impl& impl = *impl_;
  return with_store(impl, false, [&]() -> Result<std::vector<AttributeInfo>> {
    Result<Located> lr = locate_element(impl, path);
    if (!lr) return lr.status();
    std::vector<AttributeInfo> out;
    for (const auto& [n, v] : *attribute_target(*lr->vob, *lr, on_version)) out.push_back({n, v});
    return out;
  });
}

Result<std::string> Store::attribute(const std::string& path, const std::string& name, bool on_version) {
  Result<std::vector<AttributeInfo>> all = attributes(path, on_version);
  if (!all) return all.status();
  for (const auto& a : *all)
    if (win::iequals(a.name, name)) return a.value;
  return fail(ErrorKind::NotFound, path + " has no attribute \"" + name + "\"");
}

Status Store::set_master(const std::string& path, const std::string& branch, const std::string& replica) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    Result<Located> lr = locate_element(impl, path);
    if (!lr) return lr.status();
    VobData& vob = *lr->vob;
    if (!vob.replicated) return fail(ErrorKind::Invalid, "the repository " + vob.tag + " is not replicated");
    if (std::none_of(vob.replicas.begin(), vob.replicas.end(), [&](const std::string& r) { return win::iequals(r, replica); }))
      return fail(ErrorKind::NotFound, "the repository " + vob.tag + " has no replica \"" + replica + "\"");
    Element& e = vob.elements.at(lr->element);
    auto b = e.branches.find(branch);
    if (b == e.branches.end()) return fail(ErrorKind::NotFound, lr->full + " has no branch \"" + branch + "\"");
    b->second.master = replica;
    return impl.commit_vob(vob);
  });
}

}  // namespace vdstore
