#include "vb.h"

namespace vb {

HRESULT hresult_of(int number) {
  if (number > 0 && number <= 0xFFFF) return MAKE_HRESULT(SEVERITY_ERROR, 0xA, number);
  return static_cast<HRESULT>(number);
}

int ErrNumber(HRESULT hr) {
  if ((static_cast<uint32_t>(hr) & 0xFFFF0000u) == 0x800A0000u) return static_cast<int>(hr & 0xFFFF);
  return static_cast<int>(hr);
}

void Raise(int number, std::string description, std::string source) {
  if (description.empty()) {
    switch (number) {
      case kObjectNotSet: description = "Object variable or With block variable not set"; break;
      case kObjectRequired: description = "Object required"; break;
      case kInvalidProperty: description = "Wrong number of arguments or invalid property assignment"; break;
      case kResourceNotFound: description = "Resource with identifier not found"; break;
      case kOverflow: description = "Overflow"; break;
      case kInvalidCall: description = "Invalid procedure call or argument"; break;
      default: break;
    }
  }
  throw com::Error(hresult_of(number), std::move(description), std::move(source));
}

bool Object::Is_Nothing() const {
  if (v_.vt == VT_EMPTY) return true;
  if (v_.vt == VT_DISPATCH || v_.vt == VT_UNKNOWN) return v_.punkVal == nullptr;
  return false;
}

IDispatch* Object::dispatch() const { return v_.vt == VT_DISPATCH ? v_.pdispVal : nullptr; }

com::Dispatch Object::target() const {
  if (Is_Nothing()) Raise(kObjectNotSet);
  if (v_.vt != VT_DISPATCH && v_.vt != VT_UNKNOWN) Raise(kObjectRequired);
  try {
    return com::Dispatch(v_);
  } catch (const com::Error&) {
    Raise(kObjectRequired);
  }
}

com::Variant Object::Get(std::string_view name, std::initializer_list<com::Variant> args) const {
  return target().call(name, args);
}

com::Variant Object::Call(std::string_view name, std::initializer_list<com::Variant> args,
                          std::initializer_list<com::Named> named) const {
  return target().call(name, args, named);
}

void Object::Let(std::string_view name, const com::Variant& value, std::initializer_list<com::Variant> args) const {
  target().put(name, value, args);
}

}  // namespace vb
