// Late-bound calls by name on a server object, and errors raised to the caller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server_fixture.h"

namespace {

using com::Variant;

// A raw Invoke with the arguments in rgvarg order (last argument first).
struct RawCall {
  HRESULT hr;
  Variant result;
  EXCEPINFO excep{};
  UINT arg_err = 0xFFFF;
  ~RawCall() {
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrHelpFile);
  }
};

void invoke(IDispatch* object, const char* name, WORD flags, std::vector<Variant> rgvarg,
            std::vector<DISPID> named, RawCall& call, bool with_excepinfo = true) {
  std::u16string text = win::utf8_to_utf16(name);
  LPOLESTR names[1] = {text.data()};
  DISPID id = DISPID_UNKNOWN;
  call.hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  if (FAILED(call.hr)) return;
  DISPPARAMS dp{rgvarg.data(), named.data(), UINT(rgvarg.size()), UINT(named.size())};
  call.hr = object->Invoke(id, IID_NULL, 0, flags, &dp, &call.result, with_excepinfo ? &call.excep : nullptr,
                           &call.arg_err);
}

TEST_F(ServerTest, CallsMembersByNameWithArguments) {
  com::Dispatch widget(create_widget());
  EXPECT_EQ(widget.call("Add", {2, 3}).to_i4(), 5);
  EXPECT_EQ(widget.call("add", {Variant("40"), Variant(int16_t(2))}).to_i4(), 42) << "names ignore case; text converts";
  EXPECT_EQ(widget.call("Join", {"a", "b"}).to_string(), "a, b") << "an omitted optional argument";
  EXPECT_EQ(widget.call("Join", {"a", "b", Variant::missing()}).to_string(), "a, b");
  EXPECT_EQ(widget.call("Join", {"a", "b"}, {{"Separator", Variant("-")}}).to_string(), "a-b");
  EXPECT_EQ(widget.call("Join", {}, {{"second", Variant("2")}, {"First", Variant("1")}}).to_string(), "1, 2")
      << "named arguments in any order";
}

TEST_F(ServerTest, PropertiesGetAndPut) {
  com::Dispatch widget(create_widget());
  EXPECT_EQ(widget.get("Caption").to_string(), "");
  widget.put("Caption", "Grüße aus Zürich");
  EXPECT_EQ(widget.get("Caption").to_string(), "Grüße aus Zürich");
  widget.put("Visible", true);
  Variant visible = widget.get("Visible");
  ASSERT_EQ(visible.vt, VT_BOOL);
  EXPECT_EQ(visible.boolVal, VARIANT_TRUE);
}

TEST_F(ServerTest, ChainedCallsReadAnAttributeValue) {
  com::Dispatch widget(create_widget());
  EXPECT_EQ(widget.call("Attribute", {"PB_VER"}).get("Value").to_string(), "12.5");
  // Value is the default member.
  Variant attribute = widget.call("Attribute", {"PB_APP"});
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  Variant value;
  ASSERT_EQ(attribute.pdispVal->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(value.to_string(), "shop");
  EXPECT_EQ(live_objects(), 2);
}

TEST_F(ServerTest, UnknownNamesFail) {
  com::Ptr<IDispatch> widget = create_widget();
  std::u16string names_text[2] = {u"Join", u"Glue"};
  LPOLESTR names[2] = {names_text[0].data(), names_text[1].data()};
  DISPID ids[2] = {0, 0};
  EXPECT_EQ(widget->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_NE(ids[0], DISPID_UNKNOWN) << "the member is known";
  EXPECT_EQ(ids[1], DISPID_UNKNOWN) << "its parameter is not";
  names[0] = names_text[1].data();
  EXPECT_EQ(widget->GetIDsOfNames(IID_NULL, names, 1, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);

  try {
    com::Dispatch(widget).call("Attributes", {"PB_VER"});
    ADD_FAILURE() << "an unknown member was called";
  } catch (const com::Error& e) {
    EXPECT_EQ(e.number(), DISP_E_UNKNOWNNAME);
    EXPECT_NE(std::string(e.what()).find("Attributes"), std::string::npos) << e.what();
  }
}

struct BadCall {
  const char* label;
  const char* member;
  WORD flags;
  std::vector<Variant> (*args)();  // rgvarg order
  std::vector<DISPID> named;
  HRESULT expected;
  UINT arg_err;  // 0xFFFF: not set
};
void PrintTo(const BadCall& c, std::ostream* os) { *os << c.label; }

class InvokeRefuses : public ServerTest, public testing::WithParamInterface<BadCall> {};

TEST_P(InvokeRefuses, WithTheHresultOfTheFault) {
  const BadCall& c = GetParam();
  com::Ptr<IDispatch> widget = create_widget();
  RawCall call;
  invoke(widget.get(), c.member, c.flags, c.args(), c.named, call);
  EXPECT_EQ(call.hr, c.expected) << com::hresult_text(call.hr);
  EXPECT_EQ(call.arg_err, c.arg_err);
  EXPECT_EQ(call.result.vt, VT_EMPTY);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, InvokeRefuses,
    testing::Values(
        BadCall{"too_few", "Add", DISPATCH_METHOD, [] { return std::vector<Variant>{1}; }, {}, DISP_E_BADPARAMCOUNT, 0xFFFF},
        BadCall{"too_many", "Add", DISPATCH_METHOD, [] { return std::vector<Variant>{1, 2, 3}; }, {},
                DISP_E_BADPARAMCOUNT, 0xFFFF},
        BadCall{"type_mismatch", "Add", DISPATCH_METHOD, [] { return std::vector<Variant>{1, "x"}; }, {},
                DISP_E_TYPEMISMATCH, 1},
        BadCall{"required_missing", "Add", DISPATCH_METHOD, [] { return std::vector<Variant>{1, Variant::missing()}; },
                {}, DISP_E_PARAMNOTOPTIONAL, 1},
        BadCall{"bad_named_id", "Join", DISPATCH_METHOD, [] { return std::vector<Variant>{"x", "a", "b"}; }, {7},
                DISP_E_PARAMNOTFOUND, 0},
        BadCall{"put_on_method", "Add", DISPATCH_PROPERTYPUT, [] { return std::vector<Variant>{1}; },
                {DISPID_PROPERTYPUT}, DISP_E_MEMBERNOTFOUND, 0xFFFF},
        BadCall{"get_on_method", "Add", DISPATCH_PROPERTYGET, [] { return std::vector<Variant>{1, 2}; }, {},
                DISP_E_MEMBERNOTFOUND, 0xFFFF},
        BadCall{"put_without_value", "Caption", DISPATCH_PROPERTYPUT, [] { return std::vector<Variant>{"x"}; }, {},
                DISP_E_PARAMNOTFOUND, 0xFFFF}),
    [](const testing::TestParamInfo<BadCall>& info) { return info.param.label; });

TEST_F(ServerTest, RaisedErrorReachesCallerThroughExcepInfoAndErrorInfo) {
  const HRESULT number = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0201);
  com::Ptr<IDispatch> widget = create_widget();
  {
    RawCall call;  // Fail(number, description): rgvarg holds the description first
    invoke(widget.get(), "Fail", DISPATCH_METHOD, {"Élément introuvable", number}, {}, call);
    ASSERT_EQ(call.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(call.excep.scode, number);
    EXPECT_EQ(com::from_bstr(call.excep.bstrDescription), "Élément introuvable");
    EXPECT_EQ(com::from_bstr(call.excep.bstrSource), kWidgetSource);

    EXPECT_EQ(widget.as<ISupportErrorInfo>()->InterfaceSupportsErrorInfo(IID_IDispatch), S_OK);
    com::Ptr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.out()), S_OK);
    com::Bstr description, source;
    info->GetDescription(description.out());
    info->GetSource(source.out());
    EXPECT_EQ(description.str(), "Élément introuvable");
    EXPECT_EQ(source.str(), kWidgetSource);
    EXPECT_EQ(GetErrorInfo(0, info.out()), S_FALSE) << "GetErrorInfo hands the error over once";
    EXPECT_FALSE(info);
  }
  {
    RawCall call;  // without EXCEPINFO the number itself comes back
    invoke(widget.get(), "Fail", DISPATCH_METHOD, {"second", number}, {}, call, false);
    EXPECT_EQ(call.hr, number);
    com::Ptr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.out()), S_OK);
    com::Bstr description;
    info->GetDescription(description.out());
    EXPECT_EQ(description.str(), "second");
  }
  try {
    com::Dispatch(widget).call("Fail", {number, "third"});
    ADD_FAILURE() << "the raised error did not reach the caller";
  } catch (const com::Error& e) {
    EXPECT_EQ(e.number(), number);
    EXPECT_EQ(e.description(), "third");
    EXPECT_EQ(e.source(), kWidgetSource);
    EXPECT_STREQ(e.what(), "VdComTest.Widget: third (0x80040201)");
  }
  // A handler's own failure (unknown attribute) in the chained form.
  try {
    com::Dispatch(widget).call("Attribute", {"PB_NONE"}).get("Value");
    ADD_FAILURE() << "an unknown attribute gave a value";
  } catch (const com::Error& e) {
    EXPECT_EQ(e.number(), E_INVALIDARG);
    EXPECT_EQ(e.description(), "No attribute PB_NONE.");
  }
}

TEST_F(ServerTest, VariantOfANonObjectIsNoObject) {
  try {
    Variant("text").get("Value");
    ADD_FAILURE() << "a text was used as an object";
  } catch (const com::Error& e) {
    EXPECT_EQ(e.number(), DISP_E_TYPEMISMATCH);
  }
  EXPECT_THROW(com::Dispatch().call("Add"), com::Error);
}

}  // namespace
