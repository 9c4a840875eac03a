// Late binding by name: the member table of our objects and the caller's helper.
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "com/dispatch.h"
#include "com_internal.h"
#include "win/machine.h"

namespace com {

namespace {

// A bad argument: Invoke answers with the HRESULT itself and the argument's position.
class ArgError : public Error {
 public:
  ArgError(HRESULT hr, UINT position) : Error(hr), position(position) {}
  UINT position;
};

const VARIANT& missing_marker() {
  static const VARIANT v = [] {
    VARIANT m;
    VariantInit(&m);
    m.vt = VT_ERROR;
    m.scode = DISP_E_PARAMNOTFOUND;
    return m;
  }();
  return v;
}

bool is_missing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

const VARIANT& read_through(const VARIANT& v) {
  if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal) return *v.pvarVal;
  return v;
}

// "Unknown name." + "Foo" -> "Unknown name: Foo"
std::string text_for(HRESULT hr, std::string_view name) {
  std::string text = hresult_text(hr);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text + ": " + std::string(name);
}

HRESULT raise(HRESULT hr, const std::string& description, const std::string& source, EXCEPINFO* excep,
              REFIID iid) noexcept {
  set_error_info(hr, description, source, iid);
  if (!excep) return hr;
  std::memset(excep, 0, sizeof *excep);
  excep->scode = hr;
  try {
    excep->bstrDescription = to_bstr(description);
    excep->bstrSource = to_bstr(source);
  } catch (...) {
    // Out of memory: the number still goes back.
  }
  return DISP_E_EXCEPTION;
}

}  // namespace

// ---- Args ----

bool Args::has(size_t i) const { return i < slots_.size() && slots_[i] && !is_missing(read_through(*slots_[i])); }

const VARIANT& Args::operator[](size_t i) const {
  if (i >= slots_.size() || !slots_[i]) return missing_marker();
  return read_through(*slots_[i]);
}

Variant Args::convert(size_t i, VARTYPE type, USHORT flags) const {
  UINT position = i < positions_.size() ? positions_[i] : 0;
  if (!has(i)) throw ArgError(DISP_E_PARAMNOTFOUND, position);
  Variant out;
  HRESULT hr = VariantChangeType(&out, &(*this)[i], flags, type);
  if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
  if (FAILED(hr)) throw ArgError(DISP_E_TYPEMISMATCH, position);
  return out;
}

std::string Args::str(size_t i) const { return from_bstr(convert(i, VT_BSTR, VARIANT_ALPHABOOL).bstrVal); }
LONG Args::i4(size_t i) const { return convert(i, VT_I4, 0).lVal; }
LONGLONG Args::i8(size_t i) const { return convert(i, VT_I8, 0).llVal; }
bool Args::boolean(size_t i) const { return convert(i, VT_BOOL, 0).boolVal != VARIANT_FALSE; }
double Args::r8(size_t i) const { return convert(i, VT_R8, 0).dblVal; }
Ptr<IDispatch> Args::object(size_t i) const {
  if (has(i) && (*this)[i].vt == VT_EMPTY) return {};
  Variant d = convert(i, VT_DISPATCH, 0);
  return Ptr<IDispatch>(d.pdispVal);
}

// ---- Members ----

Members::Builder& Members::Builder::id(DISPID dispid) {
  for (size_t i = 0; i < m_.members_.size(); ++i)
    if (i != index_ && m_.members_[i].id == dispid)
      throw std::logic_error("DISPID " + std::to_string(dispid) + " of " + m_.members_[index_].name +
                             " already belongs to " + m_.members_[i].name);
  m_.members_[index_].id = dispid;
  return *this;
}

Members::Builder& Members::Builder::optional_from(size_t first_optional) {
  Member& m = m_.members_[index_];
  m.required = std::min(first_optional, m.params.size());
  return *this;
}

Members::Builder Members::add(Member m) {
  for (const Member& other : members_)
    if (win::iequals(other.name, m.name)) throw std::logic_error("member " + m.name + " defined twice");
  auto used = [this](DISPID id) {
    return std::any_of(members_.begin(), members_.end(), [id](const Member& x) { return x.id == id; });
  };
  while (used(next_id_)) ++next_id_;
  m.id = next_id_++;
  members_.push_back(std::move(m));
  return Builder(*this, members_.size() - 1);
}

Members::Builder Members::method(std::string name, std::vector<std::string> params, Getter fn) {
  size_t required = params.size();
  return add(Member{std::move(name), 0, std::move(params), required, std::move(fn), {}, {}});
}

Members::Builder Members::property(std::string name, Getter get, Setter put, std::vector<std::string> params) {
  size_t required = params.size();
  return add(Member{std::move(name), 0, std::move(params), required, {}, std::move(get), std::move(put)});
}

const Members::Member* Members::find(DISPID id) const {
  for (const Member& m : members_)
    if (m.id == id) return &m;
  return nullptr;
}

HRESULT Members::get_ids(REFIID riid, LPOLESTR* names, UINT count, DISPID* ids) const noexcept {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (count == 0) return S_OK;
  if (!names || !ids) return E_INVALIDARG;
  for (UINT i = 0; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    if (!names[i]) return E_INVALIDARG;
  }
  try {
    std::string name = win::utf16_to_utf8(names[0]);
    const Member* member = nullptr;
    for (const Member& m : members_)
      if (win::iequals(m.name, name)) member = &m;
    if (!member) return DISP_E_UNKNOWNNAME;
    ids[0] = member->id;
    HRESULT hr = S_OK;
    for (UINT i = 1; i < count; ++i) {
      std::string param = win::utf16_to_utf8(names[i]);
      auto it = std::find_if(member->params.begin(), member->params.end(),
                             [&](const std::string& p) { return win::iequals(p, param); });
      if (it == member->params.end())
        hr = DISP_E_UNKNOWNNAME;
      else
        ids[i] = DISPID(it - member->params.begin());
    }
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT Members::invoke(DISPID id, REFIID riid, WORD flags, DISPPARAMS* dp, VARIANT* result, EXCEPINFO* excep,
                        UINT* arg_err, REFIID own_iid) const noexcept {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (!dp || dp->cNamedArgs > dp->cArgs || (dp->cArgs && !dp->rgvarg) || (dp->cNamedArgs && !dp->rgdispidNamedArgs))
    return E_INVALIDARG;
  const Member* m = find(id);
  if (!m) return DISP_E_MEMBERNOTFOUND;

  enum class Action { method, get, put } action;
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    if (!m->put) return DISP_E_MEMBERNOTFOUND;
    action = Action::put;
  } else if ((flags & DISPATCH_METHOD) && m->method) {
    action = Action::method;
  } else if ((flags & DISPATCH_PROPERTYGET) && m->get) {
    action = Action::get;
  } else {
    return DISP_E_MEMBERNOTFOUND;
  }

  try {
    const size_t declared = m->params.size();
    const UINT positional = dp->cArgs - dp->cNamedArgs;
    UINT named_params = 0;
    bool has_put_value = false;
    for (UINT n = 0; n < dp->cNamedArgs; ++n) {
      if (action == Action::put && dp->rgdispidNamedArgs[n] == DISPID_PROPERTYPUT)
        has_put_value = true;
      else
        ++named_params;
    }
    if (action == Action::put && !has_put_value) return DISP_E_PARAMNOTFOUND;
    if (positional + named_params > declared) return DISP_E_BADPARAMCOUNT;

    std::vector<VARIANT*> slots(declared, nullptr);
    std::vector<UINT> positions(declared, 0);
    for (UINT k = 0; k < positional; ++k) {  // rgvarg holds the arguments last first
      UINT at = dp->cArgs - 1 - k;
      slots[k] = &dp->rgvarg[at];
      positions[k] = at;
    }
    VARIANT* put_value = nullptr;
    for (UINT n = 0; n < dp->cNamedArgs; ++n) {
      DISPID param = dp->rgdispidNamedArgs[n];
      if (action == Action::put && param == DISPID_PROPERTYPUT && !put_value) {
        put_value = &dp->rgvarg[n];
        continue;
      }
      if (param < 0 || size_t(param) >= declared || slots[param]) {
        if (arg_err) *arg_err = n;
        return DISP_E_PARAMNOTFOUND;
      }
      slots[param] = &dp->rgvarg[n];
      positions[param] = n;
    }
    for (size_t i = 0; i < m->required; ++i) {
      if (slots[i] && !is_missing(read_through(*slots[i]))) continue;
      if (!slots[i] && dp->cNamedArgs == 0) return DISP_E_BADPARAMCOUNT;
      if (arg_err) *arg_err = positions[i];
      return DISP_E_PARAMNOTOPTIONAL;
    }

    Args args(std::move(slots), std::move(positions));
    if (action == Action::put) {
      Variant value;
      if (HRESULT hr = VariantCopyInd(&value, put_value); FAILED(hr)) return hr;
      m->put(args, value);
      return S_OK;
    }
    Variant value = action == Action::method ? m->method(args) : m->get(args);
    if (result) *result = value.detach();  // an out parameter: the caller passes it empty
    return S_OK;
  } catch (const ArgError& e) {
    if (arg_err) *arg_err = e.position;
    return e.number();
  } catch (const Error& e) {
    return raise(e.number(), e.description(), e.source().empty() ? source_ : e.source(), excep, own_iid);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    return raise(E_FAIL, e.what(), source_, excep, own_iid);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// ---- Dispatch ----

namespace {
Ptr<IDispatch> object_of(const Variant& value) {
  const VARIANT& v = read_through(value);
  VARTYPE t = VARTYPE(v.vt & ~VT_BYREF);
  if (t != VT_DISPATCH && t != VT_UNKNOWN) throw Error(DISP_E_TYPEMISMATCH, "Object required.");
  IUnknown* u = (v.vt & VT_BYREF) ? (v.ppunkVal ? *v.ppunkVal : nullptr) : v.punkVal;
  if (!u) throw Error(E_POINTER, "Object variable not set.");
  Ptr<IDispatch> d;
  if (HRESULT hr = u->QueryInterface(IID_IDispatch, d.out_void()); FAILED(hr)) throw Error(hr);
  return d;
}
}  // namespace

Dispatch::Dispatch(const Variant& value) : object_(object_of(value)) {}

Dispatch Dispatch::create(REFCLSID clsid, DWORD context) {
  Ptr<IDispatch> object;
  HRESULT hr = CoCreateInstance(clsid, nullptr, context, IID_IDispatch, object.out_void());
  if (FAILED(hr)) throw Error(hr, text_for(hr, detail::guid_text(clsid)));
  return Dispatch(std::move(object));
}

Dispatch Dispatch::create(std::string_view progid_or_clsid, DWORD context) {
  std::u16string name = win::utf8_to_utf16(progid_or_clsid);
  CLSID clsid;
  HRESULT hr = CLSIDFromString(name.c_str(), &clsid);
  if (FAILED(hr)) throw Error(hr, text_for(hr, progid_or_clsid));
  Ptr<IDispatch> object;
  hr = CoCreateInstance(clsid, nullptr, context, IID_IDispatch, object.out_void());
  if (FAILED(hr)) throw Error(hr, text_for(hr, progid_or_clsid));
  return Dispatch(std::move(object));
}

DISPID Dispatch::id_of(std::string_view name) const {
  if (!object_) throw Error(E_POINTER, "Object variable not set.");
  std::u16string text = win::utf8_to_utf16(name);
  LPOLESTR names[1] = {text.data()};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = object_->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  if (FAILED(hr)) throw Error(hr, text_for(hr, name));
  return id;
}

Variant Dispatch::invoke(WORD flags, std::string_view name, std::span<const Variant> args,
                         std::span<const Named> named) const {
  if (!object_) throw Error(E_POINTER, "Object variable not set.");
  std::vector<std::u16string> texts;
  texts.push_back(win::utf8_to_utf16(name));
  for (const Named& n : named) texts.push_back(win::utf8_to_utf16(n.name));
  std::vector<LPOLESTR> names;
  for (auto& t : texts) names.push_back(t.data());
  std::vector<DISPID> ids(names.size(), DISPID_UNKNOWN);
  HRESULT hr = object_->GetIDsOfNames(IID_NULL, names.data(), UINT(names.size()), 0, ids.data());
  if (FAILED(hr)) {
    std::string_view unknown = name;
    for (size_t i = 1; i < ids.size() && ids[0] != DISPID_UNKNOWN; ++i)
      if (ids[i] == DISPID_UNKNOWN) {
        unknown = named[i - 1].name;
        break;
      }
    throw Error(hr, text_for(hr, unknown));
  }

  // rgvarg: the named arguments in order, then the positional ones last first. The values are
  // lent to the callee, not copied.
  const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  std::vector<VARIANT> rg;
  std::vector<DISPID> named_ids;
  for (size_t i = 0; i < named.size(); ++i) {
    rg.push_back(named[i].value);
    named_ids.push_back(ids[i + 1]);
  }
  size_t positional = args.size();
  if (put) {
    // The value of a put is the last argument, named DISPID_PROPERTYPUT and placed first.
    if (args.empty()) throw Error(E_INVALIDARG);
    rg.insert(rg.begin(), args.back());
    named_ids.insert(named_ids.begin(), DISPID_PROPERTYPUT);
    --positional;
  }
  for (size_t i = positional; i-- > 0;) rg.push_back(args[i]);
  DISPPARAMS dp{rg.data(), named_ids.data(), UINT(rg.size()), UINT(named_ids.size())};

  Variant result;
  EXCEPINFO excep{};
  UINT arg_err = 0;
  hr = object_->Invoke(ids[0], IID_NULL, 0, flags, &dp, put ? nullptr : &result, &excep, &arg_err);
  if (hr == DISP_E_EXCEPTION) {
    if (excep.pfnDeferredFillIn) excep.pfnDeferredFillIn(&excep);
    Bstr description = Bstr::adopt(excep.bstrDescription), source = Bstr::adopt(excep.bstrSource);
    Bstr help = Bstr::adopt(excep.bstrHelpFile);
    HRESULT number = excep.scode ? excep.scode : excep.wCode ? HRESULT(excep.wCode) : hr;
    throw Error(number, description.str(), source.str());
  }
  if (FAILED(hr)) {
    Error e = error_from_call(hr, object_.get(), IID_IDispatch);
    if (e.description() == hresult_text(hr)) throw Error(hr, text_for(hr, name));
    throw e;
  }
  return result;
}

Variant Dispatch::call(std::string_view name, std::initializer_list<Variant> args,
                       std::initializer_list<Named> named) const {
  return invoke(DISPATCH_METHOD | DISPATCH_PROPERTYGET, name, std::span<const Variant>(args.begin(), args.size()),
                std::span<const Named>(named.begin(), named.size()));
}

Variant Dispatch::get(std::string_view name, std::initializer_list<Variant> args) const {
  return invoke(DISPATCH_PROPERTYGET, name, std::span<const Variant>(args.begin(), args.size()));
}

void Dispatch::put(std::string_view name, const Variant& value, std::initializer_list<Variant> args) const {
  std::vector<Variant> all(args);
  all.push_back(value);
  invoke(DISPATCH_PROPERTYPUT, name, all);
}

Variant Variant::call(std::string_view name, std::initializer_list<Variant> args) const {
  return Dispatch(*this).call(name, args);
}
Variant Variant::get(std::string_view name, std::initializer_list<Variant> args) const {
  return Dispatch(*this).get(name, args);
}
void Variant::put(std::string_view name, const Variant& value, std::initializer_list<Variant> args) const {
  Dispatch(*this).put(name, value, args);
}

}  // namespace com
