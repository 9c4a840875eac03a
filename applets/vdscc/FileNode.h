// File nodes: for each path the provider works with, whether it lies in a view and what its
// version-control status is, asked of the product's libraries once and kept until invalidated.
// Every handle of one path shares one body.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tbs/tbs.h"

class CVDFnodeRep {
 public:
  // The body of the path (normalised); null only when a body cannot be allocated.
  static CVDFnodeRep* FindOrCreate(const char* path);

  void ComputeStatus();
  // `justRead`: the file-status record that the status computation has just read for the path.
  void ReadLsInfo(const tbs_fstat_t* justRead = nullptr);

  CVDFnodeRep* m_Next;
  int m_RefCount;
  CString m_FullPath;
  CString m_ViewPath;
  bool m_InView;
  bool m_InSnapshotView;
  bool m_VobRoot;
  bool m_StatusKnown;
  bool m_Controlled;
  bool m_CheckedOut;
  bool m_Hijacked;
  tbs_uuid_t m_StatusUuid;
  bool m_ListingKnown;
  CString m_ListingText;
  bool m_Reserved;
  int m_Location;

 private:
  friend class CVDFnode;
  explicit CVDFnodeRep(const CString& fullPath);
  ~CVDFnodeRep() = default;
  CVDFnodeRep(const CVDFnodeRep&) = delete;
  CVDFnodeRep& operator=(const CVDFnodeRep&) = delete;

  bool FitsPathBuffer() const;
  void DetectView();
  bool CheckDirectoryEntry(int* kind);
  bool IsHijackedCopy();
  void ReadReservedFromCheckouts(uint32_t vob, uint32_t element);
  void SetFullPath(const CString& path);
  void AddRef();
  void DropRef();

  // Unlinking must not walk the whole list.
  CVDFnodeRep* m_Prev;
  // Its key in the index of bodies (the path folded), for the body to find itself again.
  std::string m_IndexKey;
};

class CVDFnode {
 public:
  CVDFnode();
  CVDFnode(const CVDFnode& other);
  CVDFnode(const char* path);
  ~CVDFnode();
  CVDFnode& operator=(const CVDFnode& other);
  bool operator==(const CVDFnode& other) const;
  bool operator!=(const CVDFnode& other) const { return !(*this == other); }

  void Release();
  int SetPath(const char* path);

  // The path can be worked on: its full path is neither empty nor longer than the buffers allow.
  bool FitsPathBuffer() const;
  bool IsInView();
  bool RegisterSnapshotView();
  bool IsDirectory();
  bool IsControlled();
  bool IsCheckedOut();
  bool IsHijacked();
  bool IsReserved();
  // Points into the body that every handle of the path shares: another handle's Invalidate (or
  // a new listing) empties or replaces it. Read it, or copy it, only while the process lock that
  // was held for the call is still held.
  const char* GetListingText(int* length);
  void SetStatus(int controlled, int checkedOut, int reserved);
  void Invalidate();
  const char* GetFullPath();
  const char* GetLeafName();
  CString GetParentDir();
  int ToParent();

  // Element operations; nonzero when done.
  int Checkout(const char* comment, unsigned word);
  int Uncheckout(unsigned word);
  int Checkin(const char* comment, unsigned word);
  int RemoveName(const char* comment);
  int Move(CVDFnode target);
  int Update();

  // The body, for tests; null for an empty handle.
  CVDFnodeRep* Rep() const { return m_Rep; }

 private:
  void Unbind();

  CVDFnodeRep* m_Rep;
};

class CVDFnodeList : public CList<CVDFnode, const CVDFnode&> {
 public:
  CVDFnodeList() : CList<CVDFnode, const CVDFnode&>(10) {}
  ~CVDFnodeList() override = default;

  void AddDirectory(const char* dir);

  // Element operations on the whole batch; the library's result.
  int AddToSourceControl(const char* comment, unsigned word, int interactive);
  int Checkout(const char* comment, unsigned word);
  int Uncheckout(unsigned word);
  int Checkin(const char* comment, unsigned word);
};

// A copy of the comment in which every CR that precedes an LF is dropped.
CString CrLfToLf(const char* text);

// Bodies alive now (tests).
int VDFnodeBodyCount();

// The directory-entry record that decides for one name among the records view_readdir_ext
// returned (`bytes` of them): its kind and flags. False when not even one whole record header
// was returned.
bool VDFnodeDecidingEntry(const unsigned char* records, size_t bytes, uint32_t* kind, uint32_t* flags);
