// Hiding a solution's files while the IDE fetches them, and bringing them back. A hidden file is
// either moved to its path with ".tmp" appended (status 1) or whited out in its dynamic view
// (status 0), and listed until it is back; nothing hidden is ever left unlisted.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "ProcessLock.h"
#include "VSNETVDSccSrvr.h"
#include "cmd/cmd.h"
#include "ks/fileutl.h"
#include "ks/strutl.h"
#include "view/view.h"
#include "win/machine.h"
#include "win/winfile.h"

namespace {

const size_t kPathBuffer = 1024;
const size_t kTruePathBuffer = 260;
const char kAside[] = ".tmp";

CString Line(const char* head, const std::string& tail) {
  CString line(head);
  line += tail.c_str();
  return line;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool SameContent(const std::string& a, const std::string& b) {
  std::string first, second;
  return win::read_file(a.c_str(), first) && win::read_file(b.c_str(), second) && first == second;
}

std::string FolderOf(const std::string& path) {
  const size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

class CViewHandle {
 public:
  CViewHandle() = default;
  ~CViewHandle() { view_free_handle(m_View); }
  CViewHandle(const CViewHandle&) = delete;
  CViewHandle& operator=(const CViewHandle&) = delete;
  view_handle_t** Out() { return &m_View; }
  view_handle_t* Get() const { return m_View; }

 private:
  view_handle_t* m_View = nullptr;
};

}  // namespace

bool CorrectPathCase(std::string& path) {
  // A path that the buffer cannot hold whole is refused, never cut into another name.
  if (path.empty() || path.size() >= kTruePathBuffer || path.find('\0') != std::string::npos) return false;
  std::string copy = path;
  if (std::islower(static_cast<unsigned char>(copy[0]))) copy[0] = static_cast<char>(std::toupper(copy[0]));
  char truePath[kTruePathBuffer];
  if (fileutl_get_true_pname(copy.c_str(), sizeof truePath, truePath) != 0) return false;
  path = truePath;
  return true;
}

bool CVSNETVDSccSrvr::IsSolution(CVDFnode& node) {
  const char* full = node.GetFullPath();
  const size_t length = full ? std::strlen(full) : 0;
  return length >= 4 && strcasecmp(full + length - 4, ".sln") == 0;
}

bool CVSNETVDSccSrvr::WhiteOut(const char* path, bool hide) {
  char name[kPathBuffer];
  char tag[kPathBuffer];
  if (strutl_cpy_buf(name, path, sizeof name) != 0 || cmd_utl_get_view_tag(name, 1, sizeof tag, tag) != 0) {
    Trace(Line("    Error getting view tag for: ", path ? path : ""), SCC_E_NONSPECIFICERROR);
    return false;
  }
  CViewHandle view;
  if (view_get_handle_by_tag(tag, 0, view.Out()) != 0) {
    Trace(Line("    Error getting view handle for: ", tag), SCC_E_NONSPECIFICERROR);
    return false;
  }
  char folder[kPathBuffer], leaf[kPathBuffer];
  if (fileutl_strip_leaf(name, sizeof folder, folder, sizeof leaf, leaf) != 0) return false;
  view_fhandle_t folderHandle;
  if (view_get_fhandle(folder, 0, &folderHandle) != 0) {
    Trace(Line("    Error getting directory file handle for: ", folder), SCC_E_NONSPECIFICERROR);
    return false;
  }
  if (hide && view_white_out(view.Get(), &folderHandle, leaf, 0) != 0) {
    Trace(Line("    Whiteout error for: ", leaf), SCC_E_NONSPECIFICERROR);
    return false;
  }
  if (!hide && view_unwhite_out(view.Get(), &folderHandle, leaf) != 0) {
    Trace(Line("    Unwhiteout error for: ", leaf), SCC_E_NONSPECIFICERROR);
    return false;
  }
  view_xstat_t status;
  tbs_fstat_t fileStatus;
  view_version_t version;
  view_fhandle_t last;
  if (view_get_xstat(folder, 0, &status, &fileStatus, &version, nullptr, &last) != 0) {
    Trace(Line("    Error retrieving xstat for: ", leaf), SCC_E_NONSPECIFICERROR);
    return false;
  }
  tbs_uuid_t id;
  std::memcpy(&id, &status.object, sizeof id);
  uint32_t dropped = 0;
  if (view_inval_name(tag, &last, &id, name, 0, &dropped) != 0) {
    Trace(Line("    Error invalidating zelk cache for: ", leaf), SCC_E_NONSPECIFICERROR);
    return false;
  }
  return true;
}

// The hiding and restoring steps hold the process lock: the product's libraries they call are
// not to be entered by two threads at once, and the registry list is read and written in step.
void CVSNETVDSccSrvr::UpdateParentFolder(CVDFnode& node) {
  CProcessLock lock;
  const std::string folder = static_cast<LPCSTR>(node.GetParentDir());
  if (folder.empty()) return;
  // The update would load the repository's copy where a listed file was moved aside, and that
  // copy would then stand in the way of the move back. Every listed name, whoever listed it,
  // stays as the update found it.
  std::vector<std::string> away;
  for (const CElemName& entry : CRegyStringList::ReadRegistry()) {
    const std::string name = entry.GetName();
    if (entry.GetStatus() == 1 && win::iequals(FolderOf(name), folder) && !Exists(name)) away.push_back(name);
  }
  CVDFnode parent(folder.c_str());
  parent.Update();
  for (const std::string& name : away) {
    // Only the copy the update just wrote goes; the user's file is still in ".tmp".
    if (!Exists(name) || !Exists(name + kAside)) continue;
    SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileA(name.c_str())) CVDFnode(name.c_str()).Invalidate();
  }
}

bool CVSNETVDSccSrvr::HideFile(CVDFnode& node) {
  CProcessLock lock;
  const char* full = node.GetFullPath();
  if (!full) return false;
  const std::string path = full;
  // What cannot be listed whole is never hidden: nothing could bring it back.
  if (!CRegyStringList::NameFits(path)) {
    Trace(Line("    The path is too long to be listed; not hidden: ", path), SCC_E_NONSPECIFICERROR);
    return false;
  }
  if (!node.IsInView() || node.IsDirectory()) {
    Trace(Line("    Not a file in a view; not hidden: ", path), SCC_E_NONSPECIFICERROR);
    return false;
  }
  if (m_Snapshot) UpdateParentFolder(node);
  node.Invalidate();
  const std::string aside = path + kAside;
  int status;
  if (node.IsCheckedOut() || m_Snapshot) {
    Trace2(Line("    Renaming the file: ", path), 0);
    if (!MoveFileA(path.c_str(), aside.c_str())) {
      Trace(Line("    Error moving file: ", path), SCC_E_NONSPECIFICERROR);
      return false;
    }
    status = 1;
  } else {
    Trace2(Line("    Executing whiteout on: ", path), 0);
    // A white-out whose later steps failed has still hidden the name: it is listed all the same.
    if (!WhiteOut(path.c_str(), true) && Exists(path)) return false;
    status = 0;
  }
  node.Invalidate();
  if (m_CheckedOutList.AddTail(path, status)) return true;
  // Unlisted, it would stay hidden for good: it comes back at once.
  Trace(Line("    Error listing the hidden file; bringing it back: ", path), SCC_E_NONSPECIFICERROR);
  if (status == 1)
    MoveFileA(aside.c_str(), path.c_str());
  else
    WhiteOut(path.c_str(), false);
  node.Invalidate();
  return false;
}

bool CVSNETVDSccSrvr::RestoreFile(CVDFnode& node, bool copy) {
  CProcessLock lock;
  const char* full = node.GetFullPath();
  if (!full) return false;
  POSITION position = m_CheckedOutList.Find(full);
  if (!position) return false;
  const CElemName entry = m_CheckedOutList.GetAt(position);
  const std::string path = entry.GetName();
  node.SetPath(path.c_str());
  auto done = [&] {
    m_CheckedOutList.RemoveAt(position);
    node.Invalidate();
    return true;
  };

  if (entry.GetStatus() == 0) {
    Trace2(Line("    Executing unwhiteout on: ", path), 0);
    // A name that is visible again has nothing left to undo.
    if (WhiteOut(path.c_str(), false) || Exists(path)) return done();
    return false;
  }

  if (entry.GetStatus() != 1) {
    Trace(Line("    Unknown way of hiding, left as it is: ", path), SCC_E_NONSPECIFICERROR);
    return false;
  }
  const std::string aside = path + kAside;
  if (copy) {
    Trace2(Line("    Making a copy of file: ", path), 0);
    if (CopyFileA(aside.c_str(), path.c_str(), FALSE)) return true;
    Trace(Line("    Error copying file: ", path), SCC_E_NONSPECIFICERROR);
    return false;
  }
  Trace2(Line("    Renaming the file back to: ", path), 0);
  if (MoveFileA(aside.c_str(), path.c_str())) return done();
  // The move failed: what lies at the two places decides.
  const bool hasAside = Exists(aside), hasFile = Exists(path);
  if (hasFile && !hasAside) return done();  // already back
  if (hasFile && hasAside) {
    // A copy made back earlier: the same file twice is one too many; two different ones are both
    // the user's, and neither is thrown away.
    if (SameContent(path, aside) && DeleteFileA(aside.c_str())) return done();
    const std::string text = "Vandrel did not bring back " + path + ": it differs from the hidden copy " + aside +
                             ". Both are kept; compare them and delete the one not wanted.";
    SendTextOut(text.c_str(), SCC_MSG_WARNING);
  }
  Trace(Line("    Error moving file: ", path), SCC_E_NONSPECIFICERROR);
  return false;
}

void CVSNETVDSccSrvr::RestoreAll() {
  // Each entry is tried once; one that cannot come back stays listed and stops no other.
  std::vector<std::string> names;
  for (POSITION position = m_CheckedOutList.GetHeadPosition(); position;)
    names.push_back(m_CheckedOutList.GetNext(position).GetName());
  for (const std::string& name : names) {
    CVDFnode node(name.c_str());
    RestoreFile(node, false);
  }
}
