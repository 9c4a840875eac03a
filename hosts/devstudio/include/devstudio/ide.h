// Developer Studio's add-in model as add-ins see it: the add-in interface that the IDE calls, and
// the identifiers of the IDE's published objects. The IDE's objects are bound by member name
// (IDispatch); these identifiers are what add-ins ask for with QueryInterface.
#pragma once

#include "com/com.h"

struct IApplication : IDispatch {
  static constexpr IID iid = {0xEC1D73A1, 0x8CC4, 0x11CF, {0x9B, 0xE9, 0x00, 0xA0, 0xC9, 0x0A, 0x63, 0x2C}};
  using Base = IDispatch;
};
struct IGenericProject : IDispatch {
  static constexpr IID iid = {0x8CA5A960, 0xFC7D, 0x11CF, {0x92, 0x7D, 0x00, 0xA0, 0xC9, 0x13, 0x8C, 0x45}};
  using Base = IDispatch;
};
struct IGenericDocument : IDispatch {
  static constexpr IID iid = {0xFB7FDAE1, 0x89B8, 0x11CF, {0x9B, 0xE8, 0x00, 0xA0, 0xC9, 0x0A, 0x63, 0x2C}};
  using Base = IDispatch;
};
struct IConfiguration : IDispatch {
  static constexpr IID iid = {0x96961263, 0xA819, 0x11CF, {0xAD, 0x07, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0x65}};
  using Base = IDispatch;
};
struct IApplicationEvents : IDispatch {
  static constexpr IID iid = {0x8EA3F900, 0x4A9F, 0x11CF, {0x8E, 0x4E, 0x00, 0xAA, 0x00, 0x42, 0x54, 0xC4}};
  using Base = IDispatch;
};
struct IDebuggerEvents : IDispatch {
  static constexpr IID iid = {0x34C6301A, 0xAE64, 0x11CF, {0xAB, 0x59, 0x00, 0xAA, 0x00, 0xC0, 0x91, 0xA1}};
  using Base = IDispatch;
};

// What the IDE calls on an add-in it loads by ProgID.
struct IDSAddIn : IUnknown {
  static constexpr IID iid = {0xC0002F81, 0xAE2E, 0x11CF, {0xAD, 0x07, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0x65}};
  using Base = IUnknown;
  virtual HRESULT OnConnection(IApplication* pApp, VARIANT_BOOL bFirstTime, long dwCookie, VARIANT_BOOL* bOnConnection) = 0;
  virtual HRESULT OnDisconnection(VARIANT_BOOL bLastTime) = 0;
};

// The kind of toolbar button that AddCommandBarButton makes from a command's glyph.
inline constexpr long dsGlyph = 1;
