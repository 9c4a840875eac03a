#include "Resources.h"

#include <cstring>
#include <limits>

#include "com/picture.h"
#include "nt/nt.h"
#include "win/winmodule.h"

namespace vbres {

namespace {

HMODULE own_module() { return win_this_module(); }

[[noreturn]] void not_found(int32_t id) {
  vb::Raise(vb::kResourceNotFound, "Resource with identifier '" + std::to_string(id) + "' not found");
}

std::vector<uint8_t> resource_bytes(int32_t id, LPCSTR type) {
  if (id < 0 || id > 0xFFFF) not_found(id);
  HMODULE module = own_module();
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
  if (!found) not_found(id);
  HGLOBAL data = LoadResource(module, found);
  const auto* bytes = static_cast<const uint8_t*>(LockResource(data));
  DWORD size = SizeofResource(module, found);
  if (!bytes && size) not_found(id);
  return std::vector<uint8_t>(bytes, bytes + size);
}

}  // namespace

Resources::Resources(const IID& default_iid) {
  expose_as(IID_IVDVBResources);
  expose_as(default_iid);
  property("ResString", [](com::Args& a) {
    const int32_t id = a.i4(0);
    std::vector<char> text(65536);
    int n = id < 0 || id > 0xFFFF ? 0 : LoadStringA(own_module(), static_cast<UINT>(id), text.data(), static_cast<int>(text.size()));
    if (n <= 0) not_found(id);
    return com::Variant(std::string(text.data(), static_cast<size_t>(n)));
  }, {}, {"id"});
  property("ResPicture", [](com::Args& a) {
    const int32_t id = a.i4(0);
    const int32_t restype = a.i4(1);
    if (restype < std::numeric_limits<int16_t>::min() || restype > std::numeric_limits<int16_t>::max())
      vb::Raise(vb::kOverflow);
    LPCSTR type;
    short kind;
    switch (restype) {
      case kBitmap: type = RT_BITMAP; kind = PICTYPE_BITMAP; break;
      case kIcon: type = RT_GROUP_ICON; kind = PICTYPE_ICON; break;
      case kCursor: type = RT_GROUP_CURSOR; kind = PICTYPE_ICON; break;
      default: vb::Raise(vb::kInvalidCall);
    }
    return com::Variant(com::create_picture(kind, resource_bytes(id, type)));
  }, {}, {"id", "restype"});
  property("ResData", [](com::Args& a) {
    const int32_t id = a.i4(0);
    const int32_t restype = a.i4(1);
    if (restype <= 0 || restype > 0xFFFF) vb::Raise(vb::kInvalidCall);
    std::vector<uint8_t> bytes = resource_bytes(id, MAKEINTRESOURCEA(restype));
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!array) throw com::Error(E_OUTOFMEMORY);
    void* data = nullptr;
    SafeArrayAccessData(array, &data);
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    SafeArrayUnaccessData(array);
    com::Variant v;
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = array;
    return v;
  }, {}, {"id", "restype"});
}

bool GetResourceProvider(const std::string& module_name, vb::Object& provider) {
  std::vector<char> buffer(1024, '\0');
  const DWORD rc = nt_find_vb_resource_app_name(module_name.c_str(), buffer.data());
  if ((rc & 0xFFFF) != 0) return true;
  const auto end = std::find(buffer.begin(), buffer.end(), '\0');
  if (end == buffer.end()) vb::Raise(vb::kInvalidCall);  // no terminating NUL: a name too long
  const std::string component(buffer.begin(), end);
  com::Dispatch created = com::Dispatch::create(component + ".Resources");
  com::Ptr<IDispatch> typed;
  HRESULT hr = created.get()->QueryInterface(IID_IVDVBResources, typed.out_void());
  if (FAILED(hr) || !typed) vb::Raise(13, "Type mismatch");
  provider = vb::Object(typed);
  return provider.Is_Nothing();
}

namespace {

void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// BITMAPINFOHEADER, a colour table for 8 bits, and the rows (each padded to 4 bytes).
std::vector<uint8_t> dib(int w, int h, int bpp, unsigned seed, bool icon) {
  std::vector<uint8_t> b;
  put32(b, 40);
  put32(b, static_cast<uint32_t>(w));
  put32(b, static_cast<uint32_t>(icon ? 2 * h : h));  // an icon image holds its mask below
  put16(b, 1);
  put16(b, static_cast<uint16_t>(bpp));
  put32(b, 0);
  const size_t row = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  put32(b, static_cast<uint32_t>(row * h));
  put32(b, 2835);
  put32(b, 2835);
  const unsigned colours = bpp <= 8 ? 1u << bpp : 0;
  put32(b, colours);
  put32(b, 0);
  for (unsigned c = 0; c < colours; ++c) put32(b, ((c * 7 + seed) & 0xFF) << 16 | ((c * 13 + seed * 3) & 0xFF) << 8 | ((c ^ seed) & 0xFF));
  for (int y = 0; y < h; ++y) {
    size_t written = 0;
    for (int x = 0; x < w; ++x) {
      unsigned v = (static_cast<unsigned>(x * 31 + y * 17) + seed * 101) ^ static_cast<unsigned>(x * y);
      if (bpp == 4) {
        // Two pixels a byte, the first in the high half.
        if (x % 2 == 0) {
          b.push_back(static_cast<uint8_t>((v & 0xF) << 4));
          written += 1;
        } else {
          b.back() = static_cast<uint8_t>(b.back() | (v & 0xF));
        }
      } else if (bpp == 8) {
        b.push_back(static_cast<uint8_t>(v));
        written += 1;
      } else {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 3));
        b.push_back(static_cast<uint8_t>(seed));
        written += 3;
      }
    }
    for (; written < row; ++written) b.push_back(0);
  }
  if (icon) {
    const size_t mask_row = ((static_cast<size_t>(w) + 31) / 32) * 4;
    b.insert(b.end(), mask_row * h, 0);
  }
  return b;
}

}  // namespace

std::vector<uint8_t> make_bitmap(int width, int height, int bits_per_pixel, unsigned seed) {
  std::vector<uint8_t> info = dib(width, height, bits_per_pixel, seed, false);
  const uint32_t offset = 14 + 40 + (bits_per_pixel <= 8 ? 4u << bits_per_pixel : 0);
  std::vector<uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  put32(b, static_cast<uint32_t>(14 + info.size()));
  put32(b, 0);
  put32(b, offset);
  b.insert(b.end(), info.begin(), info.end());
  return b;
}

void PictureTable::add(LPCSTR type, int id, std::vector<uint8_t> bytes) {
  bytes_.push_back(std::move(bytes));
  items_.push_back({type, MAKEINTRESOURCEA(id), bytes_.back().data(), bytes_.back().size()});
}

std::vector<uint8_t> make_icon(const std::vector<int>& sizes, unsigned seed) {
  std::vector<std::vector<uint8_t>> images;
  for (int s : sizes) images.push_back(dib(s, s, 8, seed + static_cast<unsigned>(s), true));
  std::vector<uint8_t> b;
  put16(b, 0);
  put16(b, 1);
  put16(b, static_cast<uint16_t>(sizes.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    b.push_back(static_cast<uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));
    b.push_back(static_cast<uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));
    b.push_back(0);  // 256 colours
    b.push_back(0);
    put16(b, 1);
    put16(b, 8);
    put32(b, static_cast<uint32_t>(images[i].size()));
    put32(b, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (auto& img : images) b.insert(b.end(), img.begin(), img.end());
  return b;
}

}  // namespace vbres
