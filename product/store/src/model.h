// The store's records in memory and the shared state of one open store. Internal.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fileio.h"
#include "journal.h"
#include "vdstore/store.h"
#include "win/hostfile.h"
#include "win/machine.h"

namespace vdstore {

using Entries = std::map<std::string, uint64_t, win::ILess>;
using Attrs = std::map<std::string, std::string, win::ILess>;

struct Version {
  int number = 0;
  std::string blob;  // the content's file ("<n>", or "<n>@<offset>" in a pack); empty: `bytes`, or no bytes
  std::string bytes;  // a small content kept in the record itself
  uint64_t size = 0;
  uint64_t sum = io::kFnvBasis;  // checksum (FNV-1a) of the content, checked whenever it is read; this: none
  int64_t mtime = 0;
  std::string user;
  int64_t time = 0;
  std::string comment;
  Entries entries;  // directories
  Attrs attrs;
};

struct Branch {
  std::string name;
  std::string parent_branch;
  int parent_version = -1;
  std::string master;
  std::vector<Version> versions;  // versions[i].number == i
};

struct Element {
  uint64_t id = 0;
  std::string uuid;
  ElementKind kind = ElementKind::File;
  std::string user;
  int64_t time = 0;
  std::map<std::string, Branch, win::ILess> branches;
  Attrs attrs;
};

struct Checkout {
  uint64_t element = 0;
  std::string view_uuid;
  std::string branch;
  int predecessor = 0;
  bool reserved = false;
  bool nonmastered = false;
  std::string user;
  int64_t time = 0;
  std::string comment;
  Entries entries;  // directories: the listing being edited
};

struct AttrType {
  std::string name;
  std::string comment;
  std::string user;
  int64_t time = 0;
};

// Where a version's bytes lie: content file `file`, whole or from `offset` in a pack.
struct ContentRef {
  uint64_t file = 0;
  bool packed = false;
  uint64_t offset = 0;
};
bool parse_content_ref(const std::string& blob, ContentRef& ref);

inline constexpr uint64_t kRootElement = 1;
// A content up to this size is kept in its version's record rather than in a file of its own.
inline constexpr size_t kInlineContent = 16 * 1024;

// The elements a commit's records are tied to; `all`: a record tied to none.
struct ElementChanges {
  bool all = false;
  std::vector<uint64_t> elements;
};

// What the change being made touched: the records of its journal frame.
struct VobDelta {
  std::set<uint64_t> elements;                                 // made (written whole)
  std::vector<std::tuple<uint64_t, std::string, int>> versions;  // appended: element, branch, number
  std::set<std::pair<uint64_t, std::string>> masters;           // element, branch
  std::set<std::pair<uint64_t, std::string>> eattrs;            // element, name
  std::set<std::tuple<uint64_t, std::string, int, std::string>> vattrs;
  std::set<std::string> attypes;
  std::set<std::pair<uint64_t, std::string>> checkouts;  // element, view uuid: made, changed or ended
  std::vector<std::string> touched;                        // paths below a view root whose selection changed
  bool empty() const {
    return elements.empty() && versions.empty() && masters.empty() && eattrs.empty() && vattrs.empty() &&
           attypes.empty() && checkouts.empty();
  }
};

struct VobData {
  std::string tag;
  std::string uuid;
  bool replicated = false;
  std::string local_replica;
  std::vector<std::string> replicas;
  std::string user;
  int64_t time = 0;
  std::string comment;
  uint64_t next_element = 2;
  uint64_t next_blob = 1;
  // Counts the commits; a view's folder is up to date with the repository when it applied this one.
  uint64_t generation = 0;
  std::map<std::string, AttrType, win::ILess> attypes;
  std::map<uint64_t, Element> elements;
  std::map<std::pair<uint64_t, std::string>, Checkout> checkouts;  // (element, view uuid)
  // The snapshot's epoch: the journal continues it. 0: read from a former revision, without one.
  uint64_t epoch = 0;

  // Not stored. The change being made.
  VobDelta delta;
  // The paths each commit since `base_generation` touched, for a view that missed some.
  uint64_t base_generation = 0;
  std::vector<std::pair<uint64_t, std::vector<std::string>>> recent;
};

struct ViewData {
  std::string tag;
  std::string uuid;
  ViewKind kind = ViewKind::Dynamic;
  std::string root;  // Windows path
  std::string branch = kMainBranch;
  std::vector<std::string> vobs;
  std::string user;
  int64_t time = 0;
  // Names hidden from the view (white-outs), by folded view-relative path, each as spelled:
  // never written into its folder nor found in it until the white-out is undone.
  std::map<std::string, std::string> whiteouts;
};

struct VobRef {
  std::string tag;
  std::string uuid;
};

struct Catalog {
  std::vector<VobRef> vobs;
  std::vector<ViewData> views;
  // The WKF model; views' folders do not depend on it, so rewrites and repairs leave it alone,
  // and every catalog rewrite writes it back whole.
  WkfInfo wkf;
};

// What a view's folder holds of the store, so that a rewrite touches only what changed and a
// snapshot copy changed by hand can be told apart.
struct LoadedEntry {
  std::string rel;  // below the view root, as written
  std::string vob_uuid;
  uint64_t element = 0;
  bool dir = false;
  std::string branch;
  int version = 0;
  bool checked_out = false;
  int64_t size = 0;
  int64_t mtime_ns = 0;
  uint64_t hash = 0;
};
struct Loaded {
  std::map<std::string, LoadedEntry, std::less<>> entries;  // by fold_case(rel)
  // The repository generation (by uuid) that the folder was last brought up to.
  std::map<std::string, uint64_t, std::less<>> applied;
  uint64_t epoch = 0;    // of the snapshot; 0: a former revision
  bool rebuild = false;  // the file could not be read: rebuild it from the folder and the store
  bool dirty = false;    // changed in memory, to be written by the next rewrite
  bool whole = false;    // to be written as a new snapshot
  std::set<std::string> touched;  // keys changed since written
  void put(const std::string& key, LoadedEntry e) {
    entries[key] = std::move(e);
    touch(key);
  }
  // The entry of `key` was changed where it lies.
  void touch(const std::string& key) {
    touched.insert(key);
    dirty = true;
  }
  void drop(const std::string& key) {
    entries.erase(key);
    touched.insert(key);
    dirty = true;
  }
  void set_applied(const std::string& vob_uuid, uint64_t generation) {
    applied[vob_uuid] = generation;
    touched.insert("/" + vob_uuid);  // never a path key
    dirty = true;
  }
};

// A record file read and kept per process. `op` and `counter`: when it was last checked
// against the disk (an operation's serial number, the store's change counter).
struct CheckedAt {
  bool valid = false;
  uint64_t op = 0;
  uint64_t counter = win::host::ChangeCounter::kUnknown;
};
template <class T>
struct Cached : CheckedAt {
  T data;
  io::Stamp stamp;
};
// A snapshot and its journal.
template <class T>
struct Journaled : CheckedAt {
  T data;
  journal::State st;
  journal::Handle writer;
  journal::Files files;  // their names, once known
};

// Where a Windows path lies.
struct Located {
  std::string full;
  const ViewData* view = nullptr;
  bool view_root = false;
  VobData* vob = nullptr;
  bool vob_root = false;
  std::vector<std::string> names;  // below the repository root; element names as stored
  uint64_t element = 0;
  uint64_t parent = 0;  // the parent directory element, when the parent is one
  std::string view_rel;
  std::string host;
  bool looked = false;  // `entry` holds the lstat of `host`, taken while resolving it
  struct stat entry {};
  bool whited_out = false;  // the path or a folder above it is hidden from the view
  std::vector<uint64_t> walked;  // the directory elements whose entries were read, then the element
  std::vector<std::string> comps;  // below the view root, as asked
};

enum class RefreshMode {
  Change,         // after a change: the paths whose selection changed
  Repair,         // a view that missed changes: everything in scope, checked against the disk
  CheckoutsOnly,  // a snapshot view that missed changes: only its check-outs
};

struct Store::Impl {
  std::string home;
  std::string dir;  // host folder of the store
  std::mutex mu;
  io::LockFile lock;
  journal::Counter counter;  // with the words of each kind of file (journal::Moves)
  bool counter_tried = false;
  bool counter_open = false;
  bool open_counter() { return counter_open || (counter_open = counter.open(dir + "/changes", journal::Moves::kWords)); }
  io::Stamp counter_file;  // the counter's file as first seen by a change
  // The store's folder, kept open like the lock file: its files are looked up by name in it,
  // without walking the whole path each time.
  journal::KeptFile folder;
  // Under the lock: the counter when it is even and still the file this process mapped; else
  // kUnknown, and every file is looked at.
  uint64_t counter_unchanged_under_lock();
  // After this process's change: what it checked or wrote is as current as the new count.
  void changed_alone();
  uint64_t op = 0;                                // serial number of the running call
  uint64_t seen = win::host::ChangeCounter::kUnknown;     // the counter at its start
  // What this process read or made changes of, numbered in its own count, so that an answer can
  // name what it was read from (DescribeBasis) and be kept while none of that changed.
  uint64_t serial = 0;
  uint64_t catalog_changed = 0;
  struct VobChanges {
    uint64_t all = 0;  // read whole, or changed in a way not tied to one element
    std::unordered_map<uint64_t, uint64_t> elements;
    // The frames of the journal of `epoch` up to `end` were marked, applied or not; an inode
    // number alone may be used again by a later journal.
    dev_t dev = 0;
    ino_t ino = 0;
    uint64_t epoch = 0;
    uint64_t end = 0;
    uint64_t in_place = journal::Moves::kUnknown;  // the journals' word when it was last seen in place
  };
  std::map<std::string, VobChanges> vob_changes;  // by uuid
  std::map<std::string, uint64_t> loaded_changed;  // by view uuid
  void vob_changed(const std::string& uuid) { marked(vob_changes[uuid], ElementChanges{true, {}}); }
  void elements_changed(const std::string& uuid, const ElementChanges& ch) { marked(vob_changes[uuid], ch); }
  // The same, on the repository's marks already found.
  void marked(VobChanges& c, const ElementChanges& ch) {
    ++serial;
    if (ch.all) {
      c.all = serial;
      c.elements.clear();
      c.end = 0;
      c.in_place = journal::Moves::kUnknown;
      return;
    }
    for (uint64_t id : ch.elements) c.elements[id] = serial;
  }
  Cached<Catalog> catalog;
  uint64_t catalog_moved = journal::Moves::kUnknown;  // the catalog's word when it was last read
  // A repository read, with its marks once found (they outlive it: vob_changes keeps every one).
  struct KeptVob : Journaled<VobData> {
    VobChanges* marks = nullptr;
  };
  std::map<std::string, KeptVob> vobs;  // by uuid
  std::map<std::string, Journaled<Loaded>> loaded;  // by view uuid
  // A cached file needs no look at the disk in this call.
  template <class C>
  bool fresh(const C& c) const {
    return c.valid && (c.op == op || (seen != win::host::ChangeCounter::kUnknown && c.counter == seen));
  }
  template <class C>
  void checked(C& c) const {
    c.op = op;
    c.counter = seen;
  }

  // ---- files ----
  std::string catalog_path() const { return dir + "/catalog"; }
  std::string vob_dir(const std::string& uuid) const { return dir + "/vobs/" + uuid; }
  std::string vob_meta_path(const std::string& uuid) const { return vob_dir(uuid) + "/meta"; }
  std::string blob_path(const std::string& uuid, const std::string& blob) const {
    return vob_dir(uuid) + "/blobs/" + blob;
  }
  std::string loaded_path(const std::string& view_uuid) const { return dir + "/views/" + view_uuid + ".loaded"; }
  journal::Files vob_files(const std::string& uuid) const {
    return {vob_meta_path(uuid), vob_dir(uuid) + "/journal", journal::kTail};
  }
  journal::Files loaded_files(const std::string& view_uuid) const {
    return {loaded_path(view_uuid), dir + "/views/" + view_uuid + ".journal"};
  }
  // The same, named once per cached file.
  const journal::Files& files_of(Journaled<VobData>& c, const std::string& uuid) const {
    if (c.files.snapshot.empty()) c.files = vob_files(uuid);
    return c.files;
  }
  const journal::Files& files_of(Journaled<Loaded>& c, const std::string& view_uuid) const {
    if (c.files.snapshot.empty()) c.files = loaded_files(view_uuid);
    return c.files;
  }

  Status load_catalog();
  Result<VobData*> load_vob(const std::string& uuid);
  Result<VobData*> load_vob_by_tag(const std::string& tag);
  // Marks what the commits since the repository was read change, without applying them (the next
  // load_vob does), and gives the repository's marks; null when that cannot be done, and
  // load_vob is needed.
  VobChanges* peek_vob(const std::string& uuid);
  ElementChanges peeked;  // peek_vob's, kept for its memory
  Result<Loaded*> load_loaded(const std::string& view_uuid);
  Status commit_catalog();
  // Commits the change recorded in vob.delta; `touched`: the paths below a view root whose
  // selection changed (the repository's tag: all of them).
  Status commit_vob(VobData& vob, const std::vector<std::string>& touched);
  // Writes the repository whole as a new snapshot (its small contents moved to files first).
  Status compact_vob(Journaled<VobData>& c);
  // Flushes the last commit to the repository, left to flush while its views were brought up to
  // date; when that fails the commit did not stand, and everything read since is read again (`c`
  // is gone).
  Status settle(Journaled<VobData>& c);
  // The same for every repository: before a change lets go of the lock or reports its result.
  Status settle_commits();
  Status commit_loaded(const std::string& view_uuid);
  void forget_vob(const std::string& uuid) { vobs.erase(uuid); }
  // A version's bytes as stored, unchecked.
  bool read_bytes(const std::string& uuid, const Version& v, std::string& content, std::string& error) const;
  // A version's content, checked against its checksum; messages name it as version `v` of branch
  // `branch` of `of`.
  Result<std::string> read_content(const VobData& vob, const Version& v, const std::string& branch, std::string_view of);
  // Stores `content`, whose checksum is `sum`, as the content of `v` (its reference, size and checksum).
  Status write_content(VobData& vob, const std::string& content, uint64_t sum, Version& v, bool durable = true);

  // ---- views ----
  const ViewData* view_by_tag(const std::string& tag) const;
  bool view_sees(const ViewData& view, const std::string& vob_tag) const;
  // `host`, `entry`: what the caller found of `path` on the host, when it is a full path.
  Result<Located> locate(const std::string& path, const std::string* host = nullptr,
                         const struct stat* entry = nullptr);
  // The two halves of locate(): the view and the host path, then the repository and its elements.
  Result<Located> resolve(const std::string& path, const std::string* host, const struct stat* entry);
  Status walk_located(Located& l);
  // Whether nothing `b` names changed since; what other processes committed is read first.
  bool holds(const DescribeBasis& b);
  // The answers describe() gave for paths it found on the host, with what each was read from: a
  // batch asks about each of its files again after working through the others.
  struct KeptAnswer {
    bool valid = false;
    std::string path, host;
    struct stat entry {};
    std::shared_ptr<PathInfo> info;
    // Given out shared: to this thread alone, whose holders keep it to themselves, or to others
    // too. The room is taken again only once this thread's holders have all let it go.
    enum class Lent { No, ThisThread, Elsewhere } lent = Lent::No;
    uint64_t lent_to = 0;  // the thread, by a number never used for another
    void lend();
    DescribeBasis basis;
  };
  struct KeptAnswers {
    static constexpr size_t kMost = 2048;
    std::vector<KeptAnswer> slots;  // replaced in turn once full; each keeps its strings' room
    std::unordered_map<std::string, size_t> by_path;
    size_t next = 0;
    // The slot of `path`'s answer, if any.
    KeptAnswer* find(const std::string& path);
    // The slot where `path`'s new answer is made: its own (`own`, as find() gave it), a new one,
    // or the oldest; its answer is one nobody else holds.
    KeptAnswer& take(const std::string& path, KeptAnswer* own);
    void forget();
    KeptAnswer& fresh(KeptAnswer& slot);
  } described;
  Status refresh_view(const ViewData& view, const std::vector<std::string>& scope, UpdateReport* report,
                      RefreshMode mode = RefreshMode::Change);
  // After a change to `vob`: every dynamic view that sees it, and `acting` (a snapshot view) for
  // the paths in `scope`.
  // `no_paths`: the change shows in no folder (attributes, types, mastership).
  Status refresh_after(VobData& vob, const ViewData* acting, const std::vector<std::string>& scope,
                       bool no_paths = false);
  // Brings `view`'s folder up to the repository's last commit when a process died before it did;
  // `committed`: the caller has just committed one change whose paths are `scope`.
  Status catch_up(const ViewData& view, VobData& vob, const std::vector<std::string>& scope, bool committed);
  Status set_white_out(const std::string& path, bool hide);
  // The paths that the commits after `was` up to `upto` touched; the repository's tag when they
  // are not all known (compacted away, or too many).
  std::vector<std::string> missed_paths(const VobData& vob, uint64_t was, uint64_t upto) const;
  // Set while a change is made: locate() then brings the view it finds up to date.
  bool changing = false;
  // The host folder of a view's root.
  const std::string& view_host_root(const ViewData& view);
  std::map<std::string, std::string> view_roots;  // by view uuid
  // View roots this process made or found, so that a change does not look for them again.
  std::set<std::string> made_roots;
  // The file the running change located, as it was then, until a rewrite takes it.
  struct {
    std::string host;
    struct stat st {};
  } just_looked;
  // A file the running operation read whole: what it was on disk and the checksum of its bytes;
  // kept open (read only) until the operation ends, so that its rewrite need not look it up.
  struct {
    std::string host;
    io::Stamp id;
    uint64_t sum = 0;
    journal::KeptFile file;
  } just_read;
  void forget_just_read() {
    if (!just_read.host.empty() || just_read.file) just_read = {};
  }
};

// Selection helpers shared by the operations and the view rewrite.
const Branch* selected_branch(const Element& e, const ViewData& view);
const Checkout* checkout_of(const VobData& vob, uint64_t element, const std::string& view_uuid);
// The check-outs of one element, in every view: where they start and end in the repository's
// map, which holds every element's (an element has few).
using CheckoutsAt = decltype(VobData::checkouts)::const_iterator;
std::pair<CheckoutsAt, CheckoutsAt> checkouts_of(const VobData& vob, uint64_t element);
const Entries* selected_entries(const VobData& vob, const Element& e, const ViewData& view);

int64_t now_seconds();
// A snapshot copy differs from what the store loaded into it.
bool file_modified_since_load(const std::string& host, const LoadedEntry& le);

}  // namespace vdstore
