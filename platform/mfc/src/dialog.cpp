// Modal dialogs and property sheets: the surface that the user layer drives.
#include <afxdlgs.h>
#include <afxwin.h>

#include <algorithm>

#include "afx_internal.h"
#include "win/winuser.h"

namespace afx {

// One shown dialog or sheet. It owns the prompt (the live control records), attaches the
// dialog or pages to it while it is shown and detaches them whichever way the showing ends.
class ModalHost : public ui::DialogSurface {
 public:
  ModalHost(CWnd* frame, ui::PromptKind kind, HWND owner) : frame_(frame) {
    prompt_.kind = kind;
    prompt_.owner = owner;
  }
  ~ModalHost() override {
    for (size_t i = 0; i < windows_.size(); ++i) detach(i);
    if (frame_hwnd_) DestroyWindow(frame_hwnd_);
    frame_->m_hWnd = nullptr;
  }
  ModalHost(const ModalHost&) = delete;
  ModalHost& operator=(const ModalHost&) = delete;

  // The pages are all added before any is attached (their records must not move).
  void add(CDialog* window, const AFX_DLGTEMPLATE& t, UINT id) {
    auto rt = std::make_unique<DialogRuntime>();
    rt->host = this;
    prompt_.pages.push_back(page_from_template(id, t, *rt));
    runtimes_.push_back(std::move(rt));
    windows_.push_back(window);
  }

  void open_frame() {
    frame_hwnd_ = win::create_window("#32770", prompt_.owner, prompt_.caption.c_str());
    if (!frame_hwnd_) frame_hwnd_ = win::create_window("#32770", nullptr, prompt_.caption.c_str());
    frame_->m_hWnd = frame_hwnd_;
  }

  // Attaches window i to its page and runs its OnInitDialog.
  void create(size_t i) {
    if (attached(i)) return;
    CDialog* w = windows_[i];
    DialogRuntime* rt = runtimes_[i].get();
    rt->page = &prompt_.pages[i];
    w->m_pRuntime = rt;
    if (w != frame_) w->m_hWnd = win::create_window("#32770", frame_hwnd_, prompt_.pages[i].caption.c_str());
    if (auto* page = dynamic_cast<CPropertyPage*>(w)) page->m_bCreated = TRUE;
    w->OnInitDialog();
  }

  bool attached(size_t i) const { return windows_[i]->m_pRuntime == runtimes_[i].get(); }

  void end(int result) {
    if (closed_) return;
    closed_ = true;
    result_ = result;
  }
  int result() const { return closed_ ? result_ : IDCANCEL; }
  void set_active(size_t i) { active_ = i; }
  size_t active() const { return active_; }

  // ---- ui::DialogSurface ----
  ui::Prompt& prompt() override { return prompt_; }
  bool closed() const override { return closed_; }

  bool set_text(int id, const std::string& text) override {
    ui::Control* c = usable(id);
    if (!c) return false;
    UINT code;
    if (c->kind == "edit") {
      code = EN_CHANGE;
    } else if (c->kind == "combo" && (style(id) & CBS_DROPDOWNLIST) != CBS_DROPDOWNLIST) {
      code = CBN_EDITCHANGE;
    } else {
      return false;
    }
    if (c->text == text) return true;
    c->text = text;
    if (c->kind == "combo") c->selection = -1;
    notify(window(), id, code);
    return true;
  }

  bool set_check(int id, int state) override {
    ui::Control* c = usable(id);
    if (!c) return false;
    if (c->kind == "check") {
      DWORD kind = style(id) & 0xF;
      if (state < 0 || state > 2 || (state == 2 && kind != BS_3STATE && kind != BS_AUTO3STATE)) return false;
      if (c->check == state) return true;
      c->check = state;
    } else if (c->kind == "radio") {
      // A radio button is turned on by choosing it, never off.
      if (state != 1) return false;
      if (c->check == 1) return true;
      choose_radio(id);
    } else {
      return false;
    }
    notify(window(), id, BN_CLICKED);
    return true;
  }

  bool select_item(int id, int index) override {
    ui::Control* c = usable(id);
    if (!c || (c->kind != "combo" && c->kind != "list")) return false;
    // A person opens the drop-down before choosing; the framework may fill it then.
    if (c->kind == "combo") {
      notify(window(), id, CBN_DROPDOWN);
      c = usable(id);
      if (!c) return false;
    }
    if (index < 0 || static_cast<size_t>(index) >= c->items.size()) return false;
    c->selection = index;
    if (c->kind == "combo") c->text = c->items[static_cast<size_t>(index)];
    notify(window(), id, c->kind == "combo" ? CBN_SELCHANGE : LBN_SELCHANGE);
    return true;
  }

  bool select_page(int index) override;
  bool press(int button_id) override;

  // The dialog is asked for the control's tooltip; a text it supplies is shown.
  bool hover(int id) override {
    ui::Control* c = usable(id);
    if (!c) return false;
    CWnd* w = window();
    if (!w->m_bToolTips) return true;
    HWND tip = win::create_window("tooltips_class32", frame_hwnd_, "");
    TOOLTIPTEXTA request{};
    request.hdr.hwndFrom = tip;
    request.hdr.idFrom = static_cast<UINT_PTR>(id);
    request.hdr.code = TTN_NEEDTEXTA;
    LRESULT result = 1;
    const BOOL supplied = w->OnNotify(static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&request), &result);
    if (supplied) {
      const char* text = request.lpszText ? request.lpszText : request.szText;
      if (text && *text) ui::show_tooltip(text);
    }
    if (tip) DestroyWindow(tip);
    return true;
  }

 private:
  CWnd* window() const { return windows_[active_]; }

  DWORD style(int id) const {
    const auto& styles = runtimes_[active_]->styles;
    auto it = styles.find(id);
    return it == styles.end() ? 0 : it->second;
  }

  // A control of the shown page that a person can reach.
  ui::Control* usable(int id) {
    if (closed_) return nullptr;
    ui::Control* c = prompt_.pages[active_].find(id);
    return c && c->enabled && c->visible ? c : nullptr;
  }

  void choose_radio(int id) {
    ui::Page& page = prompt_.pages[active_];
    auto it = std::find_if(page.controls.begin(), page.controls.end(), [&](const ui::Control& c) { return c.id == id; });
    if (it == page.controls.end()) return;
    auto first = it, last = it;
    while (first != page.controls.begin() && std::prev(first)->kind == "radio") --first;
    while (last != page.controls.end() && last->kind == "radio") ++last;
    for (auto r = first; r != last; ++r) r->check = r->id == id ? 1 : 0;
  }

  void detach(size_t i) {
    CDialog* w = windows_[i];
    DialogRuntime* rt = runtimes_[i].get();
    for (auto& [id, control] : rt->subclassed) {
      control->m_pCtrlParent = nullptr;
      control->m_nCtrlID = 0;
    }
    rt->subclassed.clear();
    rt->temporary.clear();
    if (w->m_pRuntime == rt) w->m_pRuntime = nullptr;
    if (w != frame_ && w->m_hWnd) {
      DestroyWindow(w->m_hWnd);
      w->m_hWnd = nullptr;
    }
    if (auto* page = dynamic_cast<CPropertyPage*>(w)) page->m_bCreated = FALSE;
  }

  CPropertySheet* sheet() const { return dynamic_cast<CPropertySheet*>(frame_); }
  CPropertyPage* page(size_t i) const { return static_cast<CPropertyPage*>(windows_[i]); }
  void sheet_ok();
  void sheet_cancel();
  void sheet_apply();

  CWnd* frame_;
  HWND frame_hwnd_ = nullptr;
  ui::Prompt prompt_;
  std::vector<std::unique_ptr<DialogRuntime>> runtimes_;
  std::vector<CDialog*> windows_;
  size_t active_ = 0;
  bool closed_ = false;
  int result_ = IDCANCEL;
};

bool ModalHost::select_page(int index) {
  if (!sheet() || closed_ || index < 0 || static_cast<size_t>(index) >= windows_.size()) return false;
  size_t to = static_cast<size_t>(index);
  if (to == active_) return true;
  if (!page(active_)->OnKillActive()) return false;
  size_t from = active_;
  active_ = to;
  create(to);
  if (closed_) return true;
  if (!page(to)->OnSetActive()) {
    active_ = from;
    return false;
  }
  sheet()->m_nActive = index;
  return true;
}

bool ModalHost::press(int id) {
  if (closed_) return false;
  if (CPropertySheet* s = sheet()) {
    if (id == IDOK) {
      sheet_ok();
      return closed_;
    }
    if (id == IDCANCEL) {
      sheet_cancel();
      return closed_;
    }
    if (id == ID_APPLY_NOW && !(s->m_psh.dwFlags & PSH_NOAPPLYNOW)) {
      sheet_apply();
      return closed_;
    }
  }
  ui::Control* c = prompt_.pages[active_].find(id);
  if (c) {
    if (!c->enabled || !c->visible) return false;
    if (c->kind == "check") {
      DWORD kind = style(id) & 0xF;
      c->check = (kind == BS_3STATE || kind == BS_AUTO3STATE) ? (c->check + 1) % 3 : (c->check ? 0 : 1);
    } else if (c->kind == "radio") {
      choose_radio(id);
    } else if (c->kind != "button") {
      return false;
    }
  } else if (sheet() || (id != IDOK && id != IDCANCEL)) {
    // Enter and Escape answer a dialog without buttons of those ids; nothing else can be pressed.
    return false;
  }
  notify(window(), id, BN_CLICKED);
  return closed_;
}

void ModalHost::sheet_ok() {
  if (!page(active_)->OnKillActive()) return;
  for (size_t i = 0; i < windows_.size(); ++i) {
    if (!attached(i)) continue;
    if (!page(i)->UpdateData(TRUE)) {
      if (i != active_) select_page(static_cast<int>(i));
      return;
    }
  }
  for (size_t i = 0; i < windows_.size() && !closed_; ++i) {
    if (!attached(i)) continue;
    if (!page(i)->OnApply()) {
      if (i != active_) select_page(static_cast<int>(i));
      return;
    }
    page(i)->SetModified(FALSE);
  }
  end(IDOK);
}

void ModalHost::sheet_cancel() {
  for (size_t i = 0; i < windows_.size(); ++i)
    if (attached(i) && !page(i)->OnQueryCancel()) return;
  for (size_t i = 0; i < windows_.size() && !closed_; ++i)
    if (attached(i)) page(i)->OnReset();
  end(IDCANCEL);
}

void ModalHost::sheet_apply() {
  if (!page(active_)->OnKillActive()) return;
  for (size_t i = 0; i < windows_.size() && !closed_; ++i) {
    if (!attached(i) || !page(i)->IsModified()) continue;
    if (!page(i)->UpdateData(TRUE) || !page(i)->OnApply()) return;
    page(i)->SetModified(FALSE);
  }
}

}  // namespace afx

// ---- CDialog ----
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate) { m_pParentWnd = pParentWnd; }

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
  if (m_pRuntime) return -1;
  const AFX_DLGTEMPLATE* t = AfxLoadDialogTemplate(m_nIDTemplate);
  if (!t) return -1;
  afx::ModalHost host(this, ui::PromptKind::Dialog, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
  host.prompt().id = static_cast<int>(m_nIDTemplate);
  host.prompt().caption = t->caption ? t->caption : "";
  host.add(this, *t, m_nIDTemplate);
  host.open_frame();
  host.create(0);
  if (!host.closed()) ui::current_user().drive(host);
  return host.result();
}

void CDialog::EndDialog(int nResult) {
  if (m_pRuntime && m_pRuntime->host) m_pRuntime->host->end(nResult);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  if (LOWORD(wParam) == IDOK) {
    OnOK();
    return TRUE;
  }
  if (LOWORD(wParam) == IDCANCEL) {
    OnCancel();
    return TRUE;
  }
  return FALSE;
}

// ---- Property pages and sheets ----
CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate), m_psp{}, m_nIDCaption(nIDCaption) {
  m_psp.dwSize = sizeof(m_psp);
  m_psp.pszTemplate = MAKEINTRESOURCEA(nIDTemplate);
  if (nIDCaption) {
    m_strCaption.LoadString(nIDCaption);
    m_psp.dwFlags |= PSP_USETITLE;
  }
}

CPropertyPage::~CPropertyPage() {
  if (m_pSheet) m_pSheet->RemovePage(this);
}

BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) : m_psh{}, m_nIDCaption(nIDCaption) {
  m_strCaption.LoadString(nIDCaption);
  m_psh.dwSize = sizeof(m_psh);
  m_psh.dwFlags = PSH_PROPSHEETPAGE;
  m_psh.nStartPage = iSelectPage;
  m_pParentWnd = pParentWnd;
}

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) : m_psh{}, m_strCaption(pszCaption) {
  m_psh.dwSize = sizeof(m_psh);
  m_psh.dwFlags = PSH_PROPSHEETPAGE;
  m_psh.nStartPage = iSelectPage;
  m_pParentWnd = pParentWnd;
}

CPropertySheet::~CPropertySheet() {
  for (CPropertyPage* p : m_pages) p->m_pSheet = nullptr;
}

void CPropertySheet::AddPage(CPropertyPage* pPage) {
  if (!pPage || m_pHost || std::find(m_pages.begin(), m_pages.end(), pPage) != m_pages.end()) return;
  m_pages.push_back(pPage);
  pPage->m_pSheet = this;
  m_psh.nPages = static_cast<UINT>(m_pages.size());
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) {
  if (m_pHost) return;
  auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
  if (it == m_pages.end()) return;
  (*it)->m_pSheet = nullptr;
  m_pages.erase(it);
  m_psh.nPages = static_cast<UINT>(m_pages.size());
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
  return nPage >= 0 && static_cast<size_t>(nPage) < m_pages.size() ? m_pages[static_cast<size_t>(nPage)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(m_nActive); }

BOOL CPropertySheet::SetActivePage(int nPage) {
  if (m_pHost) return m_pHost->select_page(nPage);
  if (!GetPage(nPage)) return FALSE;
  m_psh.nStartPage = static_cast<UINT>(nPage);
  return TRUE;
}

void CPropertySheet::SetTitle(LPCTSTR lpszText, UINT /*nStyle*/) {
  m_strCaption = lpszText;
  if (m_pHost) m_pHost->prompt().caption = m_strCaption.str();
}

void CPropertySheet::EndDialog(int nEndID) {
  if (m_pHost) m_pHost->end(nEndID);
}

namespace {

// Clears the sheet's pointer to its host however DoModal ends.
struct HostBinding {
  afx::ModalHost*& slot;
  HostBinding(afx::ModalHost*& s, afx::ModalHost* host) : slot(s) { slot = host; }
  ~HostBinding() { slot = nullptr; }
};

}  // namespace

INT_PTR CPropertySheet::DoModal() {
  if (m_pHost || m_pages.empty()) return -1;
  std::vector<const AFX_DLGTEMPLATE*> templates;
  for (CPropertyPage* p : m_pages) {
    const AFX_DLGTEMPLATE* t = AfxLoadDialogTemplate(p->GetTemplateID());
    if (!t) return -1;
    templates.push_back(t);
  }
  afx::ModalHost host(this, ui::PromptKind::PropertySheet, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
  HostBinding binding(m_pHost, &host);
  m_psh.hwndParent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  m_psh.pszCaption = m_strCaption;
  host.prompt().id = static_cast<int>(m_nIDCaption);
  host.prompt().caption = m_strCaption.str();
  host.prompt().style = m_psh.dwFlags;
  for (size_t i = 0; i < m_pages.size(); ++i) {
    CPropertyPage* p = m_pages[i];
    p->m_bModified = FALSE;
    host.add(p, *templates[i], p->GetTemplateID());
    if (!p->m_strCaption.IsEmpty()) host.prompt().pages.back().caption = p->m_strCaption.str();
  }
  host.open_frame();
  size_t start = std::min<size_t>(m_psh.nStartPage, m_pages.size() - 1);
  m_nActive = static_cast<int>(start);
  host.set_active(start);
  host.create(start);
  if (!host.closed()) m_pages[start]->OnSetActive();
  if (!host.closed()) ui::current_user().drive(host);
  return host.result();
}
