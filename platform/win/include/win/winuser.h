// Windows (handles with a parent, a class name and a text), sounds and icons, the clipboard and
// the global memory that carries its data. Message boxes belong to the user layer.
#pragma once

#include "win/wintypes.h"

#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
#define IDI_WINLOGO MAKEINTRESOURCEA(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

#define SND_SYNC 0x00000000
#define SND_ASYNC 0x00000001
#define SND_NODEFAULT 0x00000002
#define SND_MEMORY 0x00000004
#define SND_LOOP 0x00000008
#define SND_NOSTOP 0x00000010
#define SND_PURGE 0x00000040
#define SND_APPLICATION 0x00000080
#define SND_NOWAIT 0x00002000
#define SND_ALIAS 0x00010000
#define SND_ALIAS_ID 0x00110000
#define SND_FILENAME 0x00020000
#define SND_RESOURCE 0x00040004

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_PENDATA 10
#define CF_RIFF 11
#define CF_WAVE 12
#define CF_UNICODETEXT 13
#define CF_ENHMETAFILE 14
#define CF_HDROP 15
#define CF_LOCALE 16
#define CF_DIBV5 17

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_DDESHARE 0x2000
#define GMEM_SHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

extern "C" {
BOOL DestroyWindow(HWND window);  // its children go too
BOOL IsWindow(HWND window);
HWND GetParent(HWND window);      // null for a top-level window
int GetClassNameA(HWND window, LPSTR buffer, int size);
int GetWindowTextA(HWND window, LPSTR buffer, int size);
BOOL SetWindowTextA(HWND window, LPCSTR text);
HWND GetDesktopWindow(void);
HWND GetActiveWindow(void);
HWND SetActiveWindow(HWND window);  // returns the window that was active
BOOL EnableWindow(HWND window, BOOL enable);  // nonzero when it was disabled before
BOOL IsWindowEnabled(HWND window);

// Sounds and icons do nothing here but go to the journal of recorded calls (win::recorded_calls),
// as "MessageBeep(0x40)", "PlaySoundA(SystemAsterisk, null, SND_ALIAS|SND_ASYNC)" and
// "LoadIconA(null, IDI_ASTERISK)"; a module is written as its file name, an id as #id.
BOOL MessageBeep(UINT type);
BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags);
// The standard IDI_ icons (null instance), or an RT_GROUP_ICON resource of the module.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);

// The clipboard of the machine, shared by its processes; open by one thread at a time.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard(void);
BOOL EmptyClipboard(void);
// The memory (from GlobalAlloc) belongs to the clipboard afterwards. CF_BITMAP data is bytes too.
HANDLE SetClipboardData(UINT format, HANDLE memory);
// Valid until the clipboard is closed or emptied; not to be freed by the caller.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
UINT EnumClipboardFormats(UINT format);  // formats in ascending order; 0 at the end
int CountClipboardFormats(void);

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
SIZE_T GlobalSize(HGLOBAL memory);
HGLOBAL GlobalFree(HGLOBAL memory);  // null when freed
}

namespace win {
// A window for the hosts to build; a null parent (or the desktop) makes a top-level window.
// Null, with ERROR_INVALID_WINDOW_HANDLE, when the parent is not a window.
HWND create_window(const char* class_name, HWND parent, const char* title);
}  // namespace win
