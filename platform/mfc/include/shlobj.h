// The shell's folder browser and its allocator.
#pragma once

#include "win/wintypes.h"

#ifndef S_OK
#define S_OK ((HRESULT)0L)
#endif
#ifndef E_FAIL
#define E_FAIL ((HRESULT)0x80004005L)
#endif
#ifndef E_OUTOFMEMORY
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG ((HRESULT)0x80070057L)
#endif

// The shell's task allocator (the calls of its COM interface that the system makes).
struct IMalloc {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual void* Alloc(SIZE_T cb) = 0;
  virtual void* Realloc(void* pv, SIZE_T cb) = 0;
  virtual void Free(void* pv) = 0;
  virtual SIZE_T GetSize(void* pv) = 0;

 protected:
  ~IMalloc() = default;
};
typedef IMalloc* LPMALLOC;

// An item of the shell's namespace; here always a folder of the file system.
struct ITEMIDLIST;
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;

// The desktop folder: the root of the shell's namespace, which parses a folder's path into its
// item list (the calls of its COM interface that the system makes).
struct IShellFolder {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // The item list of an existing folder named by its full path (*ppidl, freed through the shell's
  // allocator); E_INVALIDARG for a path that names no folder. bindCtx and attributes: null.
  virtual HRESULT ParseDisplayName(HWND hwnd, void* bindCtx, LPWSTR displayName, ULONG* eaten, LPITEMIDLIST* ppidl,
                                   ULONG* attributes) = 0;

 protected:
  ~IShellFolder() = default;
};
typedef IShellFolder* LPSHELLFOLDER;

typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

struct BROWSEINFOA {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;
  LPSTR pszDisplayName;  // MAX_PATH bytes
  LPCSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};
typedef BROWSEINFOA* LPBROWSEINFOA;

#define BIF_RETURNONLYFSDIRS 0x00000001u
#define BIF_DONTGOBELOWDOMAIN 0x00000002u
#define BIF_STATUSTEXT 0x00000004u
#define BIF_RETURNFSANCESTORS 0x00000008u
#define BIF_EDITBOX 0x00000010u
#define BIF_VALIDATE 0x00000020u
#define BIF_NEWDIALOGSTYLE 0x00000040u

extern "C" {
// The shell's allocator; Release it when done.
HRESULT SHGetMalloc(LPMALLOC* ppMalloc);
// The desktop folder; Release it when done.
HRESULT SHGetDesktopFolder(IShellFolder** ppshf);
// Asks the user for a folder (a FolderBrowser prompt: text the title, style the flags). Null when
// cancelled, or when the folder's name does not fit pszDisplayName. The item list is freed
// through the shell's allocator.
LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA lpbi);
// The folder's path into a buffer of MAX_PATH bytes; a path that does not fit is refused (FALSE,
// empty buffer), never cut.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath);
}
