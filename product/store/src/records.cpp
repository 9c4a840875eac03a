// The repository store's files and their record format.
//
// On disk, below <product home>\var\store (host folder D):
//   D/lock                       flock: exclusive while a change is made
//   D/changes                    the change area, 64 bytes mapped by every process (journal.cpp):
//                                the change counter, odd while a change is written, even after it;
//                                then a word per kind of file rewritten whole, moved by each
//                                rewrite (the catalog's). The former layout, the counter alone,
//                                is lengthened.
//   D/catalog                    the repositories and views (records below)
//   D/vobs/<uuid>/meta           one repository's snapshot: elements, branches, versions, check-outs
//   D/vobs/<uuid>/journal        the commits made since that snapshot
//   D/vobs/<uuid>/blobs/<n>      the bytes of one file version, or a pack of the small ones that
//                                a compaction moved out of the records; written once, read-only
//   D/views/<uuid>.loaded        what the store wrote into the view's folder (for rewrites and
//   D/views/<uuid>.journal       hijack detection), snapshot and journal: a cache, rebuilt when it
//                                cannot be read, never flushed
// Snapshots and the catalog are text: one record a line, blank-separated fields, each field with
// '%', blanks, tabs, CR and LF written as %XX and the empty text as "%-". The first line names the
// format and its revision, the last line is "end"; a file without it is refused as damaged. Every
// record is checked as it is read: a bad one is an error naming the file and line. Names that
// reach the file system (entry names, paths below a view, uuids, content numbers) are checked
// to be single path components.
//
//   catalog:  vandrel-catalog 1
//             vob <tag> <uuid>
//             view <tag> <uuid> dynamic|snapshot <root> <branch> <user> <time>
//             viewvob <view uuid> <repository tag>          (none: the view sees every repository)
//             whiteout <view uuid> <path below the view root>  (a name hidden from the view)
//   meta:     vandrel-vob 4                                (3: without packed contents; 2: also
//                                                           without epoch and journal; 1: also
//                                                           without checksums; all read and
//                                                           written again in revision 4 at the
//                                                           next compaction, or change for 1 and 2)
//             vob <tag> <uuid> <replicated 0|1> <local replica> <user> <time> <comment>
//             replica <name>
//             epoch <n>                                    (the journal that continues it)
//             counters <next element id> <next content number>
//             generation <commits so far>
//             attype <name> <user> <time> <comment>
//             element <id> <uuid> f|d <user> <time>
//             eattr <element> <name> <value>
//             branch <element> <name> <parent branch> <parent version> <master replica>
//             version <element> <branch> <n> <content> <size> <FNV-1a of the content, hex>
//                     <mtime> <user> <time> <comment>
//                     (content: a content number, %- for no bytes, "=" and the bytes themselves
//                     for a content of up to 16 KiB, or "<content number>@<offset>": the bytes at
//                     that offset of a pack, a content file that holds many)
//             vattr <element> <branch> <n> <name> <value>
//             entry <directory element> <branch> <n> <name> <element>
//             checkout <element> <view uuid> <branch> <predecessor> <reserved 0|1> <nonmastered 0|1>
//                      <user> <time> <comment>
//             coentry <directory element> <view uuid> <name> <element>
//   loaded:   vandrel-loaded 3                             (2: without epoch; 1: also without
//                                                           "applied", read as stale)
//             epoch <n>
//             applied <vob uuid> <generation the folder was brought up to>
//             entry <path below view root> <vob uuid> <element> d|f <branch> <version>
//                   <checked out 0|1> <size> <mtime ns> <FNV-1a of the bytes written>
// Times are seconds since 1970 (UTC). Element 1 is the repository's root directory. Version 0
// of a branch is empty. Every element has a main branch, every branch at least version 0.
//
// A journal: the line "vandrel-journal 1 <epoch>", then frames, one per commit: the payload's
// length (4 bytes), the FNV-1a of those 4 bytes and the payload (8 bytes), both little-endian, and
// the payload: record lines as above, without first and last line. A frame of a repository holds
// what the commit made or changed: whole new elements; new versions (with their entries and
// attributes), which only ever append; eattr, vattr and attype records, which replace;
// "master <element> <branch> <replica>"; every check-out it made or changed whole (a checkout
// record replaces the one before, with its coentry records), "uncheckout <element> <view uuid>"
// for one it ended; counters and generation; and "touched <path below a view root>" for each path
// whose selection changed (the repository's tag: all). A frame of a list holds entry records
// (which replace), "drop <path>" and applied records. A frame that is cut short or whose checksum
// fails ends the journal: readers ignore it and the next writer writes over it under the lock; a
// whole frame with a bad record is damage, refused like a bad line. A journal of an older epoch
// than its snapshot is empty (its frames are in the snapshot); one of a later epoch is damage.
// A repository's journal ends in a free end of zeros, written and flushed before any frame goes
// there, so that a commit's flush writes no new file length (64 KiB more when a frame does not
// fit); readers of new frames stop at a frame head of zeros. A writer writes its frame at the end
// of the frames, over a torn frame if there is one, and zeros over the rest of that in the same
// write. A program of the former layout, whose journals only grew, reads such a file right: to it
// the zeros are a torn end, which its next commit cuts.
//
// The WKF model, in the catalog after the views (each record names only what comes before it):
//             project <name> <uuid> <bound to Ravelle 0|1>
//             rvtype <project uuid> <record type>
//             record <id> <project uuid> <record type> <closed 0|1> <headline>
//             stream <name> <uuid> <project uuid>
//             activity <name> <uuid> <stream uuid> <title> <owner> <obsolete 0|1> <master replica or
//                      %- for this one> <bound record or %->
//             viewstream <view uuid> <stream uuid>
//             viewactivity <view uuid> <activity uuid>      (the view's current activity)
// Views' folders do not depend on them; every catalog rewrite writes them back whole.
// Planned: meta: vactivity <element> <branch> <n> <activity uuid>: the activity a version was
//             made in, written with the version it belongs to.
//   whiteout  (above) is read into the view; the folder's rewrite and repair skip its paths, so a
//             whited-out name never comes back until its record is removed.
// A reader refuses a record kind it does not know, so a store that holds them is never misread
// by an older program.
//
// A change: take the lock, bump the change counter to odd, read what changed (nothing when the
// counter stood where this process left it, in the file it mapped), write the contents too big
// for the record (fsync), then append the commit's frame to the journal and flush it:
// the append is the commit, so a process that dies before it leaves the repository as it was (a
// torn frame is no commit; a content file that no version references is replaced by the next
// change) and one that dies after it leaves the change whole. When the journal has grown past
// the snapshot (and 256 KiB), the commit also writes a new snapshot of the next epoch beside the
// old one and renames it over (the contents in records move to one pack first), then replaces the
// journal by an empty one of that epoch; a process holding the old epoch reads the new snapshot.
// The counter goes back to even when the change ends. A question reads the counter: when it is
// even and the same as when a file was last read, that file is not looked at. The commit counts
// the repository's generation; each view's list of loaded copies records the generation its
// folder was brought up to, and the next change through a view that is behind first repairs the
// paths that the commits it missed touched (the whole repository when they were compacted away).
#include "records.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <tuple>

#include "common.h"
#include "vdstore/installation.h"

namespace vdstore {

namespace {

// Builds one record line.
class Line {
 public:
  explicit Line(std::string& out, const char* kind) : out_(out) { out_ += kind; }
  ~Line() { out_ += '\n'; }
  Line& operator<<(std::string_view f) {
    out_ += ' ';
    io::escape_to(out_, f);
    return *this;
  }
  Line& operator<<(const char* f) { return *this << std::string_view(f); }
  Line& operator<<(const std::string& f) { return *this << std::string_view(f); }
  Line& operator<<(int64_t v) { return number(v); }
  Line& operator<<(uint64_t v) { return number(v); }
  Line& operator<<(int v) { return number(v); }
  Line& operator<<(bool v) { return *this << std::string_view(v ? "1" : "0"); }
  Line& hex(uint64_t v) {
    out_ += ' ';
    io::append_hex64(out_, v);
    return *this;
  }
  // `lead` then `f`, as one field: the same as `std::string(1, lead) + f`, without building it.
  Line& led(char lead, std::string_view f) {
    out_ += ' ';
    out_ += lead;
    if (!f.empty()) io::escape_to(out_, f);
    return *this;
  }

 private:
  // Digits and a sign need no escaping.
  template <class N>
  Line& number(N v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_ += ' ';
    out_.append(buf, r.ptr);
    return *this;
  }

  std::string& out_;
};

// Iterates the records of a file that begins with `header` and one of `revisions`, and ends with
// "end". `each` gets the fields and the line number and returns why the record is bad, or "".
template <class F>
Status parse_records(const std::string& host, std::string_view text, const char* header,
                     std::initializer_list<const char*> revisions, int& revision, F&& each) {
  size_t pos = 0;
  bool first = true, ended = false;
  int line_no = 0;
  auto at = [&](int n) { return host + " line " + std::to_string(n); };
  std::vector<std::string> f;
  f.reserve(16);
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    ++line_no;
    if (nl == std::string::npos) return corrupt(at(line_no), "the last line is cut short");
    std::string_view line(text.data() + pos, nl - pos);
    pos = nl + 1;
    if (ended) return corrupt(at(line_no), "text after the end");
    io::split_record(line, f);
    if (f.empty()) return corrupt(at(line_no), "empty line");
    if (first) {
      if (f.size() != 2 || f[0] != header) return corrupt(at(line_no), std::string("not a file of kind ") + header);
      auto rev = std::find_if(revisions.begin(), revisions.end(), [&](const char* r) { return f[1] == r; });
      if (rev == revisions.end())
        return corrupt(at(line_no), "revision " + f[1] + " of " + header +
                                        " is not one this program reads; a newer program wrote it");
      revision = std::atoi(*rev);
      first = false;
      continue;
    }
    if (f[0] == "end" && f.size() == 1) {
      ended = true;
      continue;
    }
    std::string why = each(f, line_no);
    if (!why.empty()) return corrupt(at(line_no), why);
  }
  if (first) return corrupt(host, "the file is empty");
  if (!ended) return corrupt(host, "the end record is missing");
  return {};
}

bool valid_uuid(const std::string& s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

bool to_hex64(const std::string& s, uint64_t& v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  return s.size() == 16 && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool to_flag(const std::string& s, bool& v) {
  if (s != "0" && s != "1") return false;
  v = s == "1";
  return true;
}

// A path below a view root: names joined by backslashes, each one path component.
bool valid_rel(const std::string& rel) {
  if (rel.empty() || rel.front() == '\\' || rel.back() == '\\' || rel.find("\\\\") != std::string::npos ||
      rel.find('/') != std::string::npos)
    return false;
  const std::string_view all(rel);
  for (size_t i = 0; i < all.size();) {
    const size_t j = std::min(all.find('\\', i), all.size());
    if (!name_problem(all.substr(i, j - i)).empty()) return false;
    i = j + 1;
  }
  return true;
}

std::string line_of(int n) { return "line " + std::to_string(n); }

}  // namespace

// ---- Catalog ----

namespace {

// One record of the WKF model: "" when read, "unknown" for a kind it is not, else why it is bad.
std::string parse_wkf_record(Catalog& c, const std::vector<std::string>& f) {
  WkfInfo& k = c.wkf;
  auto known_view = [&](const std::string& uuid) {
    return std::any_of(c.views.begin(), c.views.end(), [&](const ViewData& v) { return v.uuid == uuid; });
  };
  auto taken = [](const auto& list, const std::string& name, const std::string& uuid) {
    return std::any_of(list.begin(), list.end(),
                       [&](const auto& o) { return win::iequals(o.name, name) || o.uuid == uuid; });
  };
  if (f[0] == "project" && f.size() == 4) {
    ProjectInfo p{f[1], f[2], false, {}};
    if (!valid_name(p.name) || !valid_uuid(p.uuid) || !to_flag(f[3], p.ravelle)) return "bad project";
    if (taken(k.projects, p.name, p.uuid)) return "project " + p.name + " twice";
    k.projects.push_back(std::move(p));
  } else if (f[0] == "rvtype" && f.size() == 3) {
    auto it = std::find_if(k.projects.begin(), k.projects.end(), [&](const ProjectInfo& p) { return p.uuid == f[1]; });
    if (it == k.projects.end()) return "unknown project";
    if (f[2].empty()) return "empty record type";
    it->record_types.push_back(f[2]);
  } else if (f[0] == "record" && f.size() == 6) {
    RecordInfo r{f[1], f[2], f[3], f[5], false};
    if (!valid_name(r.id) || r.type.empty() || !to_flag(f[4], r.closed)) return "bad record";
    if (!k.project(r.project_uuid)) return "unknown project";
    if (k.record(r.id)) return "record " + r.id + " twice";
    k.records.push_back(std::move(r));
  } else if (f[0] == "stream" && f.size() == 4) {
    StreamInfo st{f[1], f[2], f[3]};
    if (!valid_name(st.name) || !valid_uuid(st.uuid)) return "bad stream";
    if (!k.project(st.project_uuid)) return "unknown project";
    if (taken(k.streams, st.name, st.uuid)) return "stream " + st.name + " twice";
    k.streams.push_back(std::move(st));
  } else if (f[0] == "activity" && f.size() == 9) {
    ActivityInfo a{f[1], f[2], f[3], f[4], f[5], false, f[7], f[8]};
    if (!valid_name(a.name) || !valid_uuid(a.uuid) || a.title.empty() || !to_flag(f[6], a.obsolete) ||
        (!a.master.empty() && !valid_name(a.master)))
      return "bad activity";
    if (!k.stream(a.stream_uuid)) return "unknown stream";
    if (!a.record.empty() && !k.record(a.record)) return "unknown record";
    if (taken(k.activities, a.name, a.uuid)) return "activity " + a.name + " twice";
    k.activities.push_back(std::move(a));
  } else if ((f[0] == "viewstream" || f[0] == "viewactivity") && f.size() == 3) {
    const bool stream = f[0] == "viewstream";
    if (!known_view(f[1])) return "unknown view";
    if (stream ? !k.stream(f[2]) : !k.activity(f[2])) return stream ? "unknown stream" : "unknown activity";
    auto& list = stream ? k.view_streams : k.view_activities;
    if (std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.first == f[1]; })) return "view twice";
    if (!stream && k.view_stream(f[1]) != k.activity(f[2])->stream_uuid) return "activity of another stream";
    list.emplace_back(f[1], f[2]);
  } else {
    return "unknown";
  }
  return {};
}

}  // namespace

std::string serialize_catalog(const Catalog& c) {
  std::string out = "vandrel-catalog 1\n";
  for (const auto& v : c.vobs) Line(out, "vob") << v.tag << v.uuid;
  for (const auto& v : c.views) {
    Line(out, "view") << v.tag << v.uuid << (v.kind == ViewKind::Snapshot ? "snapshot" : "dynamic") << v.root
                      << v.branch << v.user << v.time;
    for (const auto& t : v.vobs) Line(out, "viewvob") << v.uuid << t;
    for (const auto& [_, w] : v.whiteouts) Line(out, "whiteout") << v.uuid << w;
  }
  const WkfInfo& k = c.wkf;
  for (const auto& p : k.projects) {
    Line(out, "project") << p.name << p.uuid << p.ravelle;
    for (const auto& t : p.record_types) Line(out, "rvtype") << p.uuid << t;
  }
  for (const auto& r : k.records) Line(out, "record") << r.id << r.project_uuid << r.type << r.closed << r.headline;
  for (const auto& st : k.streams) Line(out, "stream") << st.name << st.uuid << st.project_uuid;
  for (const auto& a : k.activities)
    Line(out, "activity") << a.name << a.uuid << a.stream_uuid << a.title << a.owner << a.obsolete << a.master
                          << a.record;
  for (const auto& [view, stream] : k.view_streams) Line(out, "viewstream") << view << stream;
  for (const auto& [view, activity] : k.view_activities) Line(out, "viewactivity") << view << activity;
  out += "end\n";
  return out;
}

Status parse_catalog(const std::string& host, const std::string& text, Catalog& c) {
  c = Catalog{};
  int revision = 0;
  auto view_of = [&](const std::string& uuid) -> ViewData* {
    auto it = std::find_if(c.views.begin(), c.views.end(), [&](const ViewData& v) { return v.uuid == uuid; });
    return it == c.views.end() ? nullptr : &*it;
  };
  return parse_records(host, text, "vandrel-catalog", {"1"}, revision,
                       [&](const std::vector<std::string>& f, int) -> std::string {
    if (f[0] == "vob" && f.size() == 3) {
      if (!valid_name(f[1]) || !valid_uuid(f[2])) return "bad repository";
      for (const auto& v : c.vobs)
        if (win::iequals(v.tag, f[1]) || v.uuid == f[2]) return "repository " + f[1] + " twice";
      c.vobs.push_back({f[1], f[2]});
    } else if (f[0] == "view" && f.size() == 8) {
      ViewData v;
      v.tag = f[1];
      v.uuid = f[2];
      if (!valid_name(v.tag) || !valid_uuid(v.uuid)) return "bad view";
      if (f[3] != "snapshot" && f[3] != "dynamic") return "bad view kind";
      v.kind = f[3] == "snapshot" ? ViewKind::Snapshot : ViewKind::Dynamic;
      v.root = f[4];
      if (v.kind == ViewKind::Dynamic ? !win::iequals(v.root, std::string(1, kDynamicViewDrive) + ":\\" + v.tag)
                                      : (v.root.size() <= 3 || v.root[1] != ':' || v.root[2] != '\\' ||
                                         !valid_rel(v.root.substr(3))))
        return "bad view root";
      v.branch = f[5];
      if (!valid_name(v.branch)) return "bad branch";
      v.user = f[6];
      if (!to_i64(f[7], v.time)) return "bad time";
      if (std::any_of(c.views.begin(), c.views.end(),
                      [&](const ViewData& o) { return win::iequals(o.tag, v.tag) || o.uuid == v.uuid; }))
        return "view " + v.tag + " twice";
      c.views.push_back(std::move(v));
    } else if (f[0] == "viewvob" && f.size() == 3) {
      ViewData* v = view_of(f[1]);
      if (!v) return "unknown view";
      if (!valid_name(f[2])) return "bad repository tag";
      v->vobs.push_back(f[2]);
    } else if (f[0] == "whiteout" && f.size() == 3) {
      ViewData* v = view_of(f[1]);
      if (!v) return "unknown view";
      if (!valid_rel(f[2])) return "bad path";
      if (!v->whiteouts.emplace(win::fold_case(f[2]), f[2]).second) return "path twice";
    } else if (std::string why = parse_wkf_record(c, f); why != "unknown") {
      return why;
    } else {
      return "unknown record " + f[0];
    }
    return {};
  });
}

// ---- Repository ----

namespace {

void write_version(std::string& out, uint64_t id, const std::string& branch, const Version& ver) {
  // A small content rides in the record: "=" and its bytes.
  {
    Line line(out, "version");
    line << id << branch << ver.number;
    if (ver.blob.empty() && ver.size > 0)
      line.led('=', ver.bytes);
    else
      line << ver.blob;
    (line << ver.size).hex(ver.sum) << ver.mtime << ver.user << ver.time << ver.comment;
  }
  for (const auto& [n, val] : ver.attrs) Line(out, "vattr") << id << branch << ver.number << n << val;
  for (const auto& [n, child] : ver.entries) Line(out, "entry") << id << branch << ver.number << n << child;
}

void write_element(std::string& out, const Element& e) {
  Line(out, "element") << e.id << e.uuid << kind_letter(e.kind) << e.user << e.time;
  for (const auto& [n, val] : e.attrs) Line(out, "eattr") << e.id << n << val;
  for (const auto& [_, b] : e.branches) {
    Line(out, "branch") << e.id << b.name << b.parent_branch << b.parent_version << b.master;
    for (const auto& ver : b.versions) write_version(out, e.id, b.name, ver);
  }
}

void write_checkout(std::string& out, const Checkout& co) {
  Line(out, "checkout") << co.element << co.view_uuid << co.branch << co.predecessor << co.reserved << co.nonmastered
                        << co.user << co.time << co.comment;
  for (const auto& [n, child] : co.entries) Line(out, "coentry") << co.element << co.view_uuid << n << child;
}

// Applies the records of a repository snapshot, or of one journal frame (`frame`), to `v`, and
// checks at the end what single records cannot show. A frame's records are checked against
// what it adds, so that applying one costs what it holds.
class VobReader {
 public:
  VobReader(VobData& v, bool frame, int revision) : v_(v), frame_(frame), revision_(revision) {}

  std::vector<std::string> touched;

  std::string record(const std::vector<std::string>& f, int line) {
    const std::string_view k = f[0];
    if (k == "vob" && f.size() == 8 && !frame_) {
      v_.tag = f[1];
      v_.uuid = f[2];
      if (!valid_name(v_.tag) || !valid_uuid(v_.uuid) || !to_flag(f[3], v_.replicated)) return "bad repository";
      v_.local_replica = f[4];
      v_.user = f[5];
      if (!to_i64(f[6], v_.time)) return "bad time";
      v_.comment = f[7];
    } else if (k == "replica" && f.size() == 2 && !frame_) {
      if (!valid_name(f[1])) return "bad replica name";
      v_.replicas.push_back(f[1]);
    } else if (k == "epoch" && f.size() == 2 && !frame_ && revision_ >= 3) {
      if (!to_u64(f[1], v_.epoch) || v_.epoch == 0) return "bad epoch";
    } else if (k == "counters" && f.size() == 3) {
      if (!to_u64(f[1], v_.next_element) || !to_u64(f[2], v_.next_blob)) return "bad counters";
    } else if (k == "generation" && f.size() == 2) {
      if (!to_u64(f[1], v_.generation)) return "bad generation";
    } else if (k == "attype" && f.size() == 5) {
      AttrType t{f[1], f[4], f[2], 0};
      if (!valid_type_name(t.name) || !to_i64(f[3], t.time)) return "bad attribute type";
      v_.attypes[t.name] = t;
    } else if (k == "element" && f.size() == 6) {
      Element e;
      if (!to_u64(f[1], e.id) || e.id == 0 || !to_i64(f[5], e.time)) return "bad element";
      if (f[3] != "d" && f[3] != "f") return "bad element kind";
      if (v_.elements.count(e.id)) return "element " + f[1] + " twice";
      e.uuid = f[2];
      e.kind = f[3] == "d" ? ElementKind::Directory : ElementKind::File;
      e.user = f[4];
      element_line_[e.id] = line;
      v_.elements[e.id] = std::move(e);
    } else if (k == "eattr" && f.size() == 4) {
      Element* e = element(f[1]);
      if (!e) return "attribute of an unknown element";
      e->attrs[f[2]] = f[3];
    } else if (k == "branch" && f.size() == 6) {
      Element* e = element(f[1]);
      Branch b;
      if (!e || !to_int(f[4], b.parent_version) || !valid_name(f[2])) return "bad branch";
      if (e->branches.count(f[2])) return "branch " + f[2] + " twice";
      b.name = f[2];
      b.parent_branch = f[3];
      b.master = f[5];
      e->branches[b.name] = std::move(b);
      new_branches_.emplace_back(e->id, f[2]);
    } else if (k == "master" && f.size() == 4 && frame_) {
      Element* e = element(f[1]);
      auto b = e ? e->branches.find(f[2]) : decltype(e->branches.end()){};
      if (!e || b == e->branches.end()) return "mastership of an unknown branch";
      b->second.master = f[3];
    } else if (k == "version" && f.size() == (revision_ == 1 ? 10u : 11u)) {
      return version(f);
    } else if (k == "vattr" && f.size() == 6) {
      Version* ver = find_version(f);
      if (!ver) return "attribute of an unknown version";
      ver->attrs[f[4]] = f[5];
    } else if (k == "entry" && f.size() == 6) {
      Version* ver = find_version(f);
      if (!ver || element(f[1])->kind != ElementKind::Directory) return "entry of an unknown directory version";
      // A version is whole once written: a frame adds entries only to the versions it adds.
      if (frame_ && !added_.count({f[1], f[2], f[3]})) return "entry of a version of an earlier commit";
      return child(f[4], f[5], line, ver->entries);
    } else if (k == "checkout" && f.size() == 10) {
      Checkout co;
      if (!to_u64(f[1], co.element) || !to_int(f[4], co.predecessor) || !to_i64(f[8], co.time) ||
          !to_flag(f[5], co.reserved) || !to_flag(f[6], co.nonmastered))
        return "bad check-out";
      co.view_uuid = f[2];
      co.branch = f[3];
      if (!valid_uuid(co.view_uuid)) return "bad view";
      Element* e = element(f[1]);
      if (!e) return "check-out of an unknown element";
      auto b = e->branches.find(co.branch);
      if (b == e->branches.end()) return "check-out of an unknown branch";
      if (co.predecessor < 0 || co.predecessor >= static_cast<int>(b->second.versions.size()))
        return "check-out from an unknown version";
      co.user = f[7];
      co.comment = f[9];
      // A frame states a check-out whole: it replaces the one before.
      if (v_.checkouts.count({co.element, co.view_uuid}) && !frame_) return "check-out twice";
      v_.checkouts[{co.element, co.view_uuid}] = std::move(co);
    } else if (k == "uncheckout" && f.size() == 3 && frame_) {
      uint64_t id;
      if (!to_u64(f[1], id) || !v_.checkouts.erase({id, f[2]})) return "the end of an unknown check-out";
    } else if (k == "coentry" && f.size() == 5) {
      uint64_t id;
      if (!to_u64(f[1], id)) return "bad check-out entry";
      auto it = v_.checkouts.find({id, f[2]});
      if (it == v_.checkouts.end()) return "entry of an unknown check-out";
      if (v_.elements.at(id).kind != ElementKind::Directory) return "entry of a file";
      return child(f[3], f[4], line, it->second.entries);
    } else if (k == "touched" && f.size() == 2 && frame_) {
      if (!valid_rel(f[1])) return "bad path";
      touched.push_back(f[1]);
    } else {
      return "unknown record " + f[0] + " (or a wrong number of fields)";
    }
    return {};
  }

  // What single records cannot show: a snapshot is checked whole, a frame for what it added.
  Status finish(const std::string& host) {
    if (!frame_) {
      if (v_.uuid.empty()) return corrupt(host, "the repository record is missing");
      if (revision_ >= 3 && v_.epoch == 0) return corrupt(host, "the epoch record is missing");
      auto root = v_.elements.find(kRootElement);
      if (root == v_.elements.end() || root->second.kind != ElementKind::Directory)
        return corrupt(host, "the repository's root directory is missing");
    }
    for (const auto& [line, id] : children_)
      if (!v_.elements.count(id))
        return corrupt(host + " " + line_of(line), "the entry names element " + std::to_string(id) + ", which does not exist");
    auto check_element = [&](uint64_t id, const Element& e) -> Status {
      const std::string where = host + " " + line_of(element_line_[id]);
      if (id >= v_.next_element) return corrupt(where, "element " + std::to_string(id) + " lies beyond the counter");
      if (!e.branches.count(kMainBranch)) return corrupt(where, "element " + std::to_string(id) + " has no main branch");
      return {};
    };
    auto check_branch = [&](uint64_t id, const std::string& name, const Branch& b) -> Status {
      if (!b.versions.empty()) return {};
      return corrupt(host + " " + line_of(element_line_[id]),
                     "branch " + name + " of element " + std::to_string(id) + " has no versions");
    };
    if (!frame_) {
      for (const auto& [id, e] : v_.elements) {
        if (Status s = check_element(id, e); !s) return s;
        for (const auto& [name, b] : e.branches)
          if (Status s = check_branch(id, name, b); !s) return s;
      }
    } else {
      for (const auto& [id, line] : element_line_)
        if (Status s = check_element(id, v_.elements.at(id)); !s) return s;
      for (const auto& [id, name] : new_branches_)
        if (Status s = check_branch(id, name, v_.elements.at(id).branches.at(name)); !s) return s;
    }
    if (max_blob_ >= v_.next_blob) return corrupt(host, "a version's content lies beyond the counter");
    return {};
  }

 private:
  Element* element(const std::string& s) {
    uint64_t id;
    if (!to_u64(s, id)) return nullptr;
    auto it = v_.elements.find(id);
    return it == v_.elements.end() ? nullptr : &it->second;
  }

  Version* find_version(const std::vector<std::string>& f) {
    Element* e = element(f[1]);
    if (!e) return nullptr;
    auto b = e->branches.find(f[2]);
    int n;
    if (b == e->branches.end() || !to_int(f[3], n) || n < 0 || n >= static_cast<int>(b->second.versions.size()))
      return nullptr;
    return &b->second.versions[static_cast<size_t>(n)];
  }

  std::string version(const std::vector<std::string>& f) {
    Element* e = element(f[1]);
    if (!e) return "version of an unknown element";
    auto b = e->branches.find(f[2]);
    if (b == e->branches.end()) return "version of an unknown branch";
    Version ver;
    if (!to_int(f[3], ver.number) || ver.number != static_cast<int>(b->second.versions.size()))
      return "versions out of order";
    ver.blob = f[4];
    const bool inlined = revision_ >= 3 && !ver.blob.empty() && ver.blob[0] == '=';
    ContentRef ref;
    if (inlined) {
      ver.bytes = ver.blob.substr(1);
      ver.blob.clear();
    } else if (!ver.blob.empty() && !parse_content_ref(ver.blob, ref)) {
      return "bad content reference";
    }
    if (!ver.blob.empty()) max_blob_ = std::max(max_blob_, ref.file);
    size_t i = 5;
    int64_t size;
    if (!to_i64(f[i++], size) || size < 0) return "bad size";
    if (revision_ >= 2 && !to_hex64(f[i++], ver.sum)) return "bad checksum";
    if (!to_i64(f[i], ver.mtime) || !to_i64(f[i + 2], ver.time)) return "bad time";
    if (ver.blob.empty() && !inlined && size != 0) return "a version with bytes but no content";
    if (inlined && (ver.bytes.empty() || ver.bytes.size() != static_cast<uint64_t>(size)))
      return "a content whose size is not the version's";
    ver.size = static_cast<uint64_t>(size);
    ver.user = f[i + 1];
    ver.comment = f[i + 3];
    b->second.versions.push_back(std::move(ver));
    if (frame_) added_.insert({f[1], f[2], f[3]});
    return {};
  }

  std::string child(const std::string& name, const std::string& id, int line, Entries& into) {
    uint64_t c;
    if (std::string why = name_problem(name); !why.empty()) return "the entry name \"" + name + "\" " + why;
    if (!to_u64(id, c)) return "bad element number";
    if (!into.emplace(name, c).second) return "the name " + name + " twice in one directory";
    children_.emplace_back(line, c);
    return {};
  }

  VobData& v_;
  const bool frame_;
  const int revision_;
  std::vector<std::pair<int, uint64_t>> children_;  // (line, child element), checked at the end
  std::map<uint64_t, int> element_line_;             // the elements read, by the line they are on
  std::vector<std::pair<uint64_t, std::string>> new_branches_;
  std::set<std::tuple<std::string, std::string, std::string>> added_;  // a frame's new versions, as written
  uint64_t max_blob_ = 0;
};

// Iterates the lines of a frame's payload (no header, no end: the frame's checksum covers it whole).
template <class F>
Status parse_frame_lines(const std::string& where, std::string_view text, F&& each) {
  size_t pos = 0;
  int line_no = 0;
  auto at = [&] { return where + " line " + std::to_string(line_no); };
  // Kept from frame to frame: a reader applies one or two at a time.
  thread_local std::vector<std::string> f;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    ++line_no;
    if (nl == std::string::npos) return corrupt(at(), "the last line is cut short");
    io::split_record(std::string_view(text.data() + pos, nl - pos), f);
    pos = nl + 1;
    if (f.empty()) return corrupt(at(), "empty line");
    std::string why = each(f, line_no);
    if (!why.empty()) return corrupt(at(), why);
  }
  return {};
}

}  // namespace

std::string serialize_vob(const VobData& v) {
  std::string out = "vandrel-vob 4\n";
  Line(out, "vob") << v.tag << v.uuid << v.replicated << v.local_replica << v.user << v.time << v.comment;
  for (const auto& r : v.replicas) Line(out, "replica") << r;
  Line(out, "epoch") << v.epoch;
  Line(out, "counters") << v.next_element << v.next_blob;
  Line(out, "generation") << v.generation;
  for (const auto& [_, t] : v.attypes) Line(out, "attype") << t.name << t.user << t.time << t.comment;
  for (const auto& [id, e] : v.elements) write_element(out, e);
  for (const auto& [key, co] : v.checkouts) write_checkout(out, co);
  out += "end\n";
  return out;
}

Status parse_vob(const std::string& host, const std::string& text, VobData& v, bool* needs_sums) {
  v = VobData{};
  int revision = 0;
  std::optional<VobReader> reader;
  Status s = parse_records(host, text, "vandrel-vob", {"1", "2", "3", "4"}, revision,
                           [&](const std::vector<std::string>& f, int line) -> std::string {
    if (!reader) reader.emplace(v, false, revision);
    return reader->record(f, line);
  });
  if (!s) return s;
  if (!reader) reader.emplace(v, false, revision);
  if (s = reader->finish(host); !s) return s;
  if (needs_sums) *needs_sums = revision < 2;
  v.base_generation = v.generation;
  return {};
}

std::string serialize_vob_frame(const VobData& v, const VobDelta& d) {
  std::string out;
  out.reserve(512);  // a commit's records are short: one allocation
  for (const auto& name : d.attypes) {
    auto t = v.attypes.find(name);
    if (t != v.attypes.end()) Line(out, "attype") << t->second.name << t->second.user << t->second.time << t->second.comment;
  }
  for (uint64_t id : d.elements) write_element(out, v.elements.at(id));
  for (const auto& [id, branch, n] : d.versions) {
    if (d.elements.count(id)) continue;
    write_version(out, id, branch, v.elements.at(id).branches.at(branch).versions.at(static_cast<size_t>(n)));
  }
  for (const auto& [id, branch] : d.masters)
    if (!d.elements.count(id)) Line(out, "master") << id << branch << v.elements.at(id).branches.at(branch).master;
  for (const auto& [id, name] : d.eattrs)
    if (!d.elements.count(id)) Line(out, "eattr") << id << name << v.elements.at(id).attrs.at(name);
  for (const auto& [id, branch, n, name] : d.vattrs)
    if (!d.elements.count(id))
      Line(out, "vattr") << id << branch << n << name
                         << v.elements.at(id).branches.at(branch).versions.at(static_cast<size_t>(n)).attrs.at(name);
  for (const auto& key : d.checkouts) {
    auto co = v.checkouts.find(key);
    if (co != v.checkouts.end())
      write_checkout(out, co->second);
    else
      Line(out, "uncheckout") << key.first << key.second;
  }
  Line(out, "counters") << v.next_element << v.next_blob;
  Line(out, "generation") << v.generation;
  for (const auto& t : d.touched) Line(out, "touched") << t;
  return out;
}

Status apply_vob_frame(const std::string& where, std::string_view payload, VobData& v,
                       std::vector<std::string>* touched, ElementChanges* changed) {
  VobReader reader(v, true, 3);
  Status s = parse_frame_lines(where, payload,
                               [&](const std::vector<std::string>& f, int line) { return reader.record(f, line); });
  if (s) s = reader.finish(where);
  if (s && touched) *touched = std::move(reader.touched);
  if (changed) *changed = frame_changes(payload);
  return s;
}

// Every record of a frame but the counters and the paths it names is tied to the element of its
// second field, or (attribute types) to none, which counts as a change of everything; so is a
// line this cannot tell.
ElementChanges frame_changes(std::string_view payload) {
  ElementChanges out;
  frame_changes(payload, out);
  return out;
}

void frame_changes(std::string_view payload, ElementChanges& out) {
  out.all = false;
  out.elements.clear();
  for (size_t pos = 0; pos < payload.size();) {
    const size_t nl = std::min(payload.find('\n', pos), payload.size());
    const std::string_view line = payload.substr(pos, nl - pos);
    pos = nl + 1;
    const size_t sp = line.find(' ');
    const std::string_view k = line.substr(0, sp);
    if (k == "counters" || k == "generation" || k == "touched") continue;
    uint64_t id;
    if (k != "attype" && sp != std::string_view::npos && to_u64(line.substr(sp + 1, line.find(' ', sp + 1) - sp - 1), id))
      out.elements.push_back(id);
    else
      out.all = true;
  }
}

// ---- Loaded copies ----

namespace {

void write_loaded_entry(std::string& out, const LoadedEntry& e) {
  (Line(out, "entry") << e.rel << e.vob_uuid << e.element << (e.dir ? "d" : "f") << e.branch << e.version
                      << e.checked_out << e.size << e.mtime_ns)
      .hex(e.hash);
}

// One record of a list of loaded copies; `frame`: of its journal, where records replace.
std::string loaded_record(Loaded& l, const std::vector<std::string>& f, bool frame, int revision) {
  if (f[0] == "applied" && f.size() == 3) {
    uint64_t g;
    if (!valid_uuid(f[1]) || !to_u64(f[2], g)) return "bad generation";
    l.applied[f[1]] = g;
    return {};
  }
  if (f[0] == "epoch" && f.size() == 2 && !frame && revision >= 3) {
    if (!to_u64(f[1], l.epoch) || l.epoch == 0) return "bad epoch";
    return {};
  }
  if (f[0] == "drop" && f.size() == 2 && frame) {
    if (!valid_rel(f[1])) return "bad path";
    l.entries.erase(win::fold_case(f[1]));
    return {};
  }
  if (f[0] != "entry" || f.size() != 11) return "unknown record " + f[0];
  LoadedEntry e;
  e.rel = f[1];
  e.vob_uuid = f[2];
  if (!valid_rel(e.rel)) return "bad path";
  if (!valid_uuid(e.vob_uuid) || (f[4] != "d" && f[4] != "f")) return "bad entry";
  e.dir = f[4] == "d";
  e.branch = f[5];
  if (!to_u64(f[3], e.element) || !to_int(f[6], e.version) || !to_flag(f[7], e.checked_out) ||
      !to_i64(f[8], e.size) || !to_i64(f[9], e.mtime_ns))
    return "bad entry";
  if (!to_hex64(f[10], e.hash)) return "bad hash";
  l.entries[win::fold_case(e.rel)] = std::move(e);
  return {};
}

}  // namespace

std::string serialize_loaded(const Loaded& l) {
  std::string out = "vandrel-loaded 3\n";
  Line(out, "epoch") << l.epoch;
  for (const auto& [uuid, generation] : l.applied) Line(out, "applied") << uuid << generation;
  for (const auto& [_, e] : l.entries) write_loaded_entry(out, e);
  out += "end\n";
  return out;
}

Status parse_loaded(const std::string& host, const std::string& text, Loaded& l) {
  l = Loaded{};
  int revision = 0;
  Status s = parse_records(host, text, "vandrel-loaded", {"1", "2", "3"}, revision,
                           [&](const std::vector<std::string>& f, int) { return loaded_record(l, f, false, revision); });
  if (s && revision >= 3 && l.epoch == 0) return corrupt(host, "the epoch record is missing");
  return s;
}

std::string serialize_loaded_frame(const Loaded& l) {
  std::string out;
  out.reserve(512);
  for (const auto& key : l.touched) {
    if (!key.empty() && key[0] == '/') {
      auto a = l.applied.find(std::string_view(key).substr(1));
      if (a != l.applied.end()) Line(out, "applied") << a->first << a->second;
      continue;
    }
    auto e = l.entries.find(key);
    if (e != l.entries.end())
      write_loaded_entry(out, e->second);
    else
      Line(out, "drop") << key;
  }
  return out;
}

Status apply_loaded_frame(const std::string& where, std::string_view payload, Loaded& l) {
  return parse_frame_lines(where, payload,
                           [&](const std::vector<std::string>& f, int) { return loaded_record(l, f, true, 3); });
}

}  // namespace vdstore
