// Late binding by member name, both sides.
//
// Object side: derive from com::DispatchImpl<> and register members by name in the constructor:
//   method("Attribute", {"Name"}, [this](com::Args& a) { return com::Variant(find(a.str(0))); });
//   property("Caption", [this](com::Args&) { return com::Variant(caption_); },
//            [this](com::Args&, const com::Variant& v) { caption_ = v.to_string(); });
// A handler raises an error by throwing com::Error(number, description[, source]); the caller
// gets it in EXCEPINFO (Invoke returns DISP_E_EXCEPTION) and through GetErrorInfo.
//
// Caller side: com::Dispatch app = com::Dispatch::create("Vandrel.Application");
//   std::string v = app.call("Element", {path}).call("Attribute", {"PB_VER"}).get("Value").to_string();
// A failure throws com::Error with the number, description and source that the object raised.
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "com/object.h"
#include "com/variant.h"

namespace com {

// The arguments of one call, in declaration order; a missing one reads as Variant::missing().
class Args {
 public:
  Args(std::vector<VARIANT*> slots, std::vector<UINT> positions)
      : slots_(std::move(slots)), positions_(std::move(positions)) {}
  size_t size() const { return slots_.size(); }
  // Given and not the "missing" marker.
  bool has(size_t i) const;
  // The value (a VT_BYREF|VT_VARIANT argument read through).
  const VARIANT& operator[](size_t i) const;
  // The argument as the caller gave it (for VT_BYREF out arguments); null when missing.
  VARIANT* ref(size_t i) const { return i < slots_.size() ? slots_[i] : nullptr; }

  // Conversions; a value of the wrong type fails the call with DISP_E_TYPEMISMATCH and the
  // argument's position, a missing one with DISP_E_PARAMNOTFOUND.
  std::string str(size_t i) const;
  LONG i4(size_t i) const;
  LONGLONG i8(size_t i) const;
  bool boolean(size_t i) const;
  double r8(size_t i) const;
  Ptr<IDispatch> object(size_t i) const;  // null for VT_EMPTY / a null object
  Variant value(size_t i) const { return Variant(operator[](i)); }

 private:
  Variant convert(size_t i, VARTYPE type, USHORT flags) const;
  std::vector<VARIANT*> slots_;
  std::vector<UINT> positions_;  // index into rgvarg, for puArgErr
};

using Getter = std::function<Variant(Args&)>;
using Setter = std::function<void(Args&, const Variant&)>;

// The member table behind DispatchImpl: names (without regard to case) to DISPIDs and handlers.
class Members {
 public:
  static constexpr size_t kAll = std::numeric_limits<size_t>::max();

  class Builder {
   public:
    Builder(Members& m, size_t index) : m_(m), index_(index) {}
    // A fixed DISPID (such as DISPID_VALUE for the default member); one DISPID per member.
    Builder& id(DISPID dispid);
    // Parameters from this index on may be omitted.
    Builder& optional_from(size_t first_optional);

   private:
    Members& m_;
    size_t index_;
  };

  Builder method(std::string name, std::vector<std::string> params, Getter fn);
  Builder property(std::string name, Getter get, Setter put = {}, std::vector<std::string> params = {});
  void set_source(std::string source) { source_ = std::move(source); }
  const std::string& source() const { return source_; }

  HRESULT get_ids(REFIID riid, LPOLESTR* names, UINT count, DISPID* ids) const noexcept;
  HRESULT invoke(DISPID member, REFIID riid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* arg_err, REFIID own_iid) const noexcept;

 private:
  struct Member {
    std::string name;
    DISPID id;
    std::vector<std::string> params;
    size_t required;
    Getter method;
    Getter get;
    Setter put;
  };
  const Member* find(DISPID id) const;
  Builder add(Member m);

  std::vector<Member> members_;
  DISPID next_id_ = 0x100;
  std::string source_;
};

// IDispatch (and ISupportErrorInfo) over a member table. I is IDispatch or a dual interface
// that extends it; More... are further interfaces the derived class implements.
template <class I = IDispatch, class... More>
class DispatchImpl : public Implements<I, ISupportErrorInfo, More...> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return members_.get_ids(riid, names, count, ids);
  }
  HRESULT Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* arg_err) override {
    return members_.invoke(member, riid, flags, params, result, excep, arg_err, I::iid);
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return detail::extends<I>(riid) && riid != IUnknown::iid ? S_OK : S_FALSE;
  }

 protected:
  Members::Builder method(std::string name, Getter fn) { return members_.method(std::move(name), {}, std::move(fn)); }
  Members::Builder method(std::string name, std::vector<std::string> params, Getter fn) {
    return members_.method(std::move(name), std::move(params), std::move(fn));
  }
  Members::Builder property(std::string name, Getter get, Setter put = {}, std::vector<std::string> params = {}) {
    return members_.property(std::move(name), std::move(get), std::move(put), std::move(params));
  }
  // The source of the errors that handlers raise without one (a ProgID, as Windows objects give).
  void set_error_source(std::string source) { members_.set_source(std::move(source)); }
  // Answers QueryInterface for these identifiers with this IDispatch (dual interfaces that the
  // callers use only by late binding).
  void expose_as(const IID& iid) { aliases_.push_back(iid); }

  void* query_extra(REFIID riid) override {
    for (const IID& a : aliases_)
      if (a == riid) return static_cast<IDispatch*>(static_cast<I*>(this));
    return nullptr;
  }

 private:
  Members members_;
  std::vector<IID> aliases_;
};

struct Named {
  std::string name;
  Variant value;
};

// The caller's side of late binding.
class Dispatch {
 public:
  Dispatch() = default;
  explicit Dispatch(Ptr<IDispatch> object) : object_(std::move(object)) {}
  explicit Dispatch(IDispatch* object) : object_(object) {}
  // The object a variant holds; anything else throws DISP_E_TYPEMISMATCH ("Object required").
  explicit Dispatch(const Variant& value);

  // Creates an object by ProgID or "{CLSID}" / by CLSID and takes its IDispatch.
  static Dispatch create(std::string_view progid_or_clsid, DWORD context = CLSCTX_ALL);
  static Dispatch create(REFCLSID clsid, DWORD context = CLSCTX_ALL);

  // DISPATCH_METHOD | DISPATCH_PROPERTYGET, as a call whose result is used.
  Variant call(std::string_view name, std::initializer_list<Variant> args = {},
               std::initializer_list<Named> named = {}) const;
  Variant get(std::string_view name, std::initializer_list<Variant> args = {}) const;
  void put(std::string_view name, const Variant& value, std::initializer_list<Variant> args = {}) const;
  Variant invoke(WORD flags, std::string_view name, std::span<const Variant> args,
                 std::span<const Named> named = {}) const;
  // The DISPID of a member; DISP_E_UNKNOWNNAME throws.
  DISPID id_of(std::string_view name) const;

  IDispatch* get() const { return object_.get(); }
  const Ptr<IDispatch>& ptr() const { return object_; }
  explicit operator bool() const { return static_cast<bool>(object_); }

 private:
  Ptr<IDispatch> object_;
};

}  // namespace com
