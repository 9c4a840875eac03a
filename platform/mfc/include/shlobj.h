// The shell's folder browser and its allocator.
#pragma once

#include "win/wintypes.h"

#ifndef S_OK
#define S_OK ((HRESULT)0L)
#endif
#ifndef E_FAIL
#define E_FAIL ((HRESULT)0x80004005L)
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
// Asks the user for a folder (a FolderBrowser prompt: text the title, style the flags). Null when
// cancelled, or when the folder's name does not fit pszDisplayName. The item list is freed
// through the shell's allocator.
LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA lpbi);
// The folder's path into a buffer of MAX_PATH bytes; a path that does not fit is refused (FALSE,
// empty buffer), never cut.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath);
}
