// What the product's libraries report for each repository state of a path: the extended-status
// kind of view_get_xstat (K), the directory-entry kind and flags of view_readdir_ext (E, F), the
// listing's entry kind and flags and printed line of cmd_ls_get_list / cmd_ls_get_ent_print_info
// (D, G), and the object kind of cmd_resolve_catobj. Every library takes its numbers from here.
#pragma once

#include <cstdint>

#include "vdstore/store.h"

namespace ulmora {

// ---- Status kinds: view_get_xstat's kind (K) and view_readdir_ext's entry kind (E). ----
// One numbering; a number means the same thing wherever it appears.
namespace kind {
inline constexpr int kNothing = 0;            // K: nothing at the path (a missing name in a view)
inline constexpr int kVersion = 1;            // E: a version the view selects (checked in here)
inline constexpr int kCheckedOut = 2;         // E: the version checked out in this view
inline constexpr int kDynamicElement = 3;     // K: an element seen through a dynamic view
inline constexpr int kDynamicPrivate = 6;     // K, E: view-private object of a dynamic view
inline constexpr int kSnapshotPrivate = 9;    // K, E: view-private object of a snapshot view (also
                                              //   a hijacked copy: the view's own changed copy)
inline constexpr int kSnapshotElement = 19;   // K: an element loaded into a snapshot view
inline constexpr int kOutsideVob = 22;        // K, E: in a view, but in no repository of it
inline constexpr int kViewRoot = 23;          // K, E: a view's own folder
inline constexpr int kWhiteOut = 26;          // E: the name is hidden in this view (view_white_out)
}  // namespace kind

// ---- Directory-entry flags (F). ----
namespace entry_flag {
inline constexpr uint32_t kDirectory = 0x1;
// The view's own object eclipses the repository's: the next record is the repository's object
// of the same name.
inline constexpr uint32_t kEclipses = 0x2;
inline constexpr uint32_t kWhiteOut = 0x4;
inline constexpr uint32_t kOwnCopy = 0x8;  // a snapshot copy changed without a check-out
inline constexpr uint32_t kCheckedOut = 0x20;            // in this view
inline constexpr uint32_t kUnreserved = 0x40;            // this view's check-out is unreserved
inline constexpr uint32_t kCheckedOutElsewhere = 0x80;   // another view has it checked out
inline constexpr uint32_t kViewPrivate = 0x100;
}  // namespace entry_flag

// ---- Listing entry kinds (D) and flags (G). ----
namespace ls_kind {
inline constexpr int kVersion = 1;      // a checked-in version (also hijacked, or checked out elsewhere)
inline constexpr int kCheckedOut = 2;   // the version checked out in this view
inline constexpr int kViewPrivate = 3;  // a view-private object
inline constexpr int kViewFolder = 4;   // a view's root, or a folder of a view outside its repositories
}  // namespace ls_kind
namespace ls_flag {
inline constexpr uint32_t kCheckedOut = 0x1;
inline constexpr uint32_t kDirectory = 0x2;
inline constexpr uint32_t kHijacked = 0x4;
inline constexpr uint32_t kCheckedOutElsewhere = 0x8;
inline constexpr uint32_t kUnreserved = 0x10;
}  // namespace ls_flag

// ---- Object kinds of cmd_resolve_catobj. ----
namespace object {
inline constexpr int kFileVersion = 3;           // a file version seen through a dynamic view
inline constexpr int kDirectoryVersion = 6;      // a directory version (either kind of view)
inline constexpr int kViewObject = 7;            // a view's own folder
inline constexpr int kSnapshotFileVersion = 8;   // a file version loaded into a snapshot view
inline constexpr int kDynamicPrivate = 9;        // view-private object of a dynamic view
inline constexpr int kWorkspaceObject = 19;      // a snapshot copy changed without a check-out
inline constexpr int kSnapshotPrivate = 22;      // view-private object of a snapshot view
inline constexpr int kOutsideVob = 26;           // in a view, outside its repositories
}  // namespace object

// A call answers "fails" for a state where it has nothing to say.
inline constexpr int kFails = -1;

enum class PathState {
  DynamicViewRoot,
  SnapshotViewRoot,
  VobRoot,
  CheckedInFile,
  CheckedInDirectory,
  CheckedOutReserved,
  CheckedOutUnreserved,
  CheckedOutElsewhere,  // here it is the checked-in version; another view holds the check-out
  Hijacked,
  ViewPrivate,
  OutsideView,
  OutsideVob,
  Missing,
};

// How the listing prints a path; {p} the path as asked, {v} the version the view selects (or
// the predecessor of a check-out), {b} the view's branch, {r} the view's rule.
struct StateRow {
  PathState state;
  const char* meaning;
  int xstat_kind[2];   // K: [0] dynamic view, [1] snapshot view
  int entry_kind[2];   // E of the record that decides (kFails: no record, 0 bytes)
  uint32_t entry_flags;
  // A record before the deciding one (kEclipses set), or kind 0 when there is none.
  int leading_entry_kind;
  uint32_t leading_entry_flags;
  int ls_kind;         // D; kFails: the listing fails
  uint32_t ls_flags;   // G
  const char* ls_line;
  int object_kind[2];  // cmd_resolve_catobj; kFails: not a repository object
};

// Directories add entry_flag::kDirectory and ls_flag::kDirectory, and resolve as
// object::kDirectoryVersion; a state that exists in one kind of view only has kFails in the other.
inline constexpr StateRow kStateTable[] = {
    {PathState::DynamicViewRoot, "a dynamic view's root folder", {kind::kViewRoot, kFails},
     {kind::kViewRoot, kFails}, entry_flag::kDirectory, 0, 0, ls_kind::kViewFolder, ls_flag::kDirectory,
     "{p}", {object::kViewObject, kFails}},
    {PathState::SnapshotViewRoot, "a snapshot view's root folder", {kFails, kind::kViewRoot},
     {kFails, kind::kViewRoot}, entry_flag::kDirectory, 0, 0, ls_kind::kViewFolder, ls_flag::kDirectory,
     "{p}", {kFails, object::kViewObject}},
    {PathState::VobRoot, "a repository's root folder", {kind::kDynamicElement, kind::kSnapshotElement},
     {kind::kVersion, kind::kVersion}, entry_flag::kDirectory, 0, 0, ls_kind::kVersion, ls_flag::kDirectory,
     "{p}@@{v}  Rule: {r}", {object::kDirectoryVersion, object::kDirectoryVersion}},
    {PathState::CheckedInFile, "a checked-in file element", {kind::kDynamicElement, kind::kSnapshotElement},
     {kind::kVersion, kind::kVersion}, 0, 0, 0, ls_kind::kVersion, 0, "{p}@@{v}  Rule: {r}",
     {object::kFileVersion, object::kSnapshotFileVersion}},
    {PathState::CheckedInDirectory, "a checked-in directory element",
     {kind::kDynamicElement, kind::kSnapshotElement}, {kind::kVersion, kind::kVersion}, entry_flag::kDirectory, 0,
     0, ls_kind::kVersion, ls_flag::kDirectory, "{p}@@{v}  Rule: {r}",
     {object::kDirectoryVersion, object::kDirectoryVersion}},
    {PathState::CheckedOutReserved, "checked out in this view, reserved",
     {kind::kDynamicElement, kind::kSnapshotElement}, {kind::kCheckedOut, kind::kCheckedOut},
     entry_flag::kCheckedOut, 0, 0, ls_kind::kCheckedOut, ls_flag::kCheckedOut,
     "{p}@@{b}\\CHECKEDOUT from {v}  Rule: CHECKEDOUT", {object::kFileVersion, object::kSnapshotFileVersion}},
    {PathState::CheckedOutUnreserved, "checked out in this view, unreserved",
     {kind::kDynamicElement, kind::kSnapshotElement}, {kind::kCheckedOut, kind::kCheckedOut},
     entry_flag::kCheckedOut | entry_flag::kUnreserved, 0, 0, ls_kind::kCheckedOut,
     ls_flag::kCheckedOut | ls_flag::kUnreserved, "{p}@@{b}\\CHECKEDOUT from {v} (unreserved)  Rule: CHECKEDOUT",
     {object::kFileVersion, object::kSnapshotFileVersion}},
    {PathState::CheckedOutElsewhere, "checked in here, checked out in another view",
     {kind::kDynamicElement, kind::kSnapshotElement}, {kind::kVersion, kind::kVersion},
     entry_flag::kCheckedOutElsewhere, 0, 0, ls_kind::kVersion, ls_flag::kCheckedOutElsewhere,
     "{p}@@{v}  Rule: {r}", {object::kFileVersion, object::kSnapshotFileVersion}},
    {PathState::Hijacked, "a snapshot copy changed without a check-out", {kFails, kind::kSnapshotElement},
     {kFails, kind::kVersion}, 0, kind::kSnapshotPrivate, entry_flag::kEclipses | entry_flag::kOwnCopy,
     ls_kind::kVersion, ls_flag::kHijacked, "{p}@@{v} [hijacked]  Rule: {r}", {kFails, object::kWorkspaceObject}},
    {PathState::ViewPrivate, "a view-private file", {kind::kDynamicPrivate, kind::kSnapshotPrivate},
     {kind::kDynamicPrivate, kind::kSnapshotPrivate}, entry_flag::kViewPrivate, 0, 0, ls_kind::kViewPrivate, 0,
     "{p}", {object::kDynamicPrivate, object::kSnapshotPrivate}},
    {PathState::OutsideView, "a path outside any view", {kFails, kFails}, {kFails, kFails}, 0, 0, 0, kFails, 0,
     "", {kFails, kFails}},
    {PathState::OutsideVob, "a path in a view outside its repositories", {kind::kOutsideVob, kind::kOutsideVob},
     {kind::kOutsideVob, kind::kOutsideVob}, entry_flag::kViewPrivate, 0, 0, ls_kind::kViewFolder, 0, "{p}",
     {object::kOutsideVob, object::kOutsideVob}},
    {PathState::Missing, "a missing path in a view", {kind::kNothing, kind::kNothing}, {kFails, kFails}, 0, 0, 0,
     kFails, 0, "", {kFails, kFails}},
};

inline const StateRow& state_row(PathState state) {
  for (const auto& row : kStateTable)
    if (row.state == state) return row;
  return kStateTable[static_cast<int>(PathState::OutsideView)];
}

// The state of a path from what the store says of it; `elsewhere`: another view has the element
// checked out (Store::checkouts).
inline PathState classify(const vdstore::PathInfo& info, bool elsewhere) {
  if (!info.in_view) return PathState::OutsideView;
  if (info.view_root)
    return info.view.kind == vdstore::ViewKind::Dynamic ? PathState::DynamicViewRoot : PathState::SnapshotViewRoot;
  if (!info.in_vob) return info.exists ? PathState::OutsideVob : PathState::Missing;
  if (info.element) {
    // A snapshot element not loaded, or a hidden name, is not on disk: nothing there to show.
    if (!info.exists) return PathState::Missing;
    if (info.checked_out) return info.reserved ? PathState::CheckedOutReserved : PathState::CheckedOutUnreserved;
    if (info.hijacked) return PathState::Hijacked;
    if (info.vob_root) return PathState::VobRoot;
    if (elsewhere) return PathState::CheckedOutElsewhere;
    return info.kind == vdstore::ElementKind::Directory ? PathState::CheckedInDirectory : PathState::CheckedInFile;
  }
  return info.view_private ? PathState::ViewPrivate : PathState::Missing;
}

// Which column of a two-column entry applies.
inline int view_column(const vdstore::PathInfo& info) {
  return info.view.kind == vdstore::ViewKind::Snapshot ? 1 : 0;
}

// `on_disk_directory` decides for what is not an element (view-private folders).
inline bool is_directory(const vdstore::PathInfo& info, bool on_disk_directory) {
  if (info.view_root || info.vob_root) return true;
  if (info.element) return info.kind == vdstore::ElementKind::Directory;
  return on_disk_directory;
}

}  // namespace ulmora
