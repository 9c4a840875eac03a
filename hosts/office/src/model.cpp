// The Office object model: application, documents over real files, windows, command bars with
// their controls, Word's templates and add-ins, Excel's dialogs, and the application events.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "hostsupport/hostsupport.h"
#include "office/host.h"
#include "ui/winui.h"
#include "win/machine.h"
#include "win/winfile.h"
#include "win/winuser.h"

namespace office {

namespace {

IDispatch* as_dispatch(IDispatch* d) { return d; }

com::Variant nothing() {
  com::Variant v;
  v.vt = VT_DISPATCH;
  v.pdispVal = nullptr;
  return v;
}

// The events interface of each host's application.
const IID& events_iid(App app) {
  switch (app) {
    case App::Word: return IID_WordApplicationEvents;
    case App::Excel: return IID_ExcelAppEvents;
    case App::PowerPoint: return IID_PowerPointEApplication;
  }
  return IID_WordApplicationEvents;
}

// A number the host raises when saving fails, and when a file cannot be opened.
int save_failure(App app) { return app == App::Word ? kWordCommandFailed : app == App::Excel ? 1004 : -2147467259; }
// A collection without the member asked for: Word's own number, else "invalid procedure call".
int missing_member(App app) { return app == App::Word ? kWordNoSuchMember : 5; }
int open_failure(App app) { return app == App::Word ? 5174 : app == App::Excel ? 1004 : -2147467259; }

std::string file_name_of(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---- Collections, made when asked for: views over the application's lists. ----

class Documents : public com::DispatchImpl<> {
 public:
  explicit Documents(com::Ptr<Application> app) : app_(std::move(app)) {
    property("Count", [this](com::Args&) { return com::Variant(static_cast<int32_t>(app_->documents().size())); });
    method("Item", {"Index"}, [this](com::Args& a) {
      auto& docs = app_->documents();
      if (a[0].vt == VT_BSTR) {
        std::string wanted = a.str(0);
        for (auto& d : docs)
          if (win::iequals(d->name(), wanted) || win::iequals(d->full_name(), wanted)) return com::Variant(as_dispatch(d.get()));
      } else {
        int32_t i = a.i4(0);
        if (i >= 1 && static_cast<size_t>(i) <= docs.size()) return com::Variant(as_dispatch(docs[i - 1].get()));
      }
      app_->raise(app_->app() == App::Word ? kWordNoSuchMember : 9, "The requested member of the collection does not exist.");
    }).id(DISPID_VALUE);
    method("Open", {"FileName"}, [this](com::Args& a) {
      return com::Variant(as_dispatch(app_->open_document(a.str(0)).get()));
    });
    method("Add", [this](com::Args&) { return com::Variant(as_dispatch(app_->new_document().get())); });
  }

 private:
  com::Ptr<Application> app_;
};

class Revisions : public com::DispatchImpl<> {
 public:
  explicit Revisions(com::Ptr<Document> doc) : doc_(std::move(doc)) {
    property("Count", [this](com::Args&) { return com::Variant(static_cast<int32_t>(doc_->revisions())); });
  }

 private:
  com::Ptr<Document> doc_;
};

class WordSystem : public com::DispatchImpl<> {
 public:
  explicit WordSystem(int* cursor) {
    property("Cursor", [cursor](com::Args&) { return com::Variant(static_cast<int32_t>(*cursor)); },
             [cursor](com::Args&, const com::Variant& v) { *cursor = v.to_i4(); });
  }
};

class AddInObject : public com::DispatchImpl<> {
 public:
  AddInObject(com::Ptr<Application> app, com::Ptr<Template> t) : app_(std::move(app)), t_(std::move(t)) {
    property("Name", [this](com::Args&) { return com::Variant(t_->name()); }).id(DISPID_VALUE);
    property("FullName", [this](com::Args&) { return com::Variant(t_->full_name()); });
    property("Installed", [this](com::Args&) { return com::Variant(t_->installed); },
             [this](com::Args&, const com::Variant& v) { app_->install(*t_, v.to_bool()); });
  }

 private:
  com::Ptr<Application> app_;
  com::Ptr<Template> t_;
};

class AddIns : public com::DispatchImpl<> {
 public:
  explicit AddIns(com::Ptr<Application> app) : app_(std::move(app)) {
    property("Count", [this](com::Args&) { return com::Variant(static_cast<int32_t>(addins().size())); });
    method("Item", {"Index"}, [this](com::Args& a) {
      auto list = addins();
      if (a[0].vt == VT_BSTR) {
        std::string wanted = a.str(0);
        for (auto& t : list)
          if (win::iequals(t->name(), wanted) || win::iequals(t->full_name(), wanted)) return wrap(t);
      } else {
        int32_t i = a.i4(0);
        if (i >= 1 && static_cast<size_t>(i) <= list.size()) return wrap(list[i - 1]);
      }
      app_->raise(kWordNoSuchMember, "The requested member of the collection does not exist.");
    }).id(DISPID_VALUE);
    method("Add", {"FileName", "Install"}, [this](com::Args& a) {
      std::string name = a.str(0);
      std::string path = name;
      if (name.find('\\') == std::string::npos) {
        path.clear();
        for (const char* folder : {kWordTemplateFolder, kWordStartupFolder}) {
          std::string candidate = std::string(folder) + "\\" + name;
          if (GetFileAttributesA(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) {
            path = candidate;
            break;
          }
        }
        if (path.empty()) app_->raise(5174, "This file could not be found.\r\n(" + name + ")");
      }
      Template* t = nullptr;
      for (auto& existing : app_->templates())
        if (win::iequals(existing->full_name(), win::full_windows_path(path))) t = existing.get();
      if (!t) t = app_->load_template(path);
      if (!a.has(1) || a.boolean(1)) app_->install(*t, true);
      return wrap(com::Ptr<Template>(t));
    }).optional_from(1);
  }

 private:
  std::vector<com::Ptr<Template>> addins() const {
    std::vector<com::Ptr<Template>> list;
    for (auto& t : app_->templates())
      if (!win::iequals(t->name(), "Normal.dot")) list.push_back(t);
    return list;
  }
  com::Variant wrap(const com::Ptr<Template>& t) { return com::Variant(com::make<AddInObject>(app_, t)); }
  com::Ptr<Application> app_;
};

class Templates : public com::DispatchImpl<> {
 public:
  explicit Templates(com::Ptr<Application> app) : app_(std::move(app)) {
    property("Count", [this](com::Args&) { return com::Variant(static_cast<int32_t>(loaded().size())); });
    method("Item", {"Index"}, [this](com::Args& a) {
      auto list = loaded();
      int32_t i = a.i4(0);
      if (i < 1 || static_cast<size_t>(i) > list.size())
        app_->raise(kWordNoSuchMember, "The requested member of the collection does not exist.");
      return com::Variant(as_dispatch(list[i - 1].get()));
    }).id(DISPID_VALUE);
  }

 private:
  // Normal.dot and the installed global templates.
  std::vector<com::Ptr<Template>> loaded() const {
    std::vector<com::Ptr<Template>> list;
    for (auto& t : app_->templates())
      if (t->installed) list.push_back(t);
    return list;
  }
  com::Ptr<Application> app_;
};

class Dialog : public com::DispatchImpl<> {
 public:
  explicit Dialog(com::Ptr<Application> app) : app_(std::move(app)) {
    // Excel's Save As: True when the workbook was saved, False when the user cancelled.
    method("Show", {"Arg1"}, [this](com::Args&) {
      Document* doc = app_->active();
      if (!doc) app_->raise(1004, "Show method of Dialog class failed");
      ui::Prompt prompt;
      prompt.kind = ui::PromptKind::FileSave;
      prompt.caption = "Save As";
      prompt.initial = doc->name();
      prompt.items = {"Microsoft Excel Workbook (*.xls)", "*.xls"};
      ui::Answer answer = ui::current_user_ptr()->ask(prompt);
      if (!answer.ok || answer.path.empty()) return com::Variant(false);
      doc->SaveAs(answer.path);
      return com::Variant(true);
    }).optional_from(0);
  }

 private:
  com::Ptr<Application> app_;
};

class Dialogs : public com::DispatchImpl<> {
 public:
  explicit Dialogs(com::Ptr<Application> app) : app_(std::move(app)) {
    method("Item", {"Index"}, [this](com::Args& a) {
      if (a.i4(0) != xlDialogSaveAs) app_->raise(1004, "Unable to get the Item property of the Dialogs class");
      return com::Variant(com::make<Dialog>(app_));
    }).id(DISPID_VALUE);
  }

 private:
  com::Ptr<Application> app_;
};

}  // namespace

// ---- Window ----

Window::Window(Application& app, Document& doc) : caption_(doc.name()), doc_(&doc) {
  Application* a = &app;
  property("Caption", [this](com::Args&) { return com::Variant(caption_); },
           [this, a](com::Args&, const com::Variant& v) {
             if (a->refuse_captions || win::fault_active("office.Window.Caption"))
               a->raise(kInvalidProperty, "Wrong number of arguments or invalid property assignment");
             caption_ = v.to_string();
           });
  property("Document", [this](com::Args&) { return doc_ ? com::Variant(as_dispatch(doc_)) : nothing(); });
}

// ---- Document ----

Document::Document(Application& app, std::string path_or_name, bool is_new)
    : app_(app), full_name_(std::move(path_or_name)), is_new_(is_new) {
  if (!is_new_) {
    std::ifstream in(win::to_host_path(full_name_), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    content_ = text.str();
  }
  window_ = com::make<Window>(app, *this);
  property("FullName", [this](com::Args&) {
    if (win::fault_active("office.Document.FullName")) throw com::Error(E_FAIL, "Unspecified error");
    return com::Variant(full_name_);
  });
  property("Name", [this](com::Args&) { return com::Variant(name()); });
  property("Path", [this](com::Args&) { return com::Variant(folder()); });
  property("Saved", [this](com::Args&) { return com::Variant(!dirty_); },
           [this](com::Args&, const com::Variant& v) { dirty_ = !v.to_bool(); });
  method("Save", [this](com::Args&) {
    Save();
    return com::Variant();
  });
  method("SaveAs", {"FileName"}, [this](com::Args& a) {
    SaveAs(a.str(0));
    return com::Variant();
  });
  method("Close", {"SaveChanges"}, [this](com::Args&) {
    Close();
    return com::Variant();
  }).optional_from(0);
  property("Revisions", [this](com::Args&) { return com::Variant(com::make<Revisions>(com::Ptr<Document>(this))); });
  method("AcceptAllRevisions", [this](com::Args&) {
    if (win::fault_active("office.AcceptAllRevisions")) app_.raise(kWordCommandFailed, "Command failed");
    revisions_ = 0;
    return com::Variant();
  });
  property("TrackRevisions", [this](com::Args&) { return com::Variant(track_); },
           [this](com::Args&, const com::Variant& v) { track_ = v.to_bool(); });
  property("Content", [this](com::Args&) { return com::Variant(content_); },
           [this](com::Args&, const com::Variant& v) { edit(v.to_string()); });
}

std::string Document::name() const { return is_new_ ? full_name_ : file_name_of(full_name_); }

std::string Document::folder() const {
  if (is_new_) return {};
  size_t slash = full_name_.find_last_of('\\');
  return slash == std::string::npos ? std::string() : full_name_.substr(0, slash);
}

void Document::edit(const std::string& text) {
  content_ = text;
  dirty_ = true;
}

void Document::write_to(const std::string& windows_path) {
  const std::string host = win::to_host_path(windows_path);
  DWORD attrs = GetFileAttributesA(windows_path.c_str());
  if (host.empty() || win::fault_active("office.Save") ||
      (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY)))
    app_.raise(save_failure(app_.app()), "The file " + file_name_of(windows_path) + " is read-only or cannot be written.");
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out << content_;
  out.close();
  if (!out) app_.raise(save_failure(app_.app()), "The file " + file_name_of(windows_path) + " cannot be written.");
}

void Document::Save() {
  if (is_new_) {
    ui::Prompt prompt;
    prompt.kind = ui::PromptKind::FileSave;
    prompt.caption = "Save As";
    prompt.initial = name();
    ui::Answer answer = ui::current_user_ptr()->ask(prompt);
    if (!answer.ok || answer.path.empty()) app_.raise(save_failure(app_.app()), "Command failed");
    SaveAs(answer.path);
    return;
  }
  write_to(full_name_);
  dirty_ = false;
}

void Document::SaveAs(const std::string& windows_path) {
  const std::string full = win::full_windows_path(windows_path);
  if (full.empty()) app_.raise(save_failure(app_.app()), "The file name is not valid.");
  write_to(full);
  full_name_ = win::true_case_path(full);
  if (full_name_.empty()) full_name_ = full;
  is_new_ = false;
  dirty_ = false;
}

void Document::Close() {
  // A failing close leaves the document open, or with office.Close.closes it closes first and
  // still reports the failure, as a host may do.
  const bool fail_5155 = win::fault_active("office.Close.5155"), fail_efail = win::fault_active("office.Close.E_FAIL");
  if ((fail_5155 || fail_efail) && win::fault_active("office.Close.closes")) {
    com::Ptr<Document> self(this);
    app_.remove_document(this);
    if (fail_5155) app_.raise(kCloseFailed, "The document cannot be closed now.");
    throw com::Error(E_FAIL, "Unspecified error");
  }
  if (fail_5155) app_.raise(kCloseFailed, "The document cannot be closed now.");
  if (fail_efail) throw com::Error(E_FAIL, "Unspecified error");
  com::Ptr<Document> self(this);  // alive through the events
  if (dirty_) {
    const std::string question = "Do you want to save the changes you made to " + name() + "?";
    int answer = MessageBoxA(nullptr, question.c_str(), app_name(app_.app()), MB_YESNOCANCEL | MB_ICONWARNING);
    if (answer == IDCANCEL || answer == 0) app_.raise(save_failure(app_.app()), "Command failed");
    if (answer == IDYES) Save();
  }
  VARIANT_BOOL cancel = VARIANT_FALSE;
  com::Variant cancel_ref;
  cancel_ref.vt = VT_BYREF | VT_BOOL;
  cancel_ref.pboolVal = &cancel;
  switch (app_.app()) {
    case App::Word: app_.fire("DocumentBeforeClose", {com::Variant(as_dispatch(this)), cancel_ref}); break;
    case App::Excel: app_.fire("WorkbookBeforeClose", {com::Variant(as_dispatch(this)), cancel_ref}); break;
    case App::PowerPoint: app_.fire("PresentationClose", {com::Variant(as_dispatch(this))}); break;
  }
  cancel_ref.vt = VT_EMPTY;
  if (cancel != VARIANT_FALSE && app_.app() != App::PowerPoint) return;
  app_.remove_document(this);
}

// ---- Controls and bars ----

OfficeBars::OwnerRef OfficeBars::ref(Application& app) { return com::Ptr<Application>(&app); }

hostsupport::BarErrors OfficeBars::errors(const Application& app) {
  return {{missing_member(app.app()), "The requested member of the collection does not exist."},
          {kInvalidProperty, "Invalid property assignment"},
          {-2147467259, "The control has no command bar."},
          {-2147467259, "The control has no controls."}};
}

Control::Control(Application& app, CommandBar* parent, int type)
    : BarControl(app, parent, type), points_(this) {
  points_.add(IID_CommandBarButtonEvents);
  property("OnAction", [this](com::Args&) { return com::Variant(on_action); },
           [this](com::Args&, const com::Variant& v) { on_action = v.to_string(); });
  property("Index", [this](com::Args&) {
    if (!this->parent()) owner_.raise(-2147467259, "The control was deleted.");
    return com::Variant(static_cast<int32_t>(this->parent()->index_of(this)));
  });
  method("Execute", [this](com::Args&) {
    if (auto e = click()) owner_.host().report_addin_error("Click", *e);
    return com::Variant();
  });
}

Control::~Control() { points_.clear_all(); }

HRESULT Control::EnumConnectionPoints(IEnumConnectionPoints** e) {
  if (e) *e = nullptr;
  return E_NOTIMPL;
}

std::optional<com::Error> Control::click() {
  VARIANT_BOOL cancel = VARIANT_FALSE;
  com::Variant cancel_ref;
  cancel_ref.vt = VT_BYREF | VT_BOOL;
  cancel_ref.pboolVal = &cancel;
  com::Ptr<Control> keep(this);
  auto point = points_.point(IID_CommandBarButtonEvents);
  std::optional<com::Error> e = point->fire("Click", {com::Variant(as_dispatch(this)), cancel_ref});
  cancel_ref.vt = VT_EMPTY;
  return e;
}

void Control::disconnect_all() {
  points_.clear_all();
  if (sub_bar())
    for (auto& c : sub_bar()->controls()) c->disconnect_all();
}

CommandBar::CommandBar(Application& app, std::string name) : BarModel(app, std::move(name)) {
  method("FindControl", {"Type", "Id", "Tag", "Visible", "Recursive"}, [this](com::Args& a) {
    const bool recursive = a.has(4) && a.boolean(4);
    if (!a.has(2)) return nothing();
    Control* c = find_tag(a.str(2), recursive);
    return c ? com::Variant(as_dispatch(c)) : nothing();
  }).optional_from(0);
}

com::Ptr<Control> CommandBar::add(int type, int before) {
  auto c = BarModel::add(type, before);
  if (owner_.app() == App::Word && !name().empty() && owner_.customization_context()) {
    Template* t = owner_.customization_context();
    if (!win::iequals(t->name(), "Normal.dot")) c->owner = t->full_name();
    t->saved = false;
  }
  return c;
}

Control* CommandBar::find_tag(const std::string& tag, bool recursive) const {
  for (auto& c : controls_) {
    if (c->tag == tag) return c.get();
    if (recursive && c->sub_bar())
      if (Control* inner = c->sub_bar()->find_tag(tag, true)) return inner;
  }
  return nullptr;
}

// ---- Templates ----

Template::Template(Application&, std::string full_name) : full_name_(std::move(full_name)) {
  property("Name", [this](com::Args&) { return com::Variant(name()); }).id(DISPID_VALUE);
  property("FullName", [this](com::Args&) { return com::Variant(full_name_); });
  property("Path", [this](com::Args&) {
    size_t slash = full_name_.find_last_of('\\');
    return com::Variant(slash == std::string::npos ? std::string() : full_name_.substr(0, slash));
  });
  property("Saved", [this](com::Args&) { return com::Variant(saved); },
           [this](com::Args&, const com::Variant& v) { saved = v.to_bool(); });
}

std::string Template::name() const { return file_name_of(full_name_); }

// ---- Application ----

Application::Application(Host& host, App app) : host_(host), app_(app), points_(this) {
  points_.add(events_iid(app));
  auto menu = [this](const std::string& bar, std::initializer_list<const char*> captions) {
    auto b = com::make<CommandBar>(*this, bar);
    for (const char* caption : captions) b->add(msoControlPopup, 0)->caption = caption;
    bars_.push_back(b);
  };
  if (app == App::Excel) {
    menu("Worksheet Menu Bar", {"&File", "&Edit", "&View", "&Insert", "F&ormat", "&Tools", "&Data", "&Window", "&Help"});
    menu("Chart Menu Bar", {"&File", "&Edit", "&View", "&Insert", "F&ormat", "&Tools", "&Chart", "&Window", "&Help"});
  } else if (app == App::Word) {
    menu("Menu Bar", {"&File", "&Edit", "&View", "&Insert", "F&ormat", "&Tools", "T&able", "&Window", "&Help"});
  } else {
    menu("Menu Bar", {"&File", "&Edit", "&View", "&Insert", "F&ormat", "&Tools", "Sli&de Show", "&Window", "&Help"});
  }
  menu("Standard", {});
  if (app == App::Word) {
    templates_.push_back(com::make<Template>(*this, std::string(kWordTemplateFolder) + "\\Normal.dot"));
    templates_.back()->installed = true;
    context_ = templates_.back().get();
  }

  property("Name", [this](com::Args&) { return com::Variant(app_name(app_)); }).id(DISPID_VALUE);
  property("Visible", [](com::Args&) { return com::Variant(true); });
  property("CommandBars", [this](com::Args& a) {
    if (a.has(0)) return hostsupport::BarList<OfficeBars>::item(com::Ptr<Application>(this), a);
    return com::Variant(com::make<hostsupport::BarList<OfficeBars>>(com::Ptr<Application>(this)));
  }, {}, {"Index"}).optional_from(0);
  auto documents = [this](com::Args&) { return com::Variant(com::make<Documents>(com::Ptr<Application>(this))); };
  auto active_doc = [this](com::Args&) {
    if (active_) return com::Variant(as_dispatch(active_));
    if (app_ == App::Excel) return nothing();
    raise(app_ == App::Word ? kWordNoDocument : -2147467259, "This command is not available because no document is open.");
  };
  property("ActiveWindow", [this](com::Args&) {
    if (active_) return com::Variant(as_dispatch(&active_->window()));
    if (app_ == App::Excel) return nothing();
    raise(app_ == App::Word ? kWordNoDocument : -2147467259, "This command is not available because no document is open.");
  });
  if (app == App::Word) {
    property("Documents", documents);
    property("ActiveDocument", active_doc);
    property("System", [this](com::Args&) { return com::Variant(com::make<WordSystem>(&system_cursor_)); });
    property("AddIns", [this](com::Args&) { return com::Variant(com::make<AddIns>(com::Ptr<Application>(this))); });
    property("Templates", [this](com::Args&) { return com::Variant(com::make<Templates>(com::Ptr<Application>(this))); });
    property("CustomizationContext", [this](com::Args&) { return com::Variant(as_dispatch(context_)); },
             [this](com::Args&, const com::Variant& v) {
               IDispatch* d = v.vt == VT_DISPATCH ? v.pdispVal : nullptr;
               for (auto& t : templates_)
                 if (d && d == as_dispatch(t.get())) {
                   context_ = t.get();
                   return;
                 }
               raise(13, "Type mismatch");
             });
  } else if (app == App::Excel) {
    property("Workbooks", documents);
    property("ActiveWorkbook", active_doc);
    property("Cursor", [this](com::Args&) { return com::Variant(static_cast<int32_t>(cursor_ ? cursor_ : xlDefault)); },
             [this](com::Args&, const com::Variant& v) { cursor_ = v.to_i4(); });
    property("Dialogs", [this](com::Args& a) {
      auto dialogs = com::make<Dialogs>(com::Ptr<Application>(this));
      if (!a.has(0)) return com::Variant(dialogs);
      return com::Dispatch(dialogs.get()).call("Item", {a.value(0)});
    }, {}, {"Index"}).optional_from(0);
  } else {
    property("Presentations", documents);
    property("ActivePresentation", active_doc);
  }
}

Application::~Application() { points_.clear_all(); }

HRESULT Application::EnumConnectionPoints(IEnumConnectionPoints** e) {
  if (e) *e = nullptr;
  return E_NOTIMPL;
}

void Application::raise(int number, const std::string& description) const {
  throw com::Error(hostsupport::error_hresult(number), description, app_name(app_));
}

CommandBar* Application::bar(const std::string& name) const {
  for (auto& b : bars_)
    if (win::iequals(b->name(), name)) return b.get();
  return nullptr;
}

void Application::fire(const char* event, std::initializer_list<com::Variant> args) {
  if (auto e = points_.point(events_iid(app_))->fire(event, args)) host_.report_addin_error(event, *e);
}

void Application::activate(Document* doc) {
  active_ = doc;
  if (!doc) return;
  com::Variant d(as_dispatch(doc)), w(as_dispatch(&doc->window()));
  if (app_ == App::Word) fire("DocumentChange", {});
  fire("WindowActivate", {d, w});
}

std::string Application::next_new_name() {
  ++new_count_;
  const char* base = app_ == App::Word ? "Document" : app_ == App::Excel ? "Book" : "Presentation";
  return base + std::to_string(new_count_);
}

com::Ptr<Document> Application::open_document(const std::string& path) {
  const std::string full = win::full_windows_path(path);
  const DWORD attrs = full.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(full.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY) || win::fault_active("office.Open"))
    raise(open_failure(app_), "This file could not be found.\r\n(" + path + ")");
  const std::string spelt = win::true_case_path(full);
  for (auto& d : documents_)
    if (win::iequals(d->full_name(), spelt)) {
      activate(d.get());
      return d;
    }
  auto doc = com::make<Document>(*this, spelt.empty() ? full : spelt, false);
  documents_.push_back(doc);
  com::Variant d(as_dispatch(doc.get()));
  switch (app_) {
    case App::Word: fire("DocumentOpen", {d}); break;
    case App::Excel: fire("WorkbookOpen", {d}); break;
    case App::PowerPoint: fire("PresentationOpen", {d}); break;
  }
  activate(doc.get());
  return doc;
}

com::Ptr<Document> Application::new_document() {
  auto doc = com::make<Document>(*this, next_new_name(), true);
  documents_.push_back(doc);
  com::Variant d(as_dispatch(doc.get()));
  switch (app_) {
    case App::Word: fire("NewDocument", {d}); break;
    case App::Excel: fire("NewWorkbook", {d}); break;
    case App::PowerPoint: fire("NewPresentation", {d}); break;
  }
  activate(doc.get());
  return doc;
}

void Application::remove_document(Document* doc) {
  com::Ptr<Document> keep(doc);
  auto it = std::find_if(documents_.begin(), documents_.end(), [doc](const com::Ptr<Document>& d) { return d.get() == doc; });
  if (it == documents_.end()) return;
  documents_.erase(it);
  doc->window().detach();
  if (active_ == doc) active_ = nullptr;
  if (app_ == App::Word) fire("DocumentChange", {});
  if (!active_ && !documents_.empty()) activate(documents_.back().get());
}

void Application::install(Template& t, bool on) {
  if (on == t.installed) return;
  t.installed = on;
  if (on) {
    for (auto& c : t.carried) {
      CommandBar* b = c->parent();
      if (!b) continue;
      auto& list = b->controls();
      CommandBar* menu = b;
      // Before the bar's "&Window" menu when it has one, else at the end.
      Control* window = menu->find_caption("&Window", false);
      int at = window ? menu->index_of(window) : 0;
      if (at >= 1)
        list.insert(list.begin() + (at - 1), c);
      else
        list.push_back(c);
    }
    t.carried.clear();
    return;
  }
  for (auto& b : bars_) {
    auto& list = b->controls();
    for (auto it = list.begin(); it != list.end();) {
      if (win::iequals((*it)->owner, t.full_name())) {
        t.carried.push_back(*it);
        it = list.erase(it);
      } else {
        ++it;
      }
    }
  }
  if (context_ == &t) context_ = templates_.front().get();
}

Template* Application::load_template(const std::string& windows_path) {
  const std::string full = win::full_windows_path(windows_path);
  std::ifstream in(win::to_host_path(full), std::ios::binary);
  if (!in) raise(5174, "This file could not be found.\r\n(" + windows_path + ")");
  std::ostringstream text;
  text << in.rdbuf();
  TemplateParse parsed = parse_template(text.str());
  if (!parsed.error.empty()) raise(5981, "The template " + file_name_of(full) + " is damaged: " + parsed.error);
  std::string spelt = win::true_case_path(full);
  auto t = com::make<Template>(*this, spelt.empty() ? full : spelt);
  for (const TemplatePopup& p : parsed.popups) {
    CommandBar* b = bar(p.bar);
    if (!b) continue;
    auto popup = com::make<Control>(*this, b, msoControlPopup);
    popup->caption = p.caption;
    popup->tag = p.tag;
    popup->owner = t->full_name();
    for (auto& [caption, tag] : p.buttons) {
      auto button = popup->sub_bar()->add(msoControlButton, 0);
      button->caption = caption;
      button->tag = tag;
    }
    t->carried.push_back(popup);
  }
  templates_.push_back(t);
  return t.get();
}

void Application::disconnect_all() {
  points_.clear_all();
  for (auto& b : bars_)
    for (auto& c : b->controls()) c->disconnect_all();
  for (auto& t : templates_)
    for (auto& c : t->carried) c->disconnect_all();
}

}  // namespace office
