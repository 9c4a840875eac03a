// The object models of the two hosts: command bars, controls and their event sources, the
// environment's selection and projects, and the add-in loading.
#include <algorithm>
#include <cstdio>
#include <functional>

#include "hostsupport/hostsupport.h"
#include "vbide/ide.h"
#include "win/machine.h"
#include "win/winreg.h"
#include "win/winuser.h"

namespace vbide {

namespace {

com::Variant dispatch_of(IDispatch* d) { return com::Variant(d); }

// The IDE's bars, to which an add-in adds its own.
class CommandBars : public hostsupport::BarList<VbBars> {
 public:
  explicit CommandBars(Ide& ide) : BarList(&ide) {
    method("Add", {"Name", "Position", "MenuBar", "Temporary"}, [this](com::Args& a) {
      Ide& ide = *owner_;
      const std::string name = a.has(0) ? a.str(0) : "Custom " + std::to_string(ide.bars().size() + 1);
      if (ide.bar(name)) ide.raise(5, "Invalid procedure call or argument");
      auto b = com::make<CommandBar>(ide, name, a.has(3) && a.boolean(3));
      if (a.has(1)) b->position = a.i4(1);
      ide.bars().push_back(b);
      return dispatch_of(b.get());
    }).optional_from(0);
  }
};

// The events object: a control's command-bar events, and the environment's selection events.
class Events : public com::DispatchImpl<> {
 public:
  Events(Ide& ide, com::Ptr<EventSource> selection) : ide_(ide), selection_(std::move(selection)) {
    if (ide.kind() == Kind::DTE) {
      expose_as(IID_DTEEvents);
      property("SelectionEvents", [this](com::Args&) { return dispatch_of(selection_.get()); });
    }
    property("CommandBarEvents", [this](com::Args& a) {
      com::Ptr<IDispatch> object = a.object(0);
      if (!object) ide_.raise(91, "Object variable or With block variable not set");
      for (auto& bar : ide_.bars()) {
        for (Control* c : all_controls(*bar))
          if (static_cast<IDispatch*>(c) == object.get()) return dispatch_of(ide_.control_events(*c).get());
      }
      ide_.raise(5, "Invalid procedure call or argument");
    }, {}, {"CommandBarControl"});
  }

 private:
  static std::vector<Control*> all_controls(CommandBar& bar) {
    std::vector<Control*> out;
    for (auto& c : bar.controls()) {
      out.push_back(c.get());
      if (c->sub_bar())
        for (Control* inner : all_controls(*c->sub_bar())) out.push_back(inner);
    }
    return out;
  }
  Ide& ide_;
  com::Ptr<EventSource> selection_;
};

// A file of the Basic IDE's component, or the environment's project item.
class FileNames : public com::DispatchImpl<> {
 public:
  FileNames(Ide& ide, std::string file, std::string kind, std::string project_kind, bool has_project)
      : ide_(ide), file_(std::move(file)), kind_(std::move(kind)), project_kind_(std::move(project_kind)) {
    method("FileNames", {"Index"}, [this](com::Args& a) {
      if (a.i4(0) != 1) ide_.raise(9, "Subscript out of range");
      return com::Variant(file_);
    });
    property("Name", [this](com::Args&) {
      const size_t slash = file_.find_last_of('\\');
      return com::Variant(slash == std::string::npos ? file_ : file_.substr(slash + 1));
    });
    property("Kind", [this](com::Args&) { return com::Variant(kind_); });
    if (has_project) property("ContainingProject", [this](com::Args&) { return project(); });
  }
  com::Variant project();

 private:
  Ide& ide_;
  std::string file_, kind_, project_kind_;
};

class ProjectObject : public com::DispatchImpl<> {
 public:
  ProjectObject(std::string name, std::string kind) : name_(std::move(name)), kind_(std::move(kind)) {
    property("Name", [this](com::Args&) { return com::Variant(name_); });
    property("Kind", [this](com::Args&) { return com::Variant(kind_); });
  }

 private:
  std::string name_, kind_;
};

com::Variant FileNames::project() { return com::Variant(com::make<ProjectObject>("", project_kind_)); }

// One entry of the environment's selected items: its project item (when a file is selected)
// and its project.
class SelectedItem : public com::DispatchImpl<> {
 public:
  SelectedItem(Ide& ide, const Project& p, std::optional<ProjectItem> item) {
    property("ProjectItem", [&ide, p, item](com::Args&) {
      if (!item) ide.raise(91, "Object variable or With block variable not set");
      return com::Variant(com::make<FileNames>(ide, item->file, item->kind, p.kind, true));
    });
    property("Project", [p](com::Args&) { return com::Variant(com::make<ProjectObject>(p.name, p.kind)); });
  }
};

class SelectedItems : public com::DispatchImpl<> {
 public:
  SelectedItems(Ide& ide, com::Ptr<SelectedItem> item) : ide_(ide), item_(std::move(item)) {
    property("Count", [this](com::Args&) { return com::Variant(static_cast<int32_t>(item_ ? 1 : 0)); });
    method("Item", {"Index"}, [this](com::Args& a) {
      if (!item_ || a.i4(0) != 1) ide_.raise(5, "Invalid procedure call or argument");
      return dispatch_of(item_.get());
    }).id(DISPID_VALUE);
  }

 private:
  Ide& ide_;
  com::Ptr<SelectedItem> item_;
};

class Document : public com::DispatchImpl<> {
 public:
  Document(Ide& ide, std::string file, std::optional<std::pair<Project, ProjectItem>> owner) {
    property("FullName", [file](com::Args&) { return com::Variant(file); });
    property("ProjectItem", [&ide, owner](com::Args&) {
      if (!owner) ide.raise(91, "Object variable or With block variable not set");
      return com::Variant(com::make<FileNames>(ide, owner->second.file, owner->second.kind, owner->first.kind, true));
    });
  }
};

class AddInInst : public com::DispatchImpl<> {
 public:
  explicit AddInInst(std::string progid) : progid_(std::move(progid)) {
    property("ProgId", [this](com::Args&) { return com::Variant(progid_); });
    property("Connect", [](com::Args&) { return com::Variant(true); });
  }

 private:
  std::string progid_;
};

}  // namespace

const char* kind_name(Kind kind) { return kind == Kind::VBE ? "Visual Basic" : "Visual Studio"; }

// ---- Controls and bars ----

hostsupport::BarErrors VbBars::errors(const Ide&) {
  const hostsupport::Refusal unsupported{438, "Object doesn't support this property or method"};
  return {{5, "Invalid procedure call or argument"}, unsupported, unsupported, unsupported};
}

void Control::detach() {
  set_parent(nullptr);
  for (auto& e : events) e->clear();
  events.clear();
  if (sub_bar()) sub_bar()->detach_all();
}

std::optional<com::Error> Control::click() {
  com::Ptr<Control> keep(this);
  auto sources = events;
  std::optional<com::Error> first;
  for (auto& source : sources) {
    VARIANT_BOOL handled = VARIANT_FALSE, cancel = VARIANT_FALSE;
    com::Variant handled_ref, cancel_ref;
    handled_ref.vt = VT_BYREF | VT_BOOL;
    handled_ref.pboolVal = &handled;
    cancel_ref.vt = VT_BYREF | VT_BOOL;
    cancel_ref.pboolVal = &cancel;
    auto e = source->fire("Click", {dispatch_of(this), handled_ref, cancel_ref});
    handled_ref.vt = VT_EMPTY;
    cancel_ref.vt = VT_EMPTY;
    if (e && !first) first = e;
  }
  return first;
}

CommandBar::CommandBar(Ide& ide, std::string name, bool temporary) : BarModel(ide, std::move(name)), temporary_(temporary) {
  property("Visible", [this](com::Args&) { return com::Variant(visible); },
           [this](com::Args&, const com::Variant& v) { visible = v.to_bool(); });
  property("Enabled", [this](com::Args&) { return com::Variant(enabled); },
           [this](com::Args&, const com::Variant& v) { enabled = v.to_bool(); });
  property("Position", [this](com::Args&) { return com::Variant(static_cast<int32_t>(position)); },
           [this](com::Args&, const com::Variant& v) { position = v.to_i4(); });
  method("Delete", [this](com::Args&) {
    auto& bars = owner_.bars();
    auto it = std::find_if(bars.begin(), bars.end(), [this](const com::Ptr<CommandBar>& b) { return b.get() == this; });
    if (it == bars.end()) owner_.raise(-2147467259, "The command bar was deleted.");
    com::Ptr<CommandBar> keep(this);
    bars.erase(it);
    detach_all();
    return com::Variant();
  });
}

void CommandBar::remove(const Control* c) {
  if (com::Ptr<Control> gone = BarModel::remove(c)) gone->detach();
}

void CommandBar::detach_all() {
  auto list = std::move(controls_);
  controls_.clear();
  for (auto& c : list) c->detach();
}

// ---- Event sources ----

EventSource::EventSource(const IID& iid) : iid_(iid), points_(this) { points_.add(iid); }
EventSource::~EventSource() { points_.clear_all(); }

HRESULT EventSource::EnumConnectionPoints(IEnumConnectionPoints** e) {
  if (e) *e = nullptr;
  return E_NOTIMPL;
}

std::optional<com::Error> EventSource::fire(std::string_view event, std::initializer_list<com::Variant> args) {
  com::Ptr<EventSource> self(this);
  return points_.point(iid_)->fire(event, args);
}

size_t EventSource::sinks() const { return points_.point(iid_)->count(); }

// ---- The host ----

Ide::Ide(Kind kind) : kind_(kind), selection_events_(com::make<EventSource>(IID_SelectionEvents)) {
  expose_as(kind == Kind::VBE ? IID_VBE : IID_DTE);
  set_error_source(kind == Kind::VBE ? "VBIDE" : "DTE");
  // The built-in bars: the menu bar with its Tools menu, and the standard toolbar.
  auto menu = com::make<CommandBar>(*this, "Menu Bar", false);
  menu->visible = true;
  for (const char* caption : {"&File", "&Edit", "&View", "&Tools", "&Help"}) {
    auto popup = menu->add(msoControlPopup, 0);
    popup->caption = caption;
  }
  bars_.push_back(menu);
  auto standard = com::make<CommandBar>(*this, "Standard", false);
  standard->visible = true;
  bars_.push_back(standard);
  // The Tools menu's own bar is reached by name as well.
  auto tools = com::make<CommandBar>(*this, "Tools", false);
  for (const char* caption : {"&Add-In Manager...", "&Options..."}) tools->add(msoControlButton, 0)->caption = caption;
  bars_.push_back(tools);

  property("Name", [this](com::Args&) { return com::Variant(std::string(kind_ == Kind::VBE ? "Microsoft Visual Basic" : "Microsoft Development Environment")); });
  property("Version", [this](com::Args&) { return com::Variant(std::string(kind_ == Kind::VBE ? "6.00" : "6.0")); });
  property("CommandBars", [this](com::Args&) { return com::Variant(com::make<CommandBars>(*this)); });
  property("Events", [this](com::Args&) { return com::Variant(com::make<Events>(*this, selection_events_)); });
  if (kind == Kind::VBE) {
    property("SelectedVBComponent", [this](com::Args&) {
      if (!component_ || component_->empty()) raise(91, "Object variable or With block variable not set");
      return com::Variant(com::make<FileNames>(*this, *component_, "", "", false));
    });
    property("LastUsedPath", [this](com::Args&) { return com::Variant(last_used_path); },
             [this](com::Args&, const com::Variant& v) { last_used_path = v.to_string(); });
  } else {
    property("FullName", [this](com::Args&) { return com::Variant(solution); });
    property("SelectedItems", [this](com::Args&) {
      com::Ptr<SelectedItem> item;
      if (has_selection_)
        if (const Project* p = project(selected_project_)) {
          std::optional<ProjectItem> file;
          for (const auto& i : p->items)
            if (!selected_file_.empty() && win::iequals(i.file, selected_file_)) file = i;
          item = com::make<SelectedItem>(*this, *p, file);
        }
      return com::Variant(com::make<SelectedItems>(*this, item));
    });
    property("ActiveDocument", [this](com::Args&) {
      if (!document_) raise(91, "Object variable or With block variable not set");
      std::optional<std::pair<Project, ProjectItem>> owner;
      for (const auto& p : projects_)
        for (const auto& i : p.items)
          if (!owner && win::iequals(i.file, *document_)) owner.emplace(p, i);
      return com::Variant(com::make<Document>(*this, *document_, owner));
    });
  }
}

Ide::~Ide() { quit(); }

void Ide::raise(int number, const std::string& description) const {
  throw com::Error(hostsupport::error_hresult(number), description, kind_ == Kind::VBE ? "VBIDE" : "DTE");
}

CommandBar* Ide::bar(const std::string& name) const {
  for (auto& b : bars_)
    if (win::iequals(b->name(), name)) return b.get();
  return nullptr;
}

com::Ptr<EventSource> Ide::control_events(Control& c) {
  auto source = com::make<EventSource>(IID_CommandBarControlEvents);
  c.events.push_back(source);
  return source;
}

void Ide::report_addin_error(const std::string& where, const com::Error& e) {
  addin_errors_.push_back(hostsupport::addin_error_text(where, e));
}

void Ide::start() {
  HKEY root = kind_ == Kind::VBE ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  const char* key = kind_ == Kind::VBE ? kVbeAddinsKey : kDteAddinsKey;
  const std::vector<std::string> progids = hostsupport::addins_to_load(root, key, 1);
  for (const std::string& progid : progids) connect(progid, 1);
}

bool Ide::connect(const std::string& progid, int mode) {
  for (auto& a : addins_)
    if (win::iequals(a.progid, progid)) return true;
  LoadedAddin loaded{progid, {}};
  try {
    loaded.object = com::Dispatch::create(progid);
  } catch (const com::Error& e) {
    report_addin_error(progid + " load", e);
    last_error_ = "The add-in " + progid + " could not be loaded: " + e.description();
    return false;
  }
  addins_.push_back(loaded);
  try {
    loaded.object.call("OnConnection", {dispatch_of(this), static_cast<int32_t>(mode),
                                        com::Variant(com::make<AddInInst>(progid)), com::Variant::missing()});
  } catch (const com::Error& e) {
    report_addin_error(progid + " OnConnection", e);
  }
  return true;
}

bool Ide::load_addin(const std::string& progid) { return connect(progid, 0); }

bool Ide::unload_addin(const std::string& progid) {
  for (auto it = addins_.begin(); it != addins_.end(); ++it) {
    if (!win::iequals(it->progid, progid)) continue;
    LoadedAddin gone = *it;
    addins_.erase(it);
    try {
      gone.object.call("OnDisconnection", {static_cast<int32_t>(1), com::Variant::missing()});
    } catch (const com::Error& e) {
      report_addin_error(progid + " OnDisconnection", e);
    }
    return true;
  }
  last_error_ = "The add-in " + progid + " is not loaded.";
  return false;
}

void Ide::quit() {
  auto addins = std::move(addins_);
  addins_.clear();
  for (auto& a : addins) {
    try {
      a.object.call("OnDisconnection", {static_cast<int32_t>(0), com::Variant::missing()});
    } catch (const com::Error& e) {
      report_addin_error(a.progid + " OnDisconnection", e);
    }
  }
  addins.clear();
  // The host drops its temporary bars as it closes and lets go of every sink.
  std::erase_if(bars_, [](const com::Ptr<CommandBar>& b) {
    if (b->temporary()) b->detach_all();
    return b->temporary();
  });
  for (auto& b : bars_) b->detach_all();
  selection_events_->clear();
}

bool Ide::click(const std::string& caption, const std::string& bar_name) {
  std::function<Control*(CommandBar&)> find = [&](CommandBar& bar) -> Control* {
    for (auto& c : bar.controls()) {
      if (!c->visible) continue;
      if (hostsupport::caption_matches(c->caption, caption) && c->type() == msoControlButton) return c.get();
      if (c->sub_bar())
        if (Control* inner = find(*c->sub_bar())) return inner;
    }
    return nullptr;
  };
  Control* found = nullptr;
  bool available = false;
  for (auto& b : bars_) {
    if (!bar_name.empty() ? !win::iequals(b->name(), bar_name) : !b->visible && b->name() != "Tools") continue;
    found = find(*b);
    if (!found) continue;
    available = found->enabled && b->enabled;
    break;
  }
  return hostsupport::user_click(found, available, caption, last_error_,
                                 [this](const std::string& where, const com::Error& e) { report_addin_error(where, e); });
}

const Project* Ide::project(const std::string& name) const {
  for (const auto& p : projects_)
    if (win::iequals(p.name, name)) return &p;
  return nullptr;
}

bool Ide::add_item(const std::string& project_name, const std::string& file) {
  for (auto& p : projects_)
    if (win::iequals(p.name, project_name)) {
      p.items.push_back({file, p.kind == kJavaProjectKind ? kJavaItemKind : kFileItemKind});
      return true;
    }
  last_error_ = "There is no project " + project_name + ".";
  return false;
}

bool Ide::select(const std::string& project_name, const std::string& file) {
  const Project* p = project(project_name);
  if (!p) {
    last_error_ = "There is no project " + project_name + ".";
    return false;
  }
  if (!file.empty() && std::none_of(p->items.begin(), p->items.end(), [&](const ProjectItem& i) { return win::iequals(i.file, file); })) {
    last_error_ = "The project " + project_name + " holds no " + file + ".";
    return false;
  }
  selected_project_ = p->name;
  selected_file_ = file;
  has_selection_ = true;
  selection_changed();
  return true;
}

void Ide::select_none() {
  has_selection_ = false;
  selected_project_.clear();
  selected_file_.clear();
  selection_changed();
}

void Ide::selection_changed() {
  if (kind_ != Kind::DTE) return;
  if (auto e = selection_events_->fire("OnChange", {})) report_addin_error("SelectionEvents OnChange", *e);
}

}  // namespace vbide
