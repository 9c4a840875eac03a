// The product's repository store: repositories (VOBs) with file and directory elements, branches,
// versions, check-outs, attributes, and the views through which people see them.
//
// Paths: every path is a Windows path. A repository's tag is a plain name ("src"; a leading
// backslash, "\src", is accepted and dropped). A dynamic view <tag> is the folder M:\<tag>, a
// snapshot view a registered folder anywhere; both hold one folder per repository they see:
// <view root>\<repository tag>\<path within the repository>.
//
// Every call is safe from several threads and processes at once: changes are made under the
// store's lock and written atomically; a call fails with a Status (kind and message), never with
// an exception.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vdstore/result.h"

struct stat;

namespace vdstore {

inline constexpr const char* kMainBranch = "main";

enum class ElementKind { File, Directory };
enum class ViewKind { Dynamic, Snapshot };

struct VersionId {
  std::string branch = kMainBranch;
  int number = 0;
  // "\main\3"
  std::string text() const { return "\\" + branch + "\\" + std::to_string(number); }
};

struct VobInfo {
  std::string tag;   // "src"
  std::string uuid;  // 8-4-4-4-12 hex
  bool replicated = false;
  std::string local_replica;          // the replica this store is
  std::vector<std::string> replicas;  // all replicas, the local one included
};

struct ViewInfo {
  std::string tag;
  std::string uuid;
  ViewKind kind = ViewKind::Dynamic;
  std::string root;                        // M:\<tag>, or the snapshot folder
  std::string branch = kMainBranch;        // the branch whose LATEST the view selects
  std::vector<std::string> vobs;           // repository tags it sees; empty: all of them
  std::vector<std::string> whiteouts;      // names hidden from it, below its root ("src\a.c")
};

struct VersionInfo {
  VersionId id;
  std::string user;
  int64_t time = 0;   // seconds since 1970 (UTC)
  int64_t mtime = 0;  // the file's modification time as checked in
  uint64_t size = 0;
  std::string comment;
};

struct CheckoutInfo {
  std::string view_uuid;
  std::string view_tag;
  std::string branch;
  int predecessor = 0;
  bool reserved = false;
  bool nonmastered = false;
  std::string user;
  int64_t time = 0;
  std::string comment;
  std::string master_replica;  // of the branch
};

struct AttributeInfo {
  std::string name;
  std::string value;
};

struct AttributeTypeInfo {
  std::string name;
  std::string comment;
};

// What the store knows about one Windows path.
struct PathInfo {
  std::string path;  // the full Windows path asked about
  bool in_view = false;
  bool view_root = false;  // the view's own folder (M:\dev, or the snapshot folder)
  ViewInfo view;
  bool in_vob = false;
  bool vob_root = false;  // <view root>\<repository tag>
  VobInfo vob;
  std::string view_relative;  // "src\dir\a.c" (below the view root), names as the store spells them
  std::string vob_relative;   // "dir\a.c" (below the repository root); empty for the root
  bool exists = false;        // something is at the path on disk
  bool element = false;       // a version-controlled element
  bool view_private = false;  // in a repository of the view, on disk, not an element
  ElementKind kind = ElementKind::File;
  uint64_t element_id = 0;
  std::string element_uuid;
  VersionId version;  // the version the view selects (the predecessor when checked out)
  bool checked_out = false;  // in this view
  bool reserved = false;     // this view's check-out is reserved
  bool nonmastered = false;
  bool hijacked = false;  // snapshot views: the loaded copy was changed without a check-out
  bool loaded = false;    // snapshot views: a copy of the element is loaded
  bool whited_out = false;  // hidden from the view, itself or a folder above it (the element stays)
};

// What an answer of describe() was read from; while none of it changes, the answer stays right
// (the file on disk aside: the caller looks at that).
struct DescribeBasis {
  uint64_t serial = 0;  // when it was read, in the store instance's own count; 0: not to be kept
  std::string vob_uuid;  // the repository walked, if any
  std::string loaded_view;  // the snapshot view whose list of loaded copies was read, if any
  std::vector<uint64_t> elements;  // the directories walked and the element itself
};

struct History {
  std::string element_uuid;
  ElementKind kind = ElementKind::File;
  std::vector<VersionInfo> versions;  // by branch, then number
  std::vector<CheckoutInfo> checkouts;
};

struct CheckoutOptions {
  std::string comment;
  bool reserved = true;
  // Reserved was asked but another view holds the reserved check-out: check out unreserved.
  bool unreserved_if_reserved = false;
  // The branch is mastered by another replica: check out unreserved and nonmastered.
  bool nonmastered = false;
};

struct CheckinOptions {
  std::string comment;            // empty: the check-out's comment
  bool identical = false;         // check in even if identical to the predecessor
  bool keep_checked_out = false;  // check out again (same reservation) after the check-in
  bool preserve_time = false;     // the version keeps the file's modification time
};

struct UncheckoutOptions {
  bool keep_copy = false;  // save the checked-out file as <name>.keep first
};

struct MakeVobOptions {
  std::string comment;
  // Replicated repository: the replica names, and which one this store is (default: the first).
  std::vector<std::string> replicas;
  std::string local_replica;
};

struct MakeViewOptions {
  ViewKind kind = ViewKind::Dynamic;
  std::string root;               // snapshot views: the folder (made when missing)
  std::vector<std::string> vobs;  // empty: every repository
};

// One file for add_files; the folders on its path become directory elements.
struct NewFile {
  std::string path;  // within the repository, "dir\a.c"
  std::string content;
};

// The WKF change-management model: projects (optionally bound to the change-request product
// Ravelle, with its record types and records), streams of a project, activities of a stream, and
// the stream a view is attached to with the view's current activity.
struct ProjectInfo {
  std::string name;
  std::string uuid;
  bool ravelle = false;                   // bound to Ravelle: its activities are records
  std::vector<std::string> record_types;  // Ravelle record types, in the order made
};
struct StreamInfo {
  std::string name;
  std::string uuid;
  std::string project_uuid;
};
struct ActivityInfo {
  std::string name;
  std::string uuid;
  std::string stream_uuid;
  std::string title;
  std::string owner;
  bool obsolete = false;
  std::string master;  // the replica that masters it; empty: this one
  std::string record;  // the Ravelle record bound to it; empty: none
};
struct RecordInfo {
  std::string id;  // "RVACT00000001", also its display name
  std::string project_uuid;
  std::string type;
  std::string headline;
  bool closed = false;  // no more work can start on it
};
struct WkfInfo {
  std::vector<ProjectInfo> projects;
  std::vector<StreamInfo> streams;
  std::vector<ActivityInfo> activities;  // in the order made
  std::vector<RecordInfo> records;       // in the order made
  // By view uuid: the stream it is attached to, and its current activity.
  std::vector<std::pair<std::string, std::string>> view_streams;
  std::vector<std::pair<std::string, std::string>> view_activities;
  const ProjectInfo* project(const std::string& name_or_uuid) const;
  const StreamInfo* stream(const std::string& name_or_uuid) const;
  const ActivityInfo* activity(const std::string& name_or_uuid) const;
  const RecordInfo* record(const std::string& id) const;
  std::string view_stream(const std::string& view_uuid) const;    // "" none
  std::string view_activity(const std::string& view_uuid) const;  // "" none
};
struct MakeActivityOptions {
  std::string name;   // empty: made from the uuid
  std::string owner;  // empty: the current user
  bool obsolete = false;
  std::string master;  // empty: this replica
  std::string record;  // a Ravelle record of the stream's project
};

// What an update did, one line per path ("updated src\a.c", "kept hijacked src\b.c", ...).
struct UpdateReport {
  std::vector<std::string> lines;
};

class Store;
namespace testing {
void files_changed(const Store& store);
void forget_answer(const Store& store);
}

class Store {
 public:
  // The store of the installation in the product home `home` (a Windows path).
  static Result<Store> open(const std::string& home);
  // The store of the installation that the registry names.
  static Result<Store> open_installed();

  const std::string& home() const;

  // ---- Repositories and views. ----
  Result<VobInfo> make_vob(const std::string& tag, const MakeVobOptions& options = {});
  Result<ViewInfo> make_view(const std::string& tag, const MakeViewOptions& options = {});
  Result<std::vector<VobInfo>> vobs();
  Result<std::vector<ViewInfo>> views();
  Result<VobInfo> find_vob(const std::string& tag);
  Result<ViewInfo> find_view(const std::string& tag);

  // Adds files (and the folders on their way) straight to a repository, without a view: one new
  // version per file and per changed folder; existing files get a new version when their
  // content differs. Dynamic views show them at once, snapshot views at their next update.
  Status add_files(const std::string& vob_tag, const std::vector<NewFile>& files,
                   const std::string& comment = {});

  // ---- Questions about a path. ----
  Result<PathInfo> describe(const std::string& path);
  // The same for a full path that the caller has just resolved on the host: `host` is where it
  // lies and `entry` its lstat, taken then (nullptr: the store looks itself).
  Result<PathInfo> describe(const std::string& path, const std::string& host, const struct stat* entry,
                            DescribeBasis* basis = nullptr);
  // The same answer, shared with the one the store keeps instead of copied.
  Result<std::shared_ptr<const PathInfo>> describe_shared(const std::string& path, const std::string& host,
                                                          const struct stat* entry, DescribeBasis* basis = nullptr);
  // Whether nothing an answer was read from has changed since, after what other processes
  // committed meanwhile was read. False whenever that cannot be told.
  bool unchanged_since(const DescribeBasis& basis);
  Result<History> history(const std::string& path);
  Result<std::string> read_version(const std::string& path, const VersionId& version);
  Result<std::vector<CheckoutInfo>> checkouts(const std::string& path);  // in every view
  // The same for an element that describe() has just answered for, without locating it again.
  Result<std::vector<CheckoutInfo>> checkouts(const PathInfo& described);
  // Whether a view other than the described one has that element checked out.
  Result<bool> checked_out_elsewhere(const PathInfo& described);
  // A number that changes whenever anything in the store changes (from any process), so that an
  // answer can be kept while it stays the same; kUnknownGeneration while a change is being made.
  static constexpr uint64_t kUnknownGeneration = ~uint64_t(0);
  uint64_t generation();

  // ---- Element operations on a path in a view. ----
  Status checkout(const std::string& path, const CheckoutOptions& options = {});
  Status checkin(const std::string& path, const CheckinOptions& options = {});
  Status uncheckout(const std::string& path, const UncheckoutOptions& options = {});
  // Makes an element of the path, checked out in the view (the parent directory must be checked
  // out in the view). A view-private file or folder already at the path becomes its content.
  Status make_element(const std::string& path, ElementKind kind, const std::string& comment = {});
  // Removes the name from its (checked-out) parent directory.
  Status remove_name(const std::string& path, const std::string& comment = {});
  // Moves or renames an element; both parent directories must be checked out.
  Status move(const std::string& from, const std::string& to, const std::string& comment = {});
  // Loads the versions the view selects below `path` (the view root: all) into a snapshot view;
  // hijacked copies are kept. In a dynamic view it puts back what is missing from its folder.
  Result<UpdateReport> update(const std::string& path);
  // Hides an element's name from its view, for every process, until unwhite_out: it leaves the
  // view's folder (a copy changed by hand stays, as a view-private file), and no rewrite, repair
  // or update writes it back. An element that is or holds a check-out of the view cannot be
  // hidden; hiding a hidden name again does nothing more.
  Status white_out(const std::string& path);
  // Brings a hidden name back at the version the view selects now; NotFound when it is not hidden.
  Status unwhite_out(const std::string& path);

  // ---- Attributes. ----
  Status make_attribute_type(const std::string& path_in_vob, const std::string& name,
                             const std::string& comment = {});
  Result<std::vector<AttributeTypeInfo>> attribute_types(const std::string& path_in_vob);
  // On the element, or with `on_version` on the version the view selects.
  Status set_attribute(const std::string& path, const std::string& name, const std::string& value,
                       bool replace = false, bool on_version = false);
  Result<std::string> attribute(const std::string& path, const std::string& name, bool on_version = false);
  Result<std::vector<AttributeInfo>> attributes(const std::string& path, bool on_version = false);

  // ---- The WKF model. Names are plain names; each lookup takes a name or a uuid. ----
  Result<ProjectInfo> make_project(const std::string& name, bool ravelle = false,
                                   const std::vector<std::string>& record_types = {});
  Result<StreamInfo> make_stream(const std::string& name, const std::string& project);
  // Attaches the view to the stream (the view's current activity is then none).
  Status attach_view(const std::string& view_tag, const std::string& stream);
  // The title must not be empty.
  Result<ActivityInfo> make_activity(const std::string& stream, const std::string& title,
                                     const MakeActivityOptions& options = {});
  Result<RecordInfo> make_record(const std::string& project, const std::string& type, const std::string& headline,
                                 bool closed = false);
  // The view's current activity; an empty activity clears it. The activity must be of the view's stream.
  Status set_view_activity(const std::string& view_uuid, const std::string& activity);
  Result<WkfInfo> wkf();

  // ---- Mastership. ----
  Status set_master(const std::string& path, const std::string& branch, const std::string& replica);

  struct Impl;

 private:
  friend void testing::files_changed(const Store& store);
  friend void testing::forget_answer(const Store& store);
  explicit Store(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<Impl> impl_;
};

// The user that the store records: USERNAME, else USER, else "unknown".
std::string current_user();

namespace testing {
// Called at the store's fault points: "checkin.contents_written"; "journal.growing" (half the
// zeros of a journal's new free end written), "journal.half_written" (half a commit's frame
// written), "journal.appended" (the frame written and flushed); "compaction.snapshot_written" (a new snapshot beside the old one) and
// "compaction.committed" (renamed over it, the journal not yet replaced); "checkin.committed";
// and "refresh.view_written" after each view's folder was rewritten. Tests install a hook that
// stops the process there.
using FaultHook = void (*)(const char* point);
void set_fault_hook(FaultHook hook);
// The journal size past which a commit folds it into a new snapshot (0: at every commit); gives
// the one before.
uint64_t set_journal_limit(uint64_t bytes);
// Tells every process that the store's files were changed behind its back (as tests damage
// them), so that they are read again.
void files_changed(const Store& store);
// Drops the answer describe() keeps, and the room it keeps with it: the next is made from nothing.
void forget_answer(const Store& store);
}  // namespace testing

}  // namespace vdstore
