#include "FileNode.h"
#include "ProcessLock.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

#include "IdleTimer.h"
#include "cmd/cmd.h"
#include "ks/clp.h"
#include "ks/fileutl.h"
#include "ks/stg.h"
#include "nt/nt.h"
#include "ulmora/states.h"
#include "view/view.h"
#include "vob/vob.h"
#include "win/machine.h"
#include "win/winfile.h"

namespace {

const size_t kPathSize = 1024;      // normalised paths and object names
const size_t kWideSize = 1028;      // the long-path route, prefix included
const size_t kSnapshotSize = 260;   // texts of the snapshot-view library
const size_t kEntryBufferSize = 632;
const DWORD kDirectoryBit = 0x10;
const char kUsageArea[] = "VC++ integration";

namespace kind = ulmora::kind;
namespace entry_flag = ulmora::entry_flag;
// An entry kind that is an element in any case (this repository never reports it).
const uint32_t kAlwaysElementEntry = 7;
// A record whose flags have any of these is not the repository's object behind an eclipsing one.
const uint32_t kNotRepositoryObject =
    entry_flag::kEclipses | entry_flag::kWhiteOut | entry_flag::kOwnCopy | entry_flag::kViewPrivate | 0x100000;

CVDFnodeRep* g_FnodeHead = nullptr;
int g_FnodeBodies = 0;

// Bodies by their case-folded full path; never destroyed, so handles in static objects stay safe.
std::unordered_map<std::string, CVDFnodeRep*>& FnodeIndex() {
  static auto* index = new std::unordered_map<std::string, CVDFnodeRep*>();
  return *index;
}

struct ViewHandleFree {
  void operator()(view_handle_t* view) const { view_free_handle(view); }
};
struct WsHandleFree {
  void operator()(ws_handle_t* ws) const { ws_free_handle(ws); }
};

class CCheckoutCursor {
 public:
  CCheckoutCursor() = default;
  ~CCheckoutCursor() {
    if (m_Cursor) vob_ob_cursor_close(&m_Cursor);
  }
  CCheckoutCursor(const CCheckoutCursor&) = delete;
  CCheckoutCursor& operator=(const CCheckoutCursor&) = delete;
  uint32_t m_Cursor = 0;
};

class CFindHandle {
 public:
  explicit CFindHandle(HANDLE h) : m_Handle(h) {}
  ~CFindHandle() {
    if (m_Handle != INVALID_HANDLE_VALUE) FindClose(m_Handle);
  }
  CFindHandle(const CFindHandle&) = delete;
  CFindHandle& operator=(const CFindHandle&) = delete;

 private:
  HANDLE m_Handle;
};

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// A library text of a fixed buffer, or false when it holds no terminator.
bool BufferText(const char* buffer, size_t size, CString* out) {
  const size_t length = strnlen(buffer, size);
  if (length == size) return false;
  *out = CString(buffer, static_cast<int>(length));
  return true;
}

std::string StripLongPrefix(const std::string& path) {
  if (path.rfind("\\\\?\\UNC", 0) == 0) return "\\" + path.substr(7);
  if (path.rfind("\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

std::string NarrowText(const WCHAR* wide) {
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<size_t>(bytes), '\0');
  if (WideCharToMultiByte(CP_ACP, 0, wide, -1, out.data(), bytes, nullptr, nullptr) <= 0) return {};
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Paths over the narrow limit go through the "\\?\" form of the wide function. A result that
// does not fit the key buffer is kept whole (such a body is refused as not in a view), never cut.
std::string LongFullPath(const char* path) {
  std::string prefixed;
  if (!fileutl_is_abspn(path))
    prefixed = path;
  else if (path[0] == '\\' && path[1] == '\\')
    prefixed = std::string("\\\\?\\UNC") + (path + 1);
  else if (fileutl_is_drive_style(path))
    prefixed = std::string("\\\\?\\") + path;
  else
    prefixed = path;

  const int chars = MultiByteToWideChar(CP_ACP, 0, prefixed.c_str(), -1, nullptr, 0);
  if (chars <= 0) return path;
  std::unique_ptr<WCHAR[]> wide(new (std::nothrow) WCHAR[static_cast<size_t>(chars)]);
  if (!wide || MultiByteToWideChar(CP_ACP, 0, prefixed.c_str(), -1, wide.get(), chars) <= 0) return path;

  WCHAR full[kWideSize] = {};
  std::string narrow;
  if (_wfullpath(full, wide.get(), kWideSize)) {
    narrow = NarrowText(full);
  } else {
    WCHAR* unbounded = _wfullpath(nullptr, wide.get(), 0);
    if (unbounded) {
      narrow = NarrowText(unbounded);
      std::free(unbounded);
    }
  }
  return StripLongPrefix(narrow);
}

CString NormalisePath(const char* path) {
  if (!path) path = "";
  char buffer[kPathSize] = {};
  _fullpath(buffer, path, kPathSize);
  if (buffer[0] == '\0' && std::strlen(path) > 256) return CString(LongFullPath(path));
  return CString(buffer);
}

uint32_t ReadU32(const unsigned char* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

// ---- CVDFnodeRep ----

CVDFnodeRep::CVDFnodeRep(const CString& fullPath)
    : m_Next(nullptr),
      m_RefCount(0),
      m_FullPath(fullPath),
      m_InView(false),
      m_InSnapshotView(false),
      m_VobRoot(false),
      m_StatusKnown(false),
      m_Controlled(false),
      m_CheckedOut(false),
      m_Hijacked(false),
      m_StatusUuid(TBS_UUID_NULL),
      m_ListingKnown(false),
      m_Reserved(false),
      m_Location(0),
      m_Prev(nullptr) {}

// The IDE servers also call in outside the operation frame, so every method holds the lock.
CVDFnodeRep* CVDFnodeRep::FindOrCreate(const char* path) {
  CProcessLock lock;
  try {
    const CString full = NormalisePath(path);
    std::string key = win::fold_case(full.str());
    auto& index = FnodeIndex();
    auto found = index.find(key);
    if (found != index.end()) return found->second;

    CVDFnodeRep* rep = new (std::nothrow) CVDFnodeRep(full);
    if (!rep) return nullptr;
    try {
      index.emplace(key, rep);
    } catch (...) {
      delete rep;
      return nullptr;
    }
    rep->m_IndexKey = std::move(key);
    rep->m_Next = g_FnodeHead;
    if (g_FnodeHead) g_FnodeHead->m_Prev = rep;
    g_FnodeHead = rep;
    ++g_FnodeBodies;
    try {
      rep->DetectView();
    } catch (...) {
      rep->m_InView = rep->m_InSnapshotView = rep->m_VobRoot = false;
      rep->m_Location = 0;
    }
    return rep;
  } catch (...) {
    return nullptr;
  }
}

bool CVDFnodeRep::FitsPathBuffer() const {
  return !m_FullPath.IsEmpty() && static_cast<size_t>(m_FullPath.GetLength()) < kPathSize;
}

bool CVDFnode::FitsPathBuffer() const { return m_Rep && m_Rep->FitsPathBuffer(); }

void CVDFnodeRep::DetectView() {
  m_InView = false;
  m_InSnapshotView = false;
  m_VobRoot = false;
  m_Location = 0;
  if (!FitsPathBuffer()) return;
  const char* path = m_FullPath;

  if (fileutl_is_zelk_pn(path)) {
    char object[kPathSize] = {};
    if (fileutl_absobjpn(path, object, sizeof object) != 0) return;
    const size_t length = strnlen(object, sizeof object);
    if (length == sizeof object) return;
    const char* tail;
    if (StartsWith(object, "\\Device\\zelk\\"))
      tail = object + 12;
    else if (StartsWith(object, "\\Device\\Mup\\"))
      tail = length > 13 ? object + 13 : "";
    else
      return;
    const size_t tailLength = std::strlen(tail);
    if (tailLength <= 1) return;
    m_InView = true;
    m_Location = 7;
    int separators = static_cast<int>(std::count(tail, tail + tailLength, '\\'));
    if (tail[tailLength - 1] == '\\') --separators;
    if (separators == 1) m_Location = 1;
    if (separators == 2) m_VobRoot = true;
    return;
  }

  int inWorkspace = 0;
  char root[kSnapshotSize] = {};
  if (ws_is_in_ws(path, 1, &inWorkspace, 0, kSnapshotSize, root) != 0 || !inWorkspace) return;
  char text[kSnapshotSize] = {};
  const int rc = ws_get_view(path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             kSnapshotSize, text);
  CString viewPath;
  if (rc == ERROR_INSUFFICIENT_BUFFER || (rc == 0 && !BufferText(text, sizeof text, &viewPath))) return;
  m_InView = true;
  m_InSnapshotView = true;
  if (rc != 0) return;
  m_ViewPath = viewPath;
  m_Location = 7;
  CString trimmed = viewPath;
  if (!trimmed.IsEmpty() && trimmed[trimmed.GetLength() - 1] == '\\') trimmed = trimmed.Left(trimmed.GetLength() - 1);
  m_VobRoot = trimmed.Find('\\') < 0;
}

void CVDFnodeRep::SetFullPath(const CString& path) {
  std::string newKey = win::fold_case(path.str());
  m_FullPath = path;
  if (m_IndexKey == newKey) return;
  auto& index = FnodeIndex();
  auto found = index.find(m_IndexKey);
  if (found != index.end() && found->second == this) index.erase(found);
  m_IndexKey = std::move(newKey);
  try {
    index.emplace(m_IndexKey, this);
  } catch (...) {
    // Only the lookup misses it; the next lookup of the path makes a new body.
  }
}

void CVDFnodeRep::AddRef() { ++m_RefCount; }

void CVDFnodeRep::DropRef() {
  if (--m_RefCount > 0) return;
  auto& index = FnodeIndex();
  auto found = index.find(m_IndexKey);
  if (found != index.end() && found->second == this) index.erase(found);
  if (m_Prev)
    m_Prev->m_Next = m_Next;
  else
    g_FnodeHead = m_Next;
  if (m_Next) m_Next->m_Prev = m_Prev;
  --g_FnodeBodies;
  delete this;
}

void CVDFnodeRep::ComputeStatus() {
  CProcessLock lock;
  // One status is one look at the disk: the libraries ask for the file and its folder again.
  win::CallScope look;
  m_Controlled = false;
  m_Hijacked = false;
  m_StatusKnown = true;
  if (!m_InView || m_Location == 1) {
    m_CheckedOut = false;
    return;
  }

  view_xstat_t xstat{};
  tbs_fstat_t fstat{};
  view_version_t version{};
  tbs_uuid_t uuid = TBS_UUID_NULL;
  int rc = view_get_xstat(m_FullPath, 1, &xstat, &fstat, &version, &uuid, nullptr);
  clp_collectdatas(kUsageArea, "view_get_xstat()");
  if (rc != 0 || xstat.kind == kind::kNothing) {
    char truePath[kPathSize] = {};
    std::memcpy(truePath, m_FullPath.str().c_str(), static_cast<size_t>(m_FullPath.GetLength()));
    if (fileutl_get_true_pn(truePath) != 0) return;
    CString corrected;
    if (!BufferText(truePath, sizeof truePath, &corrected)) return;
    xstat = view_xstat_t{};
    uuid = TBS_UUID_NULL;
    if (view_get_xstat(corrected, 1, &xstat, &fstat, &version, &uuid, nullptr) != 0) return;
    SetFullPath(corrected);
  }
  m_StatusUuid = uuid;

  int statusKind = xstat.kind;
  switch (statusKind) {
    case kind::kNothing: case kind::kDynamicPrivate: case kind::kSnapshotPrivate: case kind::kOutsideVob:
    case kind::kViewRoot: case kind::kWhiteOut:
      m_Controlled = false;
      m_CheckedOut = false;
      break;
    case kind::kDynamicElement: case kind::kSnapshotElement:
      if (!CheckDirectoryEntry(&statusKind)) return;
      break;
    default:
      m_Controlled = true;
      m_CheckedOut = false;
      if (m_InSnapshotView && IsHijackedCopy()) m_Hijacked = true;
      break;
  }
  if (statusKind == kind::kCheckedOut || statusKind == kind::kDynamicElement) ReadLsInfo(&fstat);
}

bool VDFnodeDecidingEntry(const unsigned char* records, size_t bytes, uint32_t* kind, uint32_t* flags) {
  if (!records || bytes < VIEW_DIRENT_NAME_OFFSET) return false;
  uint32_t k = ReadU32(records + offsetof(view_dirent_t, kind));
  uint32_t f = ReadU32(records + offsetof(view_dirent_t, flags));
  if (f & entry_flag::kEclipses) {
    uint16_t nameLength;
    std::memcpy(&nameLength, records + offsetof(view_dirent_t, name_length), sizeof nameLength);
    const size_t second = VIEW_DIRENT_SIZE(nameLength);
    if (second + offsetof(view_dirent_t, flags) + sizeof(uint32_t) <= bytes) {
      const uint32_t f2 = ReadU32(records + second + offsetof(view_dirent_t, flags));
      if (!(f2 & kNotRepositoryObject)) {
        k = ReadU32(records + second + offsetof(view_dirent_t, kind));
        f = f2;
      }
    }
  }
  *kind = k;
  *flags = f;
  return true;
}

bool CVDFnodeRep::CheckDirectoryEntry(int* entryKind) {
  char directory[kPathSize] = {};
  char name[kPathSize] = {};
  if (m_VobRoot) {
    std::memcpy(directory, m_FullPath.str().c_str(), static_cast<size_t>(m_FullPath.GetLength()));
    std::strcpy(name, ".");
  } else {
    if (fileutl_strip_leaf(m_FullPath, sizeof directory, directory, sizeof name, name) != 0) return false;
    if (directory[0] == '\0') std::strcpy(directory, ".");
  }

  char text1[kPathSize], text2[kPathSize], text3[kPathSize];
  tbs_uuid_t viewUuid = TBS_UUID_NULL;
  if (cmd_utl_get_view_info(directory, 0, sizeof text1, text1, sizeof text2, text2, sizeof text3, text3, nullptr,
                            nullptr, &viewUuid) != 0)
    return false;
  view_handle_t* rawView = nullptr;
  if (view_get_handle_by_uuid(&viewUuid, text2, text3, 1, &rawView) != 0) return false;
  std::unique_ptr<view_handle_t, ViewHandleFree> view(rawView);

  view_fhandle_t directoryHandle{};
  if (view_get_fhandle(directory, 1, &directoryHandle) != 0) return false;
  alignas(8) unsigned char records[kEntryBufferSize];
  uint64_t cookie = 0;
  size_t bytes = 0;
  int other = 0;
  if (view_readdir_ext(view.get(), &directoryHandle, 0, name, VIEW_READDIR_NAME, sizeof records, &cookie, &bytes,
                       &other, records) != 0)
    return false;
  bytes = std::min(bytes, sizeof records);
  if (bytes == 0) {
    m_Controlled = false;
    m_CheckedOut = false;
    *entryKind = kind::kNothing;
    return true;
  }
  uint32_t e = 0, f = 0;
  if (!VDFnodeDecidingEntry(records, bytes, &e, &f)) return false;

  if (e == kind::kCheckedOut) {
    m_Controlled = true;
    m_CheckedOut = (f & entry_flag::kCheckedOut) != 0;
  } else if (e == kAlwaysElementEntry) {
    m_Controlled = true;
    m_CheckedOut = false;
  } else if (f & entry_flag::kCheckedOut) {
    m_Controlled = true;
    m_CheckedOut = true;
  } else if (m_InSnapshotView && IsHijackedCopy()) {
    m_Controlled = true;
    m_Hijacked = true;
    m_CheckedOut = false;
  } else if (e == kind::kDynamicPrivate || e == kind::kSnapshotPrivate || e == kind::kSnapshotElement ||
             e == kind::kOutsideVob || e == kind::kWhiteOut) {
    m_Controlled = false;
    m_CheckedOut = false;
  } else {
    m_Controlled = true;
    m_CheckedOut = false;
  }
  *entryKind = static_cast<int>(e);
  return true;
}

bool CVDFnodeRep::IsHijackedCopy() {
  char text[kSnapshotSize] = {};
  if (ws_get_view(m_FullPath, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  kSnapshotSize, text) == 0) {
    CString viewPath;
    if (BufferText(text, sizeof text, &viewPath)) m_ViewPath = viewPath;
  }
  tbs_fstat_t fstat{};
  uint32_t type = 0;
  if (tbs_get_fstat_db(m_FullPath, 0, &fstat, &type) != 0) return false;
  ws_handle_t* rawWorkspace = nullptr;
  if (ws_get_handle(m_FullPath, 0, &rawWorkspace) != 0) return false;
  std::unique_ptr<ws_handle_t, WsHandleFree> workspace(rawWorkspace);
  int modified = 0;
  return ws_is_modified_wso(workspace.get(), 1, m_ViewPath, &fstat, 0, &modified) == 0 && modified != 0;
}

void CVDFnodeRep::ReadLsInfo(const tbs_fstat_t* justRead) {
  CProcessLock lock;
  win::CallScope look;
  if (m_ListingKnown || m_FullPath.IsEmpty()) return;
  if (!m_StatusKnown) {
    ComputeStatus();
    if (m_ListingKnown) return;
  }
  if (m_Location == 0) return;

  CScratchArea area;
  if (!area.Get()) return;
  m_ListingKnown = true;

  cmd_ls_request_t request{1, area.Get(), m_FullPath, 1, 0, 1, {}};
  char listed[CMD_PNAME_SIZE] = {};
  vob_handle_t vob = 0;
  cmd_ls_entry_t* entry = nullptr;
  int count = 0;
  if (cmd_ls_get_list(&request, m_FullPath, listed, &vob, &entry, &count) != 0) return;
  clp_collectdatas(kUsageArea, "cmd_ls_get_list - vandtool ls");

  vob_oid_t element = 0;
  const char* line = nullptr;
  int d = 0;
  uint32_t g = 0;
  if (!entry || cmd_ls_get_ent_print_info(entry, &element, &line, &d, &g) != 0) return;
  m_ListingText = line ? line : "";

  if (d == ulmora::ls_kind::kVersion || d == ulmora::ls_kind::kCheckedOut) {
    if (g & ulmora::ls_flag::kCheckedOut) {
      m_CheckedOut = true;
      m_Reserved = !(g & ulmora::ls_flag::kUnreserved);
    } else {
      m_CheckedOut = false;
      m_Reserved = false;
    }
  }
  if (!m_CheckedOut) return;
  // The attributes the status has just read, when it read them, are the file's.
  const DWORD attributes =
      justRead && justRead->type != 0 ? justRead->attributes : GetFileAttributesA(m_FullPath);
  if (attributes & kDirectoryBit) ReadReservedFromCheckouts(vob, element);
}

// A directory's reservation is read from its check-out records: the one of this view, mastered
// here when the repository is replicated.
void CVDFnodeRep::ReadReservedFromCheckouts(uint32_t vob, uint32_t element) {
  vob_oid_t localReplica = 0;
  if (vob_ob_get_wk_obj(vob, VOB_WK_LOCAL_REPLICA, &localReplica) != 0) return;
  CCheckoutCursor cursor;
  do {
    vob_ckout_rec_t records[32];
    int count = 0;
    if (vob_elem_next_ckouts(vob, element, &cursor.m_Cursor, 32, records, &count) != 0) return;
    count = std::clamp(count, 0, 32);
    for (int i = 0; i < count; ++i) {
      if (!tbs_uuid_eq(&records[i].view, &m_StatusUuid)) continue;
      int replicated = 0;
      if (vob_ob_is_replicated(vob, &replicated) != 0) return;
      if (replicated) {
        vob_oid_t type = 0, master = 0;
        if (vob_obj_get_type(vob, records[i].object, &type) != 0) return;
        if (vob_obj_get_master(vob, type, 0, &master) != 0) return;
        if (master != localReplica) continue;
      }
      m_Reserved = records[i].reserved != 0;
      return;
    }
  } while (cursor.m_Cursor != 0);
}

// ---- CVDFnode ----

CVDFnode::CVDFnode() : m_Rep(nullptr) {}

CVDFnode::CVDFnode(const CVDFnode& other) : m_Rep(nullptr) {
  CProcessLock lock;
  m_Rep = other.m_Rep;
  if (m_Rep) m_Rep->AddRef();
}

CVDFnode::CVDFnode(const char* path) : m_Rep(nullptr) {
  CProcessLock lock;
  m_Rep = CVDFnodeRep::FindOrCreate(path);
  if (m_Rep) m_Rep->AddRef();
}

CVDFnode::~CVDFnode() {
  CProcessLock lock;
  Unbind();
}

void CVDFnode::Unbind() {
  CVDFnodeRep* rep = m_Rep;
  m_Rep = nullptr;
  if (rep) rep->DropRef();
}

CVDFnode& CVDFnode::operator=(const CVDFnode& other) {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  if (m_Rep == other.m_Rep) return *this;
  CVDFnodeRep* rep = other.m_Rep;
  if (rep) rep->AddRef();
  Unbind();
  m_Rep = rep;
  return *this;
}

bool CVDFnode::operator==(const CVDFnode& other) const {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  return m_Rep == other.m_Rep;
}

void CVDFnode::Release() {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  Unbind();
}

int CVDFnode::SetPath(const char* path) {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  // The new body is found before the old one is dropped, so that rebinding to the same path
  // keeps its cached answers.
  CVDFnodeRep* rep = CVDFnodeRep::FindOrCreate(path);
  if (rep) rep->AddRef();
  Unbind();
  m_Rep = rep;
  return 1;
}

bool CVDFnode::IsInView() {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  return m_Rep && m_Rep->m_InView;
}

bool CVDFnode::RegisterSnapshotView() {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  if (!m_Rep) return false;
  if (!m_Rep->FitsPathBuffer()) return false;
  int inWorkspace = 0;
  char root[kSnapshotSize] = {};
  if (ws_is_in_ws(m_Rep->m_FullPath, 3, &inWorkspace, 0, kSnapshotSize, root) == 0 && inWorkspace &&
      strnlen(root, sizeof root) < sizeof root) {
    ws_register(root);
    m_Rep->DetectView();
  }
  return m_Rep->m_InView;
}

bool CVDFnode::IsDirectory() {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  if (!m_Rep) return false;
  return (GetFileAttributesA(m_Rep->m_FullPath) & kDirectoryBit) != 0;
}

bool CVDFnode::IsControlled() {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  if (!m_Rep) return false;
  if (!m_Rep->m_StatusKnown) m_Rep->ComputeStatus();
  return m_Rep->m_Controlled;
}

bool CVDFnode::IsCheckedOut() {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  if (!m_Rep) return false;
  if (!m_Rep->m_StatusKnown) m_Rep->ComputeStatus();
  return m_Rep->m_CheckedOut;
}

bool CVDFnode::IsHijacked() {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  if (!m_Rep) return false;
  if (!m_Rep->m_StatusKnown) m_Rep->ComputeStatus();
  return m_Rep->m_Hijacked;
}

bool CVDFnode::IsReserved() {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  if (!m_Rep) return false;
  m_Rep->ReadLsInfo();
  return m_Rep->m_Reserved;
}

const char* CVDFnode::GetListingText(int* length) {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  if (!m_Rep) {
    if (length) *length = 0;
    return "";
  }
  m_Rep->ReadLsInfo();
  if (length) *length = m_Rep->m_ListingText.GetLength();
  return m_Rep->m_ListingText;
}

void CVDFnode::SetStatus(int controlled, int checkedOut, int reserved) {
  CProcessLock lock;
  if (!m_Rep) return;
  m_Rep->m_Controlled = controlled != 0;
  m_Rep->m_CheckedOut = checkedOut != 0;
  m_Rep->m_Reserved = reserved != 0;
}

void CVDFnode::Invalidate() {
  CProcessLock lock;
  if (!m_Rep) return;
  m_Rep->m_StatusKnown = false;
  m_Rep->m_ListingKnown = false;
  m_Rep->m_ListingText.Empty();
}

const char* CVDFnode::GetFullPath() {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  if (!m_Rep) return nullptr;
  if (!m_Rep->m_StatusKnown) m_Rep->ComputeStatus();
  return m_Rep->m_FullPath;
}

const char* CVDFnode::GetLeafName() {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  const char* full = GetFullPath();
  if (!full) return nullptr;
  const char* separator = std::strrchr(full, '\\');
  return separator ? separator + 1 : full;
}

CString CVDFnode::GetParentDir() {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  if (!m_Rep) return CString();
  const int separator = m_Rep->m_FullPath.ReverseFind('\\');
  if (separator < 0) return CString();
  return m_Rep->m_FullPath.Left(separator);
}

int CVDFnode::ToParent() {
  CProcessLock lock;
  CIdleTimerUse use(&g_IdleTimer);
  const CString parent = GetParentDir();
  if (parent.IsEmpty()) return 0;
  SetPath(parent);
  return 1;
}

// ---- CVDFnodeList ----

void CVDFnodeList::AddDirectory(const char* dir) {
  CProcessLock lock;
  if (!dir) return;
  char pattern[1040];
  const int patternLength = std::snprintf(pattern, sizeof pattern, "%s\\*.*", dir);
  if (patternLength < 0 || static_cast<size_t>(patternLength) >= sizeof pattern) return;

  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  CFindHandle closer(search);
  CVDFnode node;
  do {
    const size_t nameLength = strnlen(found.cFileName, sizeof found.cFileName);
    if (nameLength == sizeof found.cFileName) continue;
    if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0) continue;
    char entry[1040];
    const int entryLength = std::snprintf(entry, sizeof entry, "%s\\%s", dir, found.cFileName);
    // An entry whose name does not fit is left out rather than cut into another name.
    if (entryLength < 0 || static_cast<size_t>(entryLength) >= sizeof entry) continue;
    node.SetPath(entry);
    AddTail(node);
  } while (FindNextFileA(search, &found));
}

// ---- Helpers ----

CString CrLfToLf(const char* text) {
  if (!text || !*text) return CString();
  try {
    std::string out;
    out.reserve(std::strlen(text));
    for (const char* c = text; *c; ++c) {
      if (c[0] == '\r' && c[1] == '\n') continue;
      out += *c;
    }
    return CString(out);
  } catch (const std::bad_alloc&) {
    return CString();
  }
}

int VDFnodeBodyCount() {
  CProcessLock lock;
  return g_FnodeBodies;
}
