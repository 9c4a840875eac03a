// Windows over the user layer's control records, combo and list boxes, data exchange.
#include <afxdlgs.h>
#include <afxwin.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "afx_internal.h"
#include "win/machine.h"

namespace {

// A radio group: the run of radio buttons, in template order, that holds the given one.
std::vector<ui::Control*> radio_group_from(ui::Page& page, int first_id) {
  std::vector<ui::Control*> group;
  bool in = false;
  for (ui::Control& c : page.controls) {
    if (!in && c.id == first_id) in = true;
    if (!in) continue;
    if (c.kind != "radio") break;
    group.push_back(&c);
  }
  return group;
}

bool sorted_box(const ui::Control& c, DWORD style) {
  return c.kind == "list" ? (style & LBS_SORT) != 0 : (style & CBS_SORT) != 0;
}

}  // namespace

CWnd::~CWnd() {
  if (m_pCtrlParent && m_pCtrlParent->m_pRuntime) {
    auto& bound = m_pCtrlParent->m_pRuntime->subclassed;
    auto it = bound.find(m_nCtrlID);
    if (it != bound.end() && it->second == this) bound.erase(it);
  }
}

BOOL CWnd::IsDlgItem() const { return ControlRecord() != nullptr; }

ui::Control* CWnd::ControlRecord() const {
  if (!m_pCtrlParent || !m_pCtrlParent->m_pRuntime || !m_pCtrlParent->m_pRuntime->page) return nullptr;
  return m_pCtrlParent->m_pRuntime->page->find(m_nCtrlID);
}

ui::Control* CWnd::ControlRecord(int nID) const {
  if (!m_pRuntime || !m_pRuntime->page) return nullptr;
  return m_pRuntime->page->find(nID);
}

void CWnd::SetWindowText(LPCTSTR lpszString) {
  std::string text = lpszString ? lpszString : "";
  if (ui::Control* c = ControlRecord()) {
    c->text = text;
    return;
  }
  if (m_pRuntime && m_pRuntime->page) m_pRuntime->page->caption = text;
  if (m_hWnd) SetWindowTextA(m_hWnd, text.c_str());
}

void CWnd::GetWindowText(CString& rString) const {
  if (ui::Control* c = ControlRecord()) {
    rString = c->text.c_str();
  } else if (m_pRuntime && m_pRuntime->page) {
    rString = m_pRuntime->page->caption.c_str();
  } else {
    rString.Empty();
  }
}

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
  if (!lpszStringBuf || nMaxCount <= 0) return 0;
  CString text;
  GetWindowText(text);
  int n = std::min(text.GetLength(), nMaxCount - 1);
  std::memcpy(lpszStringBuf, static_cast<LPCTSTR>(text), static_cast<size_t>(n));
  lpszStringBuf[n] = '\0';
  return n;
}

int CWnd::GetWindowTextLength() const {
  CString text;
  GetWindowText(text);
  return text.GetLength();
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
  ui::Control* c = ControlRecord();
  if (!c) return FALSE;
  BOOL was_disabled = !c->enabled;
  c->enabled = bEnable != FALSE;
  return was_disabled;
}

BOOL CWnd::IsWindowEnabled() const {
  ui::Control* c = ControlRecord();
  return c ? c->enabled : m_pRuntime != nullptr;
}

BOOL CWnd::ShowWindow(int nCmdShow) {
  ui::Control* c = ControlRecord();
  if (!c) return FALSE;
  BOOL was_visible = c->visible;
  c->visible = nCmdShow != SW_HIDE;
  return was_visible;
}

BOOL CWnd::IsWindowVisible() const {
  ui::Control* c = ControlRecord();
  return c ? c->visible : m_pRuntime != nullptr;
}

int CWnd::GetCheck() const {
  ui::Control* c = ControlRecord();
  return c ? c->check : 0;
}

void CWnd::SetCheck(int nCheck) {
  if (ui::Control* c = ControlRecord()) c->check = nCheck;
}

CWnd* CWnd::GetDlgItem(int nID) const {
  if (!ControlRecord(nID)) return nullptr;
  auto& bound = m_pRuntime->subclassed;
  if (auto it = bound.find(nID); it != bound.end()) return it->second;
  auto& wrapper = m_pRuntime->temporary[nID];
  if (!wrapper) {
    wrapper = std::make_unique<CWnd>();
    wrapper->m_pCtrlParent = const_cast<CWnd*>(this);
    wrapper->m_pParentWnd = const_cast<CWnd*>(this);
    wrapper->m_nCtrlID = nID;
  }
  return wrapper.get();
}

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) {
  if (ui::Control* c = ControlRecord(nID)) c->text = lpszString ? lpszString : "";
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
  ui::Control* c = ControlRecord(nID);
  rString = c ? c->text.c_str() : "";
  return rString.GetLength();
}

int CWnd::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const {
  if (!lpStr || nMaxCount <= 0) return 0;
  CString text;
  GetDlgItemText(nID, text);
  int n = std::min(text.GetLength(), nMaxCount - 1);
  std::memcpy(lpStr, static_cast<LPCTSTR>(text), static_cast<size_t>(n));
  lpStr[n] = '\0';
  return n;
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
  if (lpTrans) *lpTrans = FALSE;
  CString text;
  if (!ControlRecord(nID)) return 0;
  GetDlgItemText(nID, text);
  text.Trim();
  if (text.IsEmpty()) return 0;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (errno || *end || (bSigned ? (v < INT_MIN || v > INT_MAX) : (v < 0 || v > static_cast<long long>(UINT_MAX))))
    return 0;
  if (lpTrans) *lpTrans = TRUE;
  return static_cast<UINT>(v);
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
  std::string text = bSigned ? std::to_string(static_cast<int>(nValue)) : std::to_string(nValue);
  SetDlgItemText(nID, text.c_str());
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) {
  if (ui::Control* c = ControlRecord(nIDButton)) c->check = static_cast<int>(nCheck);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
  ui::Control* c = ControlRecord(nIDButton);
  return c ? static_cast<UINT>(c->check) : 0;
}

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  if (!m_pRuntime) return;
  for (ui::Control& c : m_pRuntime->page->controls)
    if (c.id >= nIDFirstButton && c.id <= nIDLastButton) c.check = c.id == nIDCheckButton ? 1 : 0;
}

int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const {
  if (!m_pRuntime) return 0;
  for (const ui::Control& c : m_pRuntime->page->controls)
    if (c.id >= nIDFirstButton && c.id <= nIDLastButton && c.check) return c.id;
  return 0;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  if (!pParent || !pParent->ControlRecord(static_cast<int>(nID))) return FALSE;
  auto& bound = pParent->m_pRuntime->subclassed;
  auto it = bound.find(static_cast<int>(nID));
  if (it != bound.end()) return it->second == this;
  if (ControlRecord()) return FALSE;  // already bound to another control
  bound[static_cast<int>(nID)] = this;
  m_pCtrlParent = pParent;
  m_pParentWnd = pParent;
  m_nCtrlID = static_cast<int>(nID);
  return TRUE;
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  if (!m_pRuntime) return FALSE;
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const afx::DataExchangeFailure&) {
    return FALSE;
  }
  return TRUE;
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  return MessageBoxA(m_hWnd, lpszText ? lpszText : "", lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM /*lParam*/) { return DispatchCommand(LOWORD(wParam), HIWORD(wParam)); }

// ---- Combo and list boxes ----
namespace {

struct Box {
  ui::Control* control = nullptr;
  std::vector<DWORD_PTR>* data = nullptr;
  DWORD style = 0;
};

Box box_of(const CWnd* w) {
  Box b;
  b.control = w->ControlRecord();
  if (!b.control) return b;
  afx::DialogRuntime* rt = w->m_pCtrlParent->m_pRuntime;
  b.data = &rt->item_data[w->GetDlgCtrlID()];
  b.data->resize(b.control->items.size(), 0);
  if (auto it = rt->styles.find(w->GetDlgCtrlID()); it != rt->styles.end()) b.style = it->second;
  return b;
}

bool in_range(const Box& b, int i) { return i >= 0 && static_cast<size_t>(i) < b.control->items.size(); }

}  // namespace

int CComboBox::AddString(LPCTSTR lpszString) {
  Box b = box_of(this);
  if (!b.control) return CB_ERR;
  std::string text = lpszString ? lpszString : "";
  size_t at = b.control->items.size();
  if (sorted_box(*b.control, b.style)) {
    at = 0;
    while (at < b.control->items.size() && win::icompare(b.control->items[at], text) <= 0) ++at;
  }
  return InsertString(static_cast<int>(at), lpszString);
}

int CComboBox::InsertString(int nIndex, LPCTSTR lpszString) {
  Box b = box_of(this);
  if (!b.control) return CB_ERR;
  if (nIndex < 0) nIndex = static_cast<int>(b.control->items.size());
  if (static_cast<size_t>(nIndex) > b.control->items.size()) return CB_ERR;
  b.control->items.insert(b.control->items.begin() + nIndex, lpszString ? lpszString : "");
  b.data->insert(b.data->begin() + nIndex, 0);
  if (b.control->selection >= nIndex) ++b.control->selection;
  return nIndex;
}

int CComboBox::DeleteString(UINT nIndex) {
  Box b = box_of(this);
  int i = static_cast<int>(nIndex);
  if (!b.control || !in_range(b, i)) return CB_ERR;
  b.control->items.erase(b.control->items.begin() + i);
  b.data->erase(b.data->begin() + i);
  if (b.control->selection == i) b.control->selection = -1;
  else if (b.control->selection > i) --b.control->selection;
  return static_cast<int>(b.control->items.size());
}

void CComboBox::ResetContent() {
  Box b = box_of(this);
  if (!b.control) return;
  b.control->items.clear();
  b.data->clear();
  b.control->selection = -1;
  if (b.control->kind == "combo") b.control->text.clear();
}

int CComboBox::GetCount() const {
  Box b = box_of(this);
  return b.control ? static_cast<int>(b.control->items.size()) : CB_ERR;
}

int CComboBox::GetCurSel() const {
  Box b = box_of(this);
  return b.control && in_range(b, b.control->selection) ? b.control->selection : CB_ERR;
}

int CComboBox::SetCurSel(int nSelect) {
  Box b = box_of(this);
  if (!b.control) return CB_ERR;
  bool ok = in_range(b, nSelect);
  b.control->selection = ok ? nSelect : -1;
  if (b.control->kind == "combo") b.control->text = ok ? b.control->items[static_cast<size_t>(nSelect)] : "";
  return ok ? nSelect : CB_ERR;
}

int CComboBox::GetLBText(int nIndex, CString& rString) const {
  Box b = box_of(this);
  if (!b.control || !in_range(b, nIndex)) {
    rString.Empty();
    return CB_ERR;
  }
  rString = b.control->items[static_cast<size_t>(nIndex)].c_str();
  return rString.GetLength();
}

int CComboBox::GetLBTextLen(int nIndex) const {
  Box b = box_of(this);
  if (!b.control || !in_range(b, nIndex)) return CB_ERR;
  return static_cast<int>(b.control->items[static_cast<size_t>(nIndex)].size());
}

int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
  Box b = box_of(this);
  if (!b.control || !in_range(b, nIndex)) return CB_ERR;
  (*b.data)[static_cast<size_t>(nIndex)] = dwItemData;
  return 0;
}

DWORD_PTR CComboBox::GetItemData(int nIndex) const {
  Box b = box_of(this);
  if (!b.control || !in_range(b, nIndex)) return static_cast<DWORD_PTR>(CB_ERR);
  return (*b.data)[static_cast<size_t>(nIndex)];
}

void* CComboBox::GetItemDataPtr(int nIndex) const {
  Box b = box_of(this);
  if (!b.control || !in_range(b, nIndex)) return reinterpret_cast<void*>(static_cast<intptr_t>(CB_ERR));
  return reinterpret_cast<void*>((*b.data)[static_cast<size_t>(nIndex)]);
}

int CComboBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
  Box b = box_of(this);
  if (!b.control || b.control->items.empty()) return CB_ERR;
  size_t n = b.control->items.size();
  size_t first = in_range(b, nIndexStart) ? static_cast<size_t>(nIndexStart) + 1 : 0;
  for (size_t k = 0; k < n; ++k) {
    size_t i = (first + k) % n;
    if (win::iequals(b.control->items[i], lpszFind ? lpszFind : "")) return static_cast<int>(i);
  }
  return CB_ERR;
}

int CComboBox::SelectString(int nStartAfter, LPCTSTR lpszString) {
  Box b = box_of(this);
  if (!b.control || b.control->items.empty()) return CB_ERR;
  std::string prefix = win::fold_case(lpszString ? lpszString : "");
  size_t n = b.control->items.size();
  size_t first = in_range(b, nStartAfter) ? static_cast<size_t>(nStartAfter) + 1 : 0;
  for (size_t k = 0; k < n; ++k) {
    size_t i = (first + k) % n;
    if (win::fold_case(b.control->items[i]).compare(0, prefix.size(), prefix) == 0)
      return SetCurSel(static_cast<int>(i));
  }
  return CB_ERR;
}

// ---- Data exchange ----
void CDataExchange::Fail() { throw afx::DataExchangeFailure{}; }

ui::Control& CDataExchange::Control(int nIDC) {
  ui::Control* c = m_pDlgWnd->ControlRecord(nIDC);
  if (!c) Fail();
  return *c;
}

namespace {

// A whole decimal number in [lo, hi], blanks around it allowed.
bool parse_number(const std::string& text, long long lo, long long hi, long long& out) {
  CString t(text);
  t.Trim();
  if (t.IsEmpty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(t, &end, 10);
  if (errno || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}

template <class T>
void ddx_integer(CDataExchange* pDX, int nIDC, T& value, LPCTSTR prompt) {
  ui::Control& c = pDX->Control(nIDC);
  if (!pDX->m_bSaveAndValidate) {
    c.text = std::to_string(value);
    return;
  }
  long long v = 0;
  if (!parse_number(c.text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v)) {
    AfxMessageBox(prompt, MB_ICONEXCLAMATION);
    pDX->Fail();
  }
  value = static_cast<T>(v);
}

}  // namespace

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  ui::Control& c = pDX->Control(nIDC);
  if (pDX->m_bSaveAndValidate) value = c.text.c_str();
  else c.text = static_cast<LPCTSTR>(value);
}

void AFXAPI DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (!pDX->m_bSaveAndValidate || value.GetLength() <= nChars) return;
  CString prompt;
  prompt.Format("Enter no more than %d characters.", nChars);
  AfxMessageBox(prompt, MB_ICONEXCLAMATION);
  pDX->Fail();
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  ddx_integer(pDX, nIDC, value, "Please enter an integer.");
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
  ddx_integer(pDX, nIDC, value, "Please enter a positive integer.");
}

void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  ui::Control& c = pDX->Control(nIDC);
  if (pDX->m_bSaveAndValidate) value = c.check;
  else c.check = (value >= 0 && value <= 2) ? value : 0;
}

void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  pDX->Control(nIDC);
  std::vector<ui::Control*> group = radio_group_from(*pDX->m_pDlgWnd->m_pRuntime->page, nIDC);
  if (group.empty()) pDX->Fail();
  if (pDX->m_bSaveAndValidate) {
    value = -1;
    for (size_t i = 0; i < group.size(); ++i)
      if (group[i]->check) {
        value = static_cast<int>(i);
        break;
      }
  } else {
    for (size_t i = 0; i < group.size(); ++i) group[i]->check = static_cast<int>(i) == value ? 1 : 0;
  }
}

namespace {

void exchange_index(CDataExchange* pDX, int nIDC, int& index) {
  ui::Control& c = pDX->Control(nIDC);
  if (pDX->m_bSaveAndValidate) {
    index = c.selection >= 0 && static_cast<size_t>(c.selection) < c.items.size() ? c.selection : -1;
    return;
  }
  bool ok = index >= 0 && static_cast<size_t>(index) < c.items.size();
  c.selection = ok ? index : -1;
  if (c.kind == "combo") c.text = ok ? c.items[static_cast<size_t>(index)] : "";
}

}  // namespace

void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) { exchange_index(pDX, nIDC, index); }
void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) { exchange_index(pDX, nIDC, index); }

void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
  ui::Control& c = pDX->Control(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = c.text.c_str();
    return;
  }
  c.text = static_cast<LPCTSTR>(value);
  c.selection = -1;
  for (size_t i = 0; i < c.items.size(); ++i)
    if (win::iequals(c.items[i], c.text)) {
      c.selection = static_cast<int>(i);
      break;
    }
}

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  if (rControl.m_pCtrlParent == pDX->m_pDlgWnd && rControl.m_nCtrlID == nIDC && rControl.ControlRecord()) return;
  if (!rControl.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd)) pDX->Fail();
}

namespace afx {

ui::Page page_from_template(UINT id, const AFX_DLGTEMPLATE& t, DialogRuntime& runtime) {
  ui::Page page;
  page.template_id = static_cast<int>(id);
  page.caption = t.caption ? t.caption : "";
  for (size_t i = 0; i < t.count; ++i) {
    const AFX_DLGITEM& item = t.items[i];
    ui::Control c;
    c.id = item.id;
    c.kind = item.kind ? item.kind : "static";
    c.text = item.text ? item.text : "";
    c.visible = !(item.style & AFX_DLGITEM_HIDDEN);
    page.controls.push_back(std::move(c));
    if (item.style) runtime.styles[item.id] = item.style;
  }
  return page;
}

void notify(CWnd* dialog, int id, UINT code) {
  auto& bound = dialog->m_pRuntime->subclassed;
  if (auto it = bound.find(id); it != bound.end() && it->second->DispatchCommand(0, code)) return;
  dialog->OnCommand(MAKEWPARAM(id, code), 0);
}

}  // namespace afx
