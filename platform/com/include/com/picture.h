// Picture objects (what OLE's standard picture offers to late-bound callers): a bitmap or an icon
// kept as its file bytes, with Type, Width, Height (HIMETRIC) and Handle.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "com/dispatch.h"

#define PICTYPE_UNINITIALIZED (-1)
#define PICTYPE_NONE 0
#define PICTYPE_BITMAP 1
#define PICTYPE_METAFILE 2
#define PICTYPE_ICON 3
#define PICTYPE_ENHMETAFILE 4

struct IPictureDisp : IDispatch {
  static constexpr IID iid = {0x7BF80981, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
  using Base = IDispatch;
};
inline constexpr IID IID_IPictureDisp = IPictureDisp::iid;

namespace com {

// A picture over the bytes of a bitmap file ("BM" and a BITMAPINFOHEADER) or an icon file (an
// icon directory; its first image gives the size). Other bytes: E_INVALIDARG.
Ptr<IPictureDisp> create_picture(short type, std::vector<uint8_t> bytes);
// The bytes of a picture that create_picture made; nothing for any other object.
std::optional<std::vector<uint8_t>> picture_bytes(IUnknown* picture);
// Width and height in pixels of bitmap or icon file bytes; nothing when they are neither.
std::optional<std::pair<int, int>> image_size(short type, const std::vector<uint8_t>& bytes);

}  // namespace com
