// GUID texts, BSTR, VARIANT conversions and SAFEARRAYs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "com/com.h"
#include "win/machine.h"

namespace {

using com::Variant;

constexpr GUID kGuid = {0x6D1A2C40, 0x8E11, 0x4F7B, {0x9C, 0x2D, 0x3A, 0x5B, 0x7E, 0x9F, 0x0A, 0x11}};

TEST(Guid, TextRoundTripsInWindowsForm) {
  OLECHAR text[39];
  ASSERT_EQ(StringFromGUID2(kGuid, text, 39), 39);
  EXPECT_EQ(win::utf16_to_utf8(text), "{6D1A2C40-8E11-4F7B-9C2D-3A5B7E9F0A11}");
  EXPECT_EQ(StringFromGUID2(kGuid, text, 38), 0) << "a buffer without room for the NUL";

  GUID parsed{};
  ASSERT_EQ(CLSIDFromString(u"{6d1a2c40-8e11-4f7b-9c2d-3a5b7e9f0a11}", &parsed), S_OK) << "lower case is read";
  EXPECT_TRUE(IsEqualGUID(parsed, kGuid));
  EXPECT_EQ(IIDFromString(u"{6D1A2C40-8E11-4F7B-9C2D-3A5B7E9F0A1}", &parsed), E_INVALIDARG);
  EXPECT_EQ(IIDFromString(u"{6D1A2C40-8E11-4F7B-9C2D-3A5B7E9F0A1G}", &parsed), E_INVALIDARG);
  EXPECT_EQ(IIDFromString(u"{6D1A2C40+8E11-4F7B-9C2D-3A5B7E9F0A11}", &parsed), E_INVALIDARG);

  LPOLESTR allocated = nullptr;
  ASSERT_EQ(StringFromCLSID(kGuid, &allocated), S_OK);
  EXPECT_EQ(win::utf16_to_utf8(allocated), "{6D1A2C40-8E11-4F7B-9C2D-3A5B7E9F0A11}");
  CoTaskMemFree(allocated);
}

TEST(Guid, NewGuidsAreRandomVersion4) {
  GUID a{}, b{};
  ASSERT_EQ(CoCreateGuid(&a), S_OK);
  ASSERT_EQ(CoCreateGuid(&b), S_OK);
  EXPECT_FALSE(a == b);
  EXPECT_EQ(a.Data3 >> 12, 4);
  EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);
}

TEST(Bstr, HasTheLengthPrefixedLayout) {
  BSTR b = SysAllocString(u"abc");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(SysStringByteLen(b), 6u);
  uint32_t prefix;
  std::memcpy(&prefix, reinterpret_cast<char*>(b) - 4, 4);
  EXPECT_EQ(prefix, 6u);
  EXPECT_EQ(b[3], 0) << "terminated";

  // The new text may be part of the old one.
  ASSERT_TRUE(SysReAllocString(&b, b + 1));
  EXPECT_EQ(std::u16string_view(b, SysStringLen(b)), u"bc");
  SysFreeString(b);

  BSTR embedded = SysAllocStringLen(u"a\0b", 3);
  EXPECT_EQ(SysStringLen(embedded), 3u) << "a BSTR may hold NULs";
  SysFreeString(embedded);
  BSTR odd = SysAllocStringByteLen("xyz", 3);
  EXPECT_EQ(SysStringByteLen(odd), 3u);
  SysFreeString(odd);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
}

TEST(Bstr, Utf8RoundTripsThroughUtf16) {
  const std::string text = "Grüße, Ελλάδα, 東京 😀";
  com::Bstr b(text);
  EXPECT_EQ(b.length(), win::utf8_to_utf16(text).size());
  EXPECT_EQ(b.view().substr(0, 5), u"Grüße");
  EXPECT_EQ(b.str(), text);
  com::Bstr copy = b;
  EXPECT_NE(copy.get(), b.get()) << "a copy owns its own string";
  EXPECT_EQ(copy, b);
  EXPECT_EQ(Variant(text).to_string(), text);
  EXPECT_EQ(com::from_bstr(nullptr), "");
}

struct ChangeCase {
  const char* label;
  std::function<Variant()> source;
  VARTYPE target;
  USHORT flags;
  HRESULT hr;
  const char* text;  // the result read back as text
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.label; }

class ChangeType : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeType, ConvertsAsWindows) {
  const ChangeCase& c = GetParam();
  Variant source = c.source();
  Variant result;
  HRESULT hr = VariantChangeType(&result, &source, c.flags, c.target);
  ASSERT_EQ(hr, c.hr) << com::hresult_text(hr);
  if (FAILED(hr)) {
    EXPECT_EQ(result.vt, VT_EMPTY) << "a failed conversion leaves the destination alone";
    return;
  }
  EXPECT_EQ(result.vt, c.target);
  EXPECT_EQ(result.to_string(), c.text);
}

Variant by_ref_i4() {
  static LONG value = 77;
  Variant v;
  v.vt = VT_BYREF | VT_I4;
  v.plVal = &value;
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangeType,
    testing::Values(
        ChangeCase{"i4_to_text", [] { return Variant(42); }, VT_BSTR, 0, S_OK, "42"},
        ChangeCase{"negative_i2_to_text", [] { return Variant(int16_t(-7)); }, VT_BSTR, 0, S_OK, "-7"},
        ChangeCase{"true_to_text", [] { return Variant(true); }, VT_BSTR, 0, S_OK, "-1"},
        ChangeCase{"true_to_alpha_text", [] { return Variant(true); }, VT_BSTR, VARIANT_ALPHABOOL, S_OK, "True"},
        ChangeCase{"double_to_text", [] { return Variant(1.5); }, VT_BSTR, 0, S_OK, "1.5"},
        ChangeCase{"date_to_text", [] { return Variant::from_date(45000.5); }, VT_BSTR, 0, S_OK,
                   "2023-03-15 12:00:00"},
        ChangeCase{"empty_to_text", [] { return Variant(); }, VT_BSTR, 0, S_OK, ""},
        ChangeCase{"null_to_text", [] { return Variant::null(); }, VT_BSTR, 0, DISP_E_TYPEMISMATCH, ""},
        ChangeCase{"missing_to_text", [] { return Variant::missing(); }, VT_BSTR, 0, DISP_E_TYPEMISMATCH, ""},
        ChangeCase{"text_to_i4", [] { return Variant(" 17 "); }, VT_I4, 0, S_OK, "17"},
        ChangeCase{"half_rounds_to_even", [] { return Variant("2.5"); }, VT_I4, 0, S_OK, "2"},
        ChangeCase{"half_rounds_up_to_even", [] { return Variant(3.5); }, VT_I4, 0, S_OK, "4"},
        ChangeCase{"word_to_i4", [] { return Variant("abc"); }, VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
        ChangeCase{"huge_to_i4", [] { return Variant(3e9); }, VT_I4, 0, DISP_E_OVERFLOW, ""},
        ChangeCase{"text_to_i2_overflow", [] { return Variant("99999"); }, VT_I2, 0, DISP_E_OVERFLOW, ""},
        ChangeCase{"wide_i8_to_i4", [] { return Variant(int64_t(1) << 40); }, VT_I4, 0, DISP_E_OVERFLOW, ""},
        ChangeCase{"text_to_i8", [] { return Variant("140737488355328"); }, VT_I8, 0, S_OK, "140737488355328"},
        ChangeCase{"two_to_the_63_to_i8", [] { return Variant(9223372036854775808.0); }, VT_I8, 0, DISP_E_OVERFLOW, ""},
        ChangeCase{"bool_to_i4", [] { return Variant(true); }, VT_I4, 0, S_OK, "-1"},
        ChangeCase{"text_true_to_bool", [] { return Variant("true"); }, VT_BOOL, 0, S_OK, "True"},
        ChangeCase{"zero_to_bool", [] { return Variant(0); }, VT_BOOL, 0, S_OK, "False"},
        ChangeCase{"text_to_double", [] { return Variant("-0.25"); }, VT_R8, 0, S_OK, "-0.25"},
        ChangeCase{"byref_to_text", by_ref_i4, VT_BSTR, 0, S_OK, "77"},
        ChangeCase{"text_to_object", [] { return Variant("x"); }, VT_DISPATCH, 0, DISP_E_TYPEMISMATCH, ""}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return info.param.label; });

// A small object to watch reference counts.
class Probe : public com::DispatchImpl<> {};

ULONG refs(IUnknown* u) {
  u->AddRef();
  return u->Release();
}

TEST(Variant, CopiesOwnTheirValues) {
  Variant text("abc");
  Variant copy;
  ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
  EXPECT_NE(copy.bstrVal, text.bstrVal);

  // In place: the destination may be the source.
  ASSERT_EQ(VariantChangeType(&text, &text, 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(text.to_string(), "abc");
  Variant number("12");
  ASSERT_EQ(VariantChangeType(&number, &number, 0, VT_I4), S_OK);
  EXPECT_EQ(number.vt, VT_I4);
  EXPECT_EQ(number.lVal, 12);

  com::Ptr<Probe> probe = com::make<Probe>();
  EXPECT_EQ(refs(probe->unknown()), 1u);
  {
    Variant object(static_cast<IDispatch*>(probe.get()));
    Variant second = object;
    EXPECT_EQ(refs(probe->unknown()), 3u);
    Variant moved = std::move(second);
    EXPECT_EQ(second.vt, VT_EMPTY);
    EXPECT_EQ(refs(probe->unknown()), 3u);
    EXPECT_EQ(object.to_dispatch().get(), static_cast<IDispatch*>(probe.get()));
  }
  EXPECT_EQ(refs(probe->unknown()), 1u) << "every variant released its reference";

  Variant bad;
  bad.vt = 0x0FFF;
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
  bad.vt = VT_EMPTY;
}

TEST(SafeArray, HoldsCopiesOfTextElements) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 1, 3);
  ASSERT_NE(array, nullptr);
  const char* words[] = {"eins", "zwei", "drei"};
  for (LONG i = 1; i <= 3; ++i) {
    com::Bstr word(words[i - 1]);
    ASSERT_EQ(SafeArrayPutElement(array, &i, word.get()), S_OK);
  }
  LONG lower = 0, upper = 0;
  SafeArrayGetLBound(array, 1, &lower);
  SafeArrayGetUBound(array, 1, &upper);
  EXPECT_EQ(lower, 1);
  EXPECT_EQ(upper, 3);
  LONG outside = 4;
  BSTR got = nullptr;
  EXPECT_EQ(SafeArrayGetElement(array, &outside, &got), DISP_E_BADINDEX);

  Variant holder;
  holder.vt = VT_ARRAY | VT_BSTR;
  holder.parray = array;
  Variant copy = holder;
  ASSERT_NE(copy.parray, array);
  LONG two = 2;
  ASSERT_EQ(SafeArrayGetElement(copy.parray, &two, &got), S_OK);
  EXPECT_EQ(com::Bstr::adopt(got).str(), "zwei");
  VARTYPE vt = 0;
  SafeArrayGetVartype(copy.parray, &vt);
  EXPECT_EQ(vt, VT_BSTR);

  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
  EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED) << "an array in use is not destroyed";
  EXPECT_EQ(com::from_bstr(static_cast<BSTR*>(data)[0]), "eins");
  SafeArrayUnaccessData(array);
}

TEST(SafeArray, BytesForRawData) {
  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 4);
  ASSERT_NE(bytes, nullptr);
  BYTE* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(bytes, reinterpret_cast<void**>(&data)), S_OK);
  std::memcpy(data, "\x01\x02\x03\x04", 4);
  SafeArrayUnaccessData(bytes);
  LONG at = 3;
  BYTE b = 0;
  ASSERT_EQ(SafeArrayGetElement(bytes, &at, &b), S_OK);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(SafeArrayDestroy(bytes), S_OK);
  EXPECT_EQ(SafeArrayCreate(VT_BSTR, 2, nullptr), nullptr) << "one dimension only";
}

}  // namespace

namespace {

TEST(Hresult, MacrosGiveTheWindowsValues) {
  static_assert(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) == E_ACCESSDENIED);
  static_assert(HRESULT_FROM_WIN32(ERROR_OUTOFMEMORY) == E_OUTOFMEMORY);
  static_assert(HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER) == E_INVALIDARG);
  static_assert(HRESULT_FROM_WIN32(ERROR_SUCCESS) == S_OK);
  static_assert(MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x201) == HRESULT(0x80040201));
  static_assert(HRESULT_CODE(E_INVALIDARG) == 0x57 && HRESULT_FACILITY(E_INVALIDARG) == FACILITY_WIN32);
  EXPECT_TRUE(IS_ERROR(E_FAIL));
  EXPECT_FALSE(IS_ERROR(S_FALSE));
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  EXPECT_TRUE(FAILED(RPC_E_CHANGED_MODE));
  EXPECT_EQ(com::hresult_text(DISP_E_UNKNOWNNAME), "Unknown name.");
  EXPECT_EQ(com::hresult_text(HRESULT(0x80041234)), "Error 0x80041234");
}

// A dual interface with a method of its own, served by late binding too.
struct IVdSample : IDispatch {
  static constexpr IID iid = {0x6D1A2C42, 0x8E11, 0x4F7B, {0x9C, 0x2D, 0x3A, 0x5B, 0x7E, 0x9F, 0x0A, 0x11}};
  using Base = IDispatch;
  virtual HRESULT Ping(LONG* value) = 0;
};

class Sample : public com::DispatchImpl<IVdSample> {
 public:
  Sample() {
    method("Ping", [this](com::Args&) {
      LONG v = 0;
      Ping(&v);
      return Variant(v);
    }).id(2);
  }
  HRESULT Ping(LONG* value) override {
    if (!value) return E_POINTER;
    *value = 7;
    return S_OK;
  }
};

TEST(DispatchImpl, ServesADualInterfaceBothWays) {
  com::Ptr<Sample> sample = com::make<Sample>();
  com::Ptr<IVdSample> dual = sample.as<IVdSample>();
  ASSERT_TRUE(dual);
  LONG v = 0;
  EXPECT_EQ(dual->Ping(&v), S_OK);
  EXPECT_EQ(v, 7);
  com::Dispatch late(dual.as<IDispatch>());
  EXPECT_EQ(late.id_of("PING"), 2);
  EXPECT_EQ(late.call("Ping").to_i4(), 7);
  EXPECT_EQ(dual.as<ISupportErrorInfo>()->InterfaceSupportsErrorInfo(IVdSample::iid), S_OK);
  EXPECT_EQ(dual.as<ISupportErrorInfo>()->InterfaceSupportsErrorInfo(IID_IClassFactory), S_FALSE);
}

class Clashing : public com::DispatchImpl<> {
 public:
  Clashing() {
    method("A", [](com::Args&) { return Variant(); }).id(5);
    method("B", [](com::Args&) { return Variant(); }).id(5);
  }
};

TEST(DispatchImpl, RefusesTwoMembersWithOneDispid) { EXPECT_THROW(com::make<Clashing>(), std::logic_error); }

}  // namespace
