// The repository store's files and their record format.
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
#include "records.h"

#include <algorithm>
#include <charconv>

#include "common.h"

namespace vdstore {

namespace {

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

}  // namespace

// ---- Serialisation ----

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

}  // namespace vdstore
