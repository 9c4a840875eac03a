// The command bars that the Office applications and the Basic IDEs share: controls (buttons, and
// popups with a bar of their own), bars, and the Controls and CommandBars collections. Each host
// derives its own classes from these and keeps what is its own: its click events, the error
// numbers it raises, the members only it has.
//
// A host names its classes in a traits type T:
//   T::Owner        the application object: raise(number, text) [[noreturn]], bars(), bar(name)
//   T::Control      derived from BarControl<T>; deleted() runs after Delete took it off its bar
//   T::Bar          derived from BarModel<T>; made as Bar(Owner&, name)
//   T::ControlBase  the COM base of its controls (a DispatchImpl)
//   T::OwnerRef     how a collection holds the application; T::ref(Owner&) makes one
//   T::errors(const Owner&)  the host's numbers and texts of the refusals below
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "com/com.h"
#include "hostsupport/hostsupport.h"

namespace hostsupport {

// Control types, as both hosts number them.
inline constexpr int kControlButton = 1;
inline constexpr int kControlPopup = 10;

// An error a host raises: its number and its text.
struct Refusal {
  int number;
  const char* text;
};

// The refusals that the hosts number or word their own way.
struct BarErrors {
  Refusal no_member;           // a collection's Item without such a member
  Refusal style_of_popup;      // Style set on a control that is no button
  Refusal bar_of_button;       // CommandBar of a control that is no popup
  Refusal controls_of_button;  // Controls of a control that is no popup
};

// A caption without its accelerator marks ('&').
std::string strip_accelerator(const std::string& caption);
// The caption as given, or the same text without regard to '&' marks and case.
bool caption_matches(const std::string& caption, const std::string& wanted);

// The user's click on the control found by its caption (null: none): refused when it is not
// available; otherwise it is clicked and a failure the add-in gave back is reported. False with
// `last_error` saying why.
template <class Control, class Report>
bool user_click(Control* c, bool available, const std::string& caption, std::string& last_error, const Report& report) {
  if (!c) {
    last_error = "There is no command " + caption + ".";
    return false;
  }
  if (!available) {
    last_error = "The command " + caption + " is not available.";
    return false;
  }
  if (auto e = c->click()) report("Click " + caption, *e);
  return true;
}

template <class T>
class BarControls;

template <class T>
class BarControl : public T::ControlBase {
 public:
  using Owner = typename T::Owner;
  using Control = typename T::Control;
  using Bar = typename T::Bar;

  int type() const { return type_; }
  std::string caption;
  std::string tag;
  int style = 0;
  bool begin_group = false;
  bool visible = true;
  bool enabled = true;
  std::vector<uint8_t> face;  // the bitmap pasted as its face; empty: none
  Bar* parent() const { return parent_; }
  void set_parent(Bar* p) { parent_ = p; }
  Bar* sub_bar() const { return sub_.get(); }

 protected:
  BarControl(Owner& owner, Bar* parent, int type) : owner_(owner), parent_(parent), type_(type) {
    if (type_ == kControlPopup) sub_ = com::make<Bar>(owner, "");
    this->property("Type", [this](com::Args&) { return com::Variant(static_cast<int32_t>(type_)); });
    this->property("Caption", [this](com::Args&) { return com::Variant(caption); },
                   [this](com::Args&, const com::Variant& v) { caption = v.to_string(); });
    this->property("Tag", [this](com::Args&) { return com::Variant(tag); },
                   [this](com::Args&, const com::Variant& v) { tag = v.to_string(); });
    this->property("Visible", [this](com::Args&) { return com::Variant(visible); },
                   [this](com::Args&, const com::Variant& v) { visible = v.to_bool(); });
    this->property("Enabled", [this](com::Args&) { return com::Variant(enabled); },
                   [this](com::Args&, const com::Variant& v) { enabled = v.to_bool(); });
    this->property("BeginGroup", [this](com::Args&) { return com::Variant(begin_group); },
                   [this](com::Args&, const com::Variant& v) { begin_group = v.to_bool(); });
    this->property("Style", [this](com::Args&) { return com::Variant(static_cast<int32_t>(style)); },
                   [this](com::Args&, const com::Variant& v) {
                     if (type_ != kControlButton) refuse(T::errors(owner_).style_of_popup);
                     style = v.to_i4();
                   });
    this->property("CommandBar", [this](com::Args&) {
      if (!sub_) refuse(T::errors(owner_).bar_of_button);
      return com::Variant(static_cast<IDispatch*>(sub_.get()));
    });
    this->property("Controls", [this](com::Args&) {
      if (!sub_) refuse(T::errors(owner_).controls_of_button);
      return com::Variant(com::make<BarControls<T>>(T::ref(owner_), sub_));
    });
    this->method("Delete", {"Temporary"}, [this](com::Args&) {
      if (!parent_) owner_.raise(-2147467259, "The control was deleted.");
      com::Ptr<Control> keep(&self());
      parent_->remove(&self());
      self().deleted();
      return com::Variant();
    }).optional_from(0);
    this->method("PasteFace", [this](com::Args&) {
      std::vector<uint8_t> bytes = clipboard_bitmap();
      if (bytes.empty() || type_ != kControlButton)
        owner_.raise(-2147467259, "Method 'PasteFace' of object '_CommandBarButton' failed");
      face = std::move(bytes);
      return com::Variant();
    });
  }

  [[noreturn]] void refuse(const Refusal& r) const { owner_.raise(r.number, r.text); }
  Control& self() { return static_cast<Control&>(*this); }

  Owner& owner_;

 private:
  Bar* parent_;
  int type_;
  com::Ptr<Bar> sub_;
};

template <class T>
class BarModel : public com::DispatchImpl<> {
 public:
  using Owner = typename T::Owner;
  using Control = typename T::Control;
  using Bar = typename T::Bar;

  const std::string& name() const { return name_; }
  std::vector<com::Ptr<Control>>& controls() { return controls_; }
  // A new control; before: 1-based, 0 (or past the end) at the end.
  com::Ptr<Control> add(int type, int before) {
    auto c = com::make<Control>(owner_, &self(), type);
    if (before >= 1 && static_cast<size_t>(before) <= controls_.size())
      controls_.insert(controls_.begin() + (before - 1), c);
    else
      controls_.push_back(c);
    return c;
  }
  // 1-based; 0 when the control is not on this bar.
  int index_of(const Control* c) const {
    for (size_t i = 0; i < controls_.size(); ++i)
      if (controls_[i].get() == c) return static_cast<int>(i + 1);
    return 0;
  }
  // Takes the control off this bar; the control, or null when it was not on it.
  com::Ptr<Control> remove(const Control* c) {
    auto it = std::find_if(controls_.begin(), controls_.end(), [c](const com::Ptr<Control>& p) { return p.get() == c; });
    if (it == controls_.end()) return {};
    com::Ptr<Control> gone = *it;
    controls_.erase(it);
    gone->set_parent(nullptr);
    return gone;
  }
  Control* find_caption(const std::string& caption, bool recursive) const {
    for (auto& c : controls_) {
      if (caption_matches(c->caption, caption)) return c.get();
      if (recursive && c->sub_bar())
        if (Control* inner = c->sub_bar()->find_caption(caption, true)) return inner;
    }
    return nullptr;
  }

 protected:
  BarModel(Owner& owner, std::string name) : owner_(owner), name_(std::move(name)) {
    property("Name", [this](com::Args&) { return com::Variant(name_); });
    property("Controls", [this](com::Args&) {
      return com::Variant(com::make<BarControls<T>>(T::ref(owner_), com::Ptr<Bar>(&self())));
    });
  }
  Bar& self() { return static_cast<Bar&>(*this); }

  Owner& owner_;
  std::vector<com::Ptr<Control>> controls_;

 private:
  std::string name_;
};

// A bar's controls: Count, Item (1-based, or by caption) and Add.
template <class T>
class BarControls : public com::DispatchImpl<> {
 public:
  using Bar = typename T::Bar;

  BarControls(typename T::OwnerRef owner, com::Ptr<Bar> bar) : owner_(std::move(owner)), bar_(std::move(bar)) {
    property("Count", [this](com::Args&) { return com::Variant(static_cast<int32_t>(bar_->controls().size())); });
    method("Item", {"Index"}, [this](com::Args& a) {
      auto& list = bar_->controls();
      if (a[0].vt == VT_BSTR) {
        const std::string wanted = a.str(0);
        for (auto& c : list)
          if (c->caption == wanted) return com::Variant(static_cast<IDispatch*>(c.get()));
        for (auto& c : list)
          if (caption_matches(c->caption, wanted)) return com::Variant(static_cast<IDispatch*>(c.get()));
      } else {
        const int32_t i = a.i4(0);
        if (i >= 1 && static_cast<size_t>(i) <= list.size())
          return com::Variant(static_cast<IDispatch*>(list[static_cast<size_t>(i) - 1].get()));
      }
      const Refusal r = T::errors(*owner_).no_member;
      owner_->raise(r.number, r.text);
    }).id(DISPID_VALUE);
    method("Add", {"Type", "Id", "Parameter", "Before", "Temporary"}, [this](com::Args& a) {
      const int type = a.has(0) ? a.i4(0) : kControlButton;
      if (type != kControlButton && type != kControlPopup) owner_->raise(5, "Invalid procedure call or argument");
      const int before = a.has(3) ? a.i4(3) : 0;
      if (a.has(3) && (before < 1 || static_cast<size_t>(before) > bar_->controls().size() + 1))
        owner_->raise(5, "Invalid procedure call or argument");
      return com::Variant(static_cast<IDispatch*>(bar_->add(type, before).get()));
    }).optional_from(0);
  }

 private:
  typename T::OwnerRef owner_;
  com::Ptr<Bar> bar_;
};

// The application's bars: Count and Item (1-based, or by name).
template <class T>
class BarList : public com::DispatchImpl<> {
 public:
  explicit BarList(typename T::OwnerRef owner) : owner_(std::move(owner)) {
    property("Count", [this](com::Args&) { return com::Variant(static_cast<int32_t>(owner_->bars().size())); });
    method("Item", {"Index"}, [this](com::Args& a) { return item(owner_, a); }).id(DISPID_VALUE);
  }
  static com::Variant item(const typename T::OwnerRef& owner, com::Args& a) {
    if (a[0].vt == VT_BSTR) {
      if (auto* b = owner->bar(a.str(0))) return com::Variant(static_cast<IDispatch*>(b));
    } else {
      const int32_t i = a.i4(0);
      if (i >= 1 && static_cast<size_t>(i) <= owner->bars().size())
        return com::Variant(static_cast<IDispatch*>(owner->bars()[static_cast<size_t>(i) - 1].get()));
    }
    const Refusal r = T::errors(*owner).no_member;
    owner->raise(r.number, r.text);
  }

 protected:
  typename T::OwnerRef owner_;
};

}  // namespace hostsupport
