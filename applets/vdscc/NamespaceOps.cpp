// SccRemove, SccRename and SccGet of the general server. Removing and renaming change directory
// versions, so the parent directories are checked out reserved around the change and checked in
// after it.
#include <cstdio>
#include <cstring>
#include <vector>

#include "VDSccSrvr.h"
#include "ks/fileutl.h"

namespace {

// Words of the directory check-outs around a change.
const unsigned kDirectoryReserved = 0x2;
const unsigned kDirectoryPlain = 0;

// A directory that an operation holds checked out, whether the operation checked it out itself,
// and whether a change was made in it.
struct CHeldDirectory {
  CVDFnode node;
  bool madeHere;
  bool changed;
};

// Checks the directory out reserved unless it is checked out in this view already. False when it
// is not reserved afterwards; a check-out made here that did not come out reserved is then
// undone at once.
bool HoldDirectory(CVDFnode& dir, bool& madeHere) {
  madeHere = false;
  if (dir.IsCheckedOut()) return true;
  dir.Checkout(nullptr, kDirectoryReserved);
  if (!dir.IsCheckedOut()) return false;
  madeHere = true;
  if (dir.IsReserved()) return true;
  dir.Uncheckout(kDirectoryPlain);
  madeHere = false;
  return false;
}

// Undoes the check-outs that the operation made; directories the user had checked out before stay.
void ReleaseMadeHere(std::vector<CHeldDirectory>& held) {
  for (CHeldDirectory& d : held)
    if (d.madeHere) d.node.Uncheckout(kDirectoryPlain);
  held.clear();
}

CHeldDirectory* FindHeld(std::vector<CHeldDirectory>& held, const CVDFnode& dir) {
  for (CHeldDirectory& d : held)
    if (d.node == dir) return &d;
  return nullptr;
}

// A name beside the path that nothing uses yet, for a file moved out of the way.
CString AsideName(const char* path) {
  for (int n = 0; n < 1000; ++n) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, n ? ".vdscc-aside%d" : ".vdscc-aside", n);
    CString aside(path);
    aside += suffix;
    if (GetFileAttributesA(aside) == INVALID_FILE_ATTRIBUTES) return aside;
  }
  return CString();
}

}  // namespace

SCCRTN CVDSccSrvr::Remove(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LPCSTR comment, LONG, LPVOID) {
  CSccOpFrame frame(this);
  Trace("Entering Remove", 0);
  if (!fileNames) nFiles = 0;
  SCCRTN result = SCC_OK;
  if (!IsProjectOpen()) {
    result = SCC_E_PROJNOTOPEN;
  } else if (nFiles > 0) {
    if (!CheckActivityForFiles(hWnd, fileNames)) return SCC_E_NONSPECIFICERROR;

    // The parent directory of every element named, each once.
    std::vector<CHeldDirectory> held;
    for (LONG i = 0; i < nFiles && result == SCC_OK; ++i) {
      if (!fileNames[i] || IsProbe(fileNames[i])) continue;
      CVDFnode element(fileNames[i]);
      CVDFnode dir(element);
      if (!element.IsControlled() || !dir.ToParent() || FindHeld(held, dir)) continue;
      bool madeHere = false;
      if (!HoldDirectory(dir, madeHere)) {
        ReleaseMadeHere(held);
        result = SCC_E_CHECKINCONFLICT;
        break;
      }
      held.push_back({dir, madeHere, false});
    }

    if (result == SCC_OK) {
      for (LONG i = 0; i < nFiles; ++i) {
        if (!fileNames[i]) continue;
        CVDFnode node(fileNames[i]);
        if (IsProbe(fileNames[i])) {
          if (POSITION pos = m_SakFiles.Find(node)) m_SakFiles.RemoveAt(pos);
          continue;
        }
        CVDFnode dir(node);
        const bool hasParent = dir.ToParent() != 0;
        if (!node.RemoveName(comment)) {
          result = SCC_E_NONSPECIFICERROR;
          continue;
        }
        if (CHeldDirectory* d = hasParent ? FindHeld(held, dir) : nullptr) d->changed = true;
      }
      // A check-out made here that carries no change is undone; one the user had made before is
      // checked in only when every removal succeeded.
      for (CHeldDirectory& d : held) {
        if (d.madeHere ? d.changed : result == SCC_OK)
          d.node.Checkin(nullptr, kDirectoryPlain);
        else if (d.madeHere)
          d.node.Uncheckout(kDirectoryPlain);
      }
    }
  }
  FlushOutput();
  Trace("Leaving Remove", result);
  return result;
}

SCCRTN CVDSccSrvr::Rename(HWND hWnd, LPCSTR fileName, LPCSTR newName) {
  CSccOpFrame frame(this);
  Trace("Entering Rename", 0);
  SCCRTN result = SCC_OK;
  if (!IsProjectOpen()) {
    result = SCC_E_PROJNOTOPEN;
  } else if (!fileName || !newName) {
    result = SCC_E_NONSPECIFICERROR;
  } else {
    if (!CheckActivityForFiles(hWnd, &fileName)) return SCC_E_NONSPECIFICERROR;
    CVDFnode oldNode(fileName);
    CVDFnode sourceDir(oldNode);
    if (!sourceDir.ToParent()) sourceDir.Release();

    // The new name in its true form; a name without a directory lies in the current one.
    char dir[1024], leaf[1024];
    if (fileutl_strip_leaf(newName, sizeof dir, dir, sizeof leaf, leaf) != 0 || !leaf[0])
      return SCC_E_FILENOTCONTROLLED;
    if (!dir[0]) std::strcpy(dir, ".");
    fileutl_get_true_pn(dir);
    CString newPath(dir);
    if (newPath.IsEmpty() || newPath[newPath.GetLength() - 1] != '\\') newPath += "\\";
    newPath += leaf;
    CVDFnode newNode(newPath);
    CVDFnode targetDir(newNode);
    if (!targetDir.ToParent()) targetDir.Release();

    // Nothing at the new path is touched before every check has passed.
    if (!oldNode.IsControlled() || !sourceDir.Rep() || !targetDir.IsControlled()) return SCC_E_FILENOTCONTROLLED;
    if (newNode.IsControlled()) return SCC_E_FILEALREADYEXISTS;
    std::vector<CHeldDirectory> held;
    bool madeHere = false;
    if (!HoldDirectory(sourceDir, madeHere)) return SCC_E_CHECKINCONFLICT;
    held.push_back({sourceDir, madeHere, false});
    if (targetDir != sourceDir) {
      if (!HoldDirectory(targetDir, madeHere)) {
        ReleaseMadeHere(held);
        return SCC_E_CHECKINCONFLICT;
      }
      held.push_back({targetDir, madeHere, false});
    }

    // A view-private file at the new path makes way for the element, and comes back if the move
    // fails.
    const char* target = newNode.GetFullPath();
    CString aside;
    bool moved = true;
    if (target && GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES) {
      aside = AsideName(target);
      moved = !aside.IsEmpty() && MoveFileA(target, aside);
    }
    if (moved && oldNode.Move(newNode)) {
      newNode.Invalidate();
      if (!aside.IsEmpty()) DeleteFileA(aside);
      for (CHeldDirectory& d : held) d.node.Checkin(nullptr, kDirectoryPlain);
    } else {
      if (moved && !aside.IsEmpty()) MoveFileA(aside, target);
      ReleaseMadeHere(held);
      result = SCC_E_NONSPECIFICERROR;
    }
  }
  FlushOutput();
  Trace("Leaving Rename", result);
  return result;
}

SCCRTN CVDSccSrvr::Get(HWND, LONG nFiles, LPCSTR* fileNames, LONG, LPVOID) {
  CSccOpFrame frame(this);
  Trace("Entering Get", 0);
  if (!fileNames) nFiles = 0;
  SCCRTN result = SCC_OK;
  if (!IsProjectOpen()) {
    result = SCC_E_PROJNOTOPEN;
  } else if (m_Snapshot == 1) {
    for (LONG i = 0; i < nFiles; ++i) {
      if (!fileNames[i]) continue;
      CVDFnode node(fileNames[i]);
      const char* full = node.GetFullPath();
      const CString path(full ? full : fileNames[i]);
      Trace2("    Updating File: " + path, 0);
      if (!node.Update()) {
        result = SCC_E_NONSPECIFICERROR;
        Trace("Update Failed for File: " + path, SCC_E_NONSPECIFICERROR);
      }
    }
  }
  FlushOutput();
  Trace("Leaving Get", result);
  return result;
}
