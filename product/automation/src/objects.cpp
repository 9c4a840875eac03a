// The application object and the objects it hands out. Each question goes to the store anew, so
// the answers follow what other processes (vandtool, the dialogs) changed in the meantime.
#include "objects.h"

#include <utility>

#include "vdautomation/automation.h"
#include "win/machine.h"

namespace vdautomation {

namespace {

using vdstore::ErrorKind;
using vdstore::PathInfo;
using vdstore::Result;
using vdstore::Status;
using vdstore::Store;

HRESULT number_of(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::NotFound: return VDAUTO_E_NOT_FOUND;
    case ErrorKind::NotInView: return VDAUTO_E_NOT_IN_VIEW;
    case ErrorKind::NotElement: return VDAUTO_E_NOT_ELEMENT;
    case ErrorKind::NotCheckedOut: return VDAUTO_E_NOT_CHECKED_OUT;
    case ErrorKind::AlreadyCheckedOut: return VDAUTO_E_CHECKED_OUT;
    case ErrorKind::ReservedElsewhere: return VDAUTO_E_RESERVED_ELSEWHERE;
    case ErrorKind::AlreadyExists:
    case ErrorKind::NotLatest:
    case ErrorKind::Identical:
    case ErrorKind::NotMastered:
    case ErrorKind::ParentNotCheckedOut: return VDAUTO_E_REFUSED;
    case ErrorKind::Invalid: return E_INVALIDARG;
    case ErrorKind::None:
    case ErrorKind::Io:
    case ErrorKind::Corrupt: break;
  }
  return E_FAIL;
}

// A path argument; an embedded NUL would silently name another file.
std::string path_arg(const com::Args& a, size_t i) {
  std::string path = a.str(i);
  if (path.empty()) throw com::Error(E_INVALIDARG, "No path was given.");
  if (path.find('\0') != std::string::npos) throw com::Error(E_INVALIDARG, "The path contains a NUL character.");
  return path;
}

PathInfo describe(Store& store, const std::string& path) {
  Result<PathInfo> r = store.describe(path);
  if (!r) raise(r.status());
  return std::move(*r);
}

PathInfo describe_element(Store& store, const std::string& path) {
  PathInfo info = describe(store, path);
  if (!info.in_view) throw com::Error(VDAUTO_E_NOT_IN_VIEW, info.path + " is not in a Vandrel view.");
  if (!info.element) throw com::Error(VDAUTO_E_NOT_ELEMENT, info.path + " is not a Vandrel element.");
  return info;
}

// Version names as the command language writes them: other branches hang below \main.
std::string branch_path(const std::string& branch) {
  return branch == vdstore::kMainBranch ? "\\main" : "\\main\\" + branch;
}
std::string version_text(const PathInfo& info) {
  return info.path + "@@" + branch_path(info.version.branch) + "\\" + std::to_string(info.version.number);
}
std::string checked_out_text(const PathInfo& info) {
  return info.path + "@@" + branch_path(info.version.branch) + "\\CHECKEDOUT";
}

template <class T, class... A>
com::Variant make_object(A&&... args) {
  return com::Variant(module().make<T>(std::forward<A>(args)...));
}

class Attribute : public com::DispatchImpl<> {
 public:
  Attribute(std::string name, std::string value) : name_(std::move(name)), value_(std::move(value)) {
    set_error_source(kErrorSource);
    property("Value", [this](com::Args&) { return com::Variant(value_); }).id(DISPID_VALUE);
    property("Name", [this](com::Args&) { return com::Variant(name_); });
  }

 private:
  std::string name_, value_;
};

class View : public com::DispatchImpl<> {
 public:
  explicit View(vdstore::ViewInfo info) : info_(std::move(info)) {
    set_error_source(kErrorSource);
    expose_as(IID_IView);
    property("TagName", [this](com::Args&) { return com::Variant(info_.tag); }).id(DISPID_VALUE);
    property("IsSnapshot", [this](com::Args&) { return com::Variant(info_.kind == vdstore::ViewKind::Snapshot); });
  }

 private:
  vdstore::ViewInfo info_;
};

// This view's check-out of an element, as it was when the object was made.
class CheckedOutFile : public com::DispatchImpl<> {
 public:
  CheckedOutFile(const PathInfo& info, vdstore::CheckoutInfo checkout)
      : path_(info.path), text_(checked_out_text(info)), checkout_(std::move(checkout)) {
    set_error_source(kErrorSource);
    expose_as(IID_ICheckedOutFile);
    property("ExtendedPath", [this](com::Args&) { return com::Variant(text_); }).id(DISPID_VALUE);
    property("Path", [this](com::Args&) { return com::Variant(path_); });
    property("Comment", [this](com::Args&) { return com::Variant(checkout_.comment); });
    property("IsReserved", [this](com::Args&) { return com::Variant(checkout_.reserved); });
  }

  // The object for the path's check-out in its view; raises when there is none.
  static com::Variant of(Store& store, const std::string& path) {
    PathInfo info = describe_element(store, path);
    if (info.checked_out) {
      Result<std::vector<vdstore::CheckoutInfo>> all = store.checkouts(info.path);
      if (!all) raise(all.status());
      for (auto& co : *all)
        if (co.view_uuid == info.view.uuid) return make_object<CheckedOutFile>(info, std::move(co));
    }
    throw com::Error(VDAUTO_E_NOT_CHECKED_OUT, info.path + " is not checked out in view " + info.view.tag + ".");
  }

 private:
  std::string path_, text_;
  vdstore::CheckoutInfo checkout_;
};

class Element : public com::DispatchImpl<> {
 public:
  Element(Store store, std::string path) : store_(std::move(store)), path_(std::move(path)) {
    set_error_source(kErrorSource);
    expose_as(IID_IElement);
    expose_as(IID_IElement2);
    property("ExtendedPath", [this](com::Args&) { return com::Variant(path_ + "@@"); }).id(DISPID_VALUE);
    property("Path", [this](com::Args&) { return com::Variant(path_); });
    // An attribute that the element does not carry reads as empty: that is how callers tell
    // that it still has to be set.
    property(
        "Attribute",
        [this](com::Args& a) {
          std::string name = a.str(0);
          if (name.empty()) throw com::Error(E_INVALIDARG, "No attribute name was given.");
          Result<std::vector<vdstore::AttributeInfo>> all = store_.attributes(path_);
          if (!all) raise(all.status());
          std::string value;
          for (const auto& at : *all)
            if (win::iequals(at.name, name)) value = at.value;
          return make_object<Attribute>(name, value);
        },
        {}, {"Name"});
    property("CheckedOut", [this](com::Args&) { return CheckedOutFile::of(store_, path_); });
  }

 private:
  Store store_;
  std::string path_;
};

class Version : public com::DispatchImpl<> {
 public:
  Version(Store store, const PathInfo& info)
      : store_(std::move(store)),
        path_(info.path),
        text_(info.checked_out ? checked_out_text(info) : version_text(info)) {
    set_error_source(kErrorSource);
    expose_as(IID_IVersion);
    expose_as(IID_IVersion2);
    property("ExtendedPath", [this](com::Args&) { return com::Variant(text_); }).id(DISPID_VALUE);
    property("Path", [this](com::Args&) { return com::Variant(path_); });
    method("CheckOut", {"Mode", "Comment", "KeepHijacked", "FromVersion", "ToPath", "PreserveTime"},
           [this](com::Args& a) { return check_out(a); })
        .optional_from(0);
  }

 private:
  com::Variant check_out(com::Args& a) {
    vdstore::CheckoutOptions options;
    LONG mode = a.has(0) ? a.i4(0) : kCheckoutReserved;
    switch (mode) {
      case kCheckoutReserved: break;
      case kCheckoutUnreserved: options.reserved = false; break;
      case kCheckoutReservedIfPossible: options.unreserved_if_reserved = true; break;
      default: throw com::Error(E_INVALIDARG, "Unknown check-out mode " + std::to_string(mode) + ".");
    }
    if (a.has(1)) options.comment = a.str(1);
    // Choices this component does not offer: refuse them rather than check out otherwise.
    static const char* const kUnsupported[] = {"KeepHijacked", "FromVersion", "ToPath", "PreserveTime"};
    for (size_t i = 2; i < 6; ++i) {
      if (!a.has(i)) continue;
      com::Variant v = a.value(i);
      bool unset = v.is_empty() || (v.type() == VT_BSTR ? v.to_string().empty() : v.to_i4() == 0);
      if (!unset) throw com::Error(E_INVALIDARG, std::string("CheckOut does not support ") + kUnsupported[i - 2] + ".");
    }
    if (Status s = store_.checkout(path_, options); !s) raise(s);
    return CheckedOutFile::of(store_, path_);
  }

  Store store_;
  std::string path_, text_;
};

}  // namespace

void raise(const Status& status) { throw com::Error(number_of(status.kind()), status.message()); }

Application::Application() : store_([] {
  Result<Store> r = Store::open_installed();
  if (!r) throw com::Error(VDAUTO_E_NOT_INSTALLED, r.message());
  return std::move(*r);
}()) {
  set_error_source(kErrorSource);
  expose_as(IID_IApplication);
  method("Element", {"Path"}, [this](com::Args& a) {
    PathInfo info = describe_element(store_, path_arg(a, 0));
    return make_object<Element>(store_, info.path);
  });
  method("Version", {"Path"}, [this](com::Args& a) {
    PathInfo info = describe_element(store_, path_arg(a, 0));
    return make_object<Version>(store_, info);
  });
  method("View", {"Path"}, [this](com::Args& a) {
    PathInfo info = describe(store_, path_arg(a, 0));
    if (!info.in_view) throw com::Error(VDAUTO_E_NOT_IN_VIEW, info.path + " is not in a Vandrel view.");
    return make_object<View>(info.view);
  });
}

}  // namespace vdautomation
