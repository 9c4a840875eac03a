// Message boxes, file dialogs, help and popup menus as prompts of the process's user.
#include "ui/winui.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "win/machine.h"
#include "win/winfile.h"

namespace {

thread_local DWORD t_dialog_error = 0;

// The code a C export reports for an exception that must not leave it.
DWORD error_of_current_exception() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_INVALID_FUNCTION;
  }
}

ui::Answer ask(const ui::Prompt& prompt) {
  auto user = ui::current_user_ptr();
  return user->ask(prompt);
}

// ---- File dialogs ----

std::vector<std::string> filter_items(LPCSTR filter) {
  std::vector<std::string> items;
  if (!filter) return items;
  while (*filter) {
    items.emplace_back(filter);
    filter += items.back().size() + 1;
  }
  return items;
}

bool is_folder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The dialog's own complaint about a chosen path, as Windows words it; empty when the path will do.
// `replace` is set when a save dialog must ask before replacing an existing file.
std::string check_chosen(const std::string& path, DWORD flags, bool save, bool& replace) {
  replace = false;
  size_t slash = path.find_last_of('\\');
  if (path.empty() || slash == std::string::npos || slash + 1 == path.size())
    return path + "\nThe file name is not valid.";
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return path + "\nThe file name is not valid.";
  std::string folder = path.substr(0, slash);
  if (folder.size() == 2) folder += '\\';  // "C:" alone would be the drive's current folder
  if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !is_folder(folder))
    return path + "\nPath does not exist.\nCheck the path and try again.";
  if ((flags & OFN_FILEMUSTEXIST) && attributes == INVALID_FILE_ATTRIBUTES)
    return path + "\nFile not found.\nCheck the file name and try again.";
  replace = save && (flags & OFN_OVERWRITEPROMPT) && attributes != INVALID_FILE_ATTRIBUTES;
  return {};
}

BOOL file_dialog(LPOPENFILENAMEA ofn, bool save) {
  t_dialog_error = 0;
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEA)) {
    t_dialog_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    t_dialog_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  const std::string title = ofn->lpstrTitle ? ofn->lpstrTitle : save ? "Save As" : "Open";
  ui::Prompt prompt;
  prompt.kind = save ? ui::PromptKind::FileSave : ui::PromptKind::FileOpen;
  prompt.caption = title;
  prompt.style = ofn->Flags;
  prompt.owner = ofn->hwndOwner;
  prompt.items = filter_items(ofn->lpstrFilter);
  prompt.initial.assign(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
  if (ofn->lpstrInitialDir) prompt.text = ofn->lpstrInitialDir;

  auto user = ui::current_user_ptr();
  for (;;) {
    ui::Answer answer = user->ask(prompt);
    if (!answer.ok) return FALSE;
    std::string path = win::full_windows_path(answer.path);
    bool replace = false;
    std::string complaint = path.empty() ? answer.path + "\nThe file name is not valid."
                                         : check_chosen(path, ofn->Flags, save, replace);
    if (!complaint.empty()) {
      MessageBoxA(ofn->hwndOwner, complaint.c_str(), title.c_str(), MB_OK | MB_ICONEXCLAMATION);
      continue;
    }
    if (replace) {
      std::string question = path + " already exists.\nDo you want to replace it?";
      if (MessageBoxA(ofn->hwndOwner, question.c_str(), title.c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        continue;
    }
    const size_t name = path.find_last_of('\\') + 1;
    const size_t dot = path.find_last_of('.');
    const bool has_extension = dot != std::string::npos && dot > name;
    const std::string file_title = path.substr(name);
    if (path.size() + 1 > ofn->nMaxFile ||
        (ofn->lpstrFileTitle && file_title.size() + 1 > ofn->nMaxFileTitle) || path.size() > 0xFFFF) {
      t_dialog_error = FNERR_BUFFERTOOSMALL;
      return FALSE;
    }
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    if (ofn->lpstrFileTitle) std::memcpy(ofn->lpstrFileTitle, file_title.c_str(), file_title.size() + 1);
    ofn->nFileOffset = static_cast<WORD>(name);
    ofn->nFileExtension = static_cast<WORD>(has_extension ? dot + 1 : path.size());
    return TRUE;
  }
}

// ---- Popup menus ----

struct MenuEntry {
  UINT flags;
  UINT_PTR id;
  std::string text;
};

struct Menus {
  std::mutex mutex;
  std::map<uintptr_t, std::vector<MenuEntry>> table;
  uintptr_t next = 0x100;
};

Menus& menus() {
  static Menus m;
  return m;
}

constexpr UINT kMenuFlags = MF_STRING | MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR;

}  // namespace

extern "C" {

int MessageBoxA(HWND hwnd, LPCSTR text, LPCSTR caption, UINT type) {
  try {
    if (ui::message_buttons(type).empty()) {
      SetLastError(ERROR_INVALID_MSGBOX_STYLE);
      return 0;
    }
    ui::Prompt prompt;
    prompt.kind = ui::PromptKind::MessageBox;
    prompt.text = text ? text : "";
    prompt.caption = caption ? caption : "Error";
    prompt.style = type;
    prompt.owner = hwnd;
    return ask(prompt).button;
  } catch (...) {
    SetLastError(error_of_current_exception());
    return 0;
  }
}

namespace {
BOOL guarded_file_dialog(LPOPENFILENAMEA ofn, bool save) {
  try {
    return file_dialog(ofn, save);
  } catch (...) {
    t_dialog_error = CDERR_INITIALIZATION;
    return FALSE;
  }
}
}  // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return guarded_file_dialog(ofn, false); }

BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return guarded_file_dialog(ofn, true); }

DWORD CommDlgExtendedError(void) { return t_dialog_error; }

namespace {
BOOL show_help(HWND hwnd, LPCSTR file, UINT command, ULONG_PTR data, bool context) {
  ui::Prompt prompt;
  prompt.kind = ui::PromptKind::Help;
  prompt.owner = hwnd;
  prompt.text = file ? file : "";
  prompt.style = command;
  if (context) prompt.id = static_cast<int>(data);
  ask(prompt);
  return TRUE;
}
}  // namespace

BOOL WinHelpA(HWND hwnd, LPCSTR helpFile, UINT command, ULONG_PTR data) {
  try {
    if (command == HELP_QUIT) return TRUE;  // closes a help window; nothing to show
    return show_help(hwnd, helpFile, command, data, command == HELP_CONTEXT);
  } catch (...) {
    SetLastError(error_of_current_exception());
    return FALSE;
  }
}

HWND HtmlHelpA(HWND hwnd, LPCSTR helpFile, UINT command, DWORD_PTR data) {
  try {
    show_help(hwnd, helpFile, command, data, command == HH_HELP_CONTEXT);
    // Stands for the help window, which nothing here draws.
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4E1F));
  } catch (...) {
    SetLastError(error_of_current_exception());
    return nullptr;
  }
}

HMENU CreatePopupMenu(void) {
  try {
    auto& m = menus();
    std::lock_guard lock(m.mutex);
    uintptr_t handle = m.next;
    m.next += 4;
    m.table.emplace(handle, std::vector<MenuEntry>{});
    return reinterpret_cast<HMENU>(handle);
  } catch (...) {
    SetLastError(error_of_current_exception());
    return nullptr;
  }
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
  try {
    if (flags & ~kMenuFlags) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
    auto& m = menus();
    std::lock_guard lock(m.mutex);
    auto it = m.table.find(reinterpret_cast<uintptr_t>(menu));
    if (it == m.table.end()) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
    it->second.push_back({flags, id, (flags & MF_SEPARATOR) || !text ? std::string() : std::string(text)});
    return TRUE;
  } catch (...) {
    SetLastError(error_of_current_exception());
    return FALSE;
  }
}

BOOL DestroyMenu(HMENU menu) {
  auto& m = menus();
  std::lock_guard lock(m.mutex);
  if (m.table.erase(reinterpret_cast<uintptr_t>(menu)) == 0) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int, int, int, HWND owner, const RECT*) {
  try {
    if (!(flags & TPM_RETURNCMD)) {
      SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
      return FALSE;
    }
    std::vector<MenuEntry> entries;
    {
      auto& m = menus();
      std::lock_guard lock(m.mutex);
      auto it = m.table.find(reinterpret_cast<uintptr_t>(menu));
      if (it == m.table.end()) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
      }
      entries = it->second;
    }
    ui::Prompt prompt;
    prompt.kind = ui::PromptKind::PopupMenu;
    prompt.style = flags;
    prompt.owner = owner;
    for (const auto& e : entries) {
      prompt.items.push_back(e.text);
      prompt.item_ids.push_back(static_cast<int>(e.id));
    }
    int chosen = ask(prompt).button;
    if (chosen == 0) return 0;
    for (const auto& e : entries)
      if (!(e.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) && static_cast<int>(e.id) == chosen)
        return chosen;
    return 0;
  } catch (...) {
    SetLastError(error_of_current_exception());
    return 0;
  }
}

}  // extern "C"

namespace ui {

void show_tooltip(const std::string& text) {
  Prompt prompt;
  prompt.kind = PromptKind::Tooltip;
  prompt.text = text;
  ask(prompt);
}

Answer show_product_window(const std::string& caption, const std::string& text) {
  Prompt prompt;
  prompt.kind = PromptKind::ProductWindow;
  prompt.caption = caption;
  prompt.text = text;
  return ask(prompt);
}

}  // namespace ui
