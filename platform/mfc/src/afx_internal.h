// Internals shared by the framework's sources.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <afxwin.h>

namespace afx {

HINSTANCE resource_handle();
// A string resource of any length; false (with GetLastError) when the module has none.
bool load_string(HINSTANCE module, UINT id, std::string& out);

// What a shown dialog or page holds besides its members.
struct DialogRuntime {
  ModalHost* host = nullptr;
  ui::Page* page = nullptr;
  std::map<int, DWORD> styles;                     // from the template, by control id
  std::map<int, std::vector<DWORD_PTR>> item_data; // beside each item of combo and list boxes
  std::map<int, CWnd*> subclassed;                 // control objects bound by DDX_Control
  std::map<int, std::unique_ptr<CWnd>> temporary;  // GetDlgItem wrappers
};

// Builds a page of controls from a template.
ui::Page page_from_template(UINT id, const AFX_DLGTEMPLATE& t, DialogRuntime& runtime);

// The exchange failure that UpdateData catches.
struct DataExchangeFailure {};

// Sends a control's notification: first to the bound control object (reflection), then to
// the dialog or page.
void notify(CWnd* dialog, int id, UINT code);

}  // namespace afx
