// The resource provider: the product's interface IVDVBResources, the class Resources that serves
// the add-in's own string table, bitmaps and icons through it, and the module LoadResources
// that finds and creates the provider for a module. Built into both Basic-style add-ins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <deque>

#include "com/com.h"
#include "vb.h"
#include "win/winmodule.h"

// {561FB1D0-CDD6-11D3-B495-006008331856}, of the product's type library VDVBRESLib.
inline constexpr IID IID_IVDVBResources = {0x561FB1D0, 0xCDD6, 0x11D3, {0xB4, 0x95, 0x00, 0x60, 0x08, 0x33, 0x18, 0x56}};

namespace vbres {

// ResPicture's kinds.
enum ResType { kBitmap = 0, kIcon = 1, kCursor = 2 };

// Serves the resources of the module it is built into; keeps no state. `default_iid` is the
// class's own default interface.
class Resources : public com::DispatchImpl<> {
 public:
  explicit Resources(const IID& default_iid);
};

// True when it failed (no provider); the provider is left as it was then. A failure to create
// the named component raises to the caller.
bool GetResourceProvider(const std::string& module_name, vb::Object& provider);

// Bitmap and icon files, for the modules' resource tables: a pattern of its own for each seed;
// 4, 8 or 24 bits per pixel.
std::vector<uint8_t> make_bitmap(int width, int height, int bits_per_pixel, unsigned seed);
// An icon file with one 8-bit image per size.
std::vector<uint8_t> make_icon(const std::vector<int>& sizes, unsigned seed);

// The pictures of a module's resource table: owns their bytes and the entries that point at them.
class PictureTable {
 public:
  void add(LPCSTR type, int id, std::vector<uint8_t> bytes);
  const vd_data_resource* data() const { return items_.data(); }
  size_t size() const { return items_.size(); }

 private:
  std::deque<std::vector<uint8_t>> bytes_;  // entries never move
  std::vector<vd_data_resource> items_;
};

}  // namespace vbres
