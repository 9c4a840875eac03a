// Picture objects over bitmap and icon bytes.
#include "com/picture.h"

#include <cstring>

namespace com {

namespace {

// Only our own pictures answer for it: how picture_bytes finds the bytes behind an IPictureDisp.
struct IVdPictureBytes : IUnknown {
  static constexpr IID iid = {0x3C0F9E51, 0x7A24, 0x4D7E, {0x9E, 0x41, 0x2B, 0x6C, 0x10, 0x8A, 0x55, 0xD3}};
  using Base = IUnknown;
  virtual const std::vector<uint8_t>& bytes() const = 0;
};

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
uint16_t u16(const std::vector<uint8_t>& b, size_t at) {
  uint16_t v = 0;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

// Pixels at 96 per inch in HIMETRIC (1/100 mm).
LONG himetric(int pixels) { return static_cast<LONG>((pixels * 2540 + 48) / 96); }

class Picture : public DispatchImpl<IPictureDisp, IVdPictureBytes> {
 public:
  Picture(short type, std::vector<uint8_t> bytes, int width, int height)
      : type_(type), bytes_(std::move(bytes)), width_(width), height_(height) {
    property("Handle", [this](Args&) { return Variant(static_cast<int32_t>(reinterpret_cast<uintptr_t>(this) & 0x7FFFFFFF)); })
        .id(DISPID_VALUE);
    property("Type", [this](Args&) { return Variant(static_cast<int16_t>(type_)); });
    property("Width", [this](Args&) { return Variant(static_cast<int32_t>(himetric(width_))); });
    property("Height", [this](Args&) { return Variant(static_cast<int32_t>(himetric(height_))); });
    property("hPal", [](Args&) { return Variant(static_cast<int32_t>(0)); });
  }
  const std::vector<uint8_t>& bytes() const override { return bytes_; }

 private:
  short type_;
  std::vector<uint8_t> bytes_;
  int width_, height_;
};

}  // namespace

std::optional<std::pair<int, int>> image_size(short type, const std::vector<uint8_t>& b) {
  if (type == PICTYPE_BITMAP) {
    // BITMAPFILEHEADER (14 bytes), then BITMAPINFOHEADER: size, width, height.
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M' || u32(b, 14) < 12) return std::nullopt;
    int32_t w = static_cast<int32_t>(u32(b, 18)), h = static_cast<int32_t>(u32(b, 22));
    if (w <= 0 || h == 0 || h == INT32_MIN) return std::nullopt;
    return std::make_pair(static_cast<int>(w), static_cast<int>(h < 0 ? -h : h));
  }
  if (type == PICTYPE_ICON) {
    // ICONDIR: reserved 0, type 1, count; then 16-byte entries whose width and height bytes say
    // 256 as 0.
    if (b.size() < 6 + 16 || u16(b, 0) != 0 || u16(b, 2) != 1 || u16(b, 4) == 0) return std::nullopt;
    int w = b[6] ? b[6] : 256, h = b[7] ? b[7] : 256;
    return std::make_pair(w, h);
  }
  return std::nullopt;
}

Ptr<IPictureDisp> create_picture(short type, std::vector<uint8_t> bytes) {
  auto size = image_size(type, bytes);
  if (!size) throw Error(E_INVALIDARG, "The data is no picture of this type.");
  return Ptr<IPictureDisp>::adopt(new Picture(type, std::move(bytes), size->first, size->second));
}

std::optional<std::vector<uint8_t>> picture_bytes(IUnknown* picture) {
  if (!picture) return std::nullopt;
  Ptr<IVdPictureBytes> own;
  if (FAILED(picture->QueryInterface(IVdPictureBytes::iid, own.out_void())) || !own) return std::nullopt;
  return own->bytes();
}

}  // namespace com
