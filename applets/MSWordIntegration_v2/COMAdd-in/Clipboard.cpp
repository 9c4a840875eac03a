#include "Clipboard.h"

#include <cstring>

#include "com/picture.h"
#include "win/winuser.h"

namespace vbres {

namespace {

void put(UINT format, const std::vector<uint8_t>& bytes) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!memory) return;
  if (void* p = GlobalLock(memory)) {
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(memory);
  }
  if (!SetClipboardData(format, memory)) GlobalFree(memory);
}

}  // namespace

ClipboardKeeper::ClipboardKeeper() {
  if (!OpenClipboard(nullptr)) return;
  for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) {
    HANDLE h = GetClipboardData(f);
    if (!h) continue;
    const SIZE_T size = GlobalSize(h);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(h));
    formats_.emplace_back(f, std::vector<uint8_t>(p, p + (p ? size : 0)));
    GlobalUnlock(h);
  }
  CloseClipboard();
  kept_ = true;
}

ClipboardKeeper::~ClipboardKeeper() {
  if (!kept_ || !OpenClipboard(nullptr)) return;
  EmptyClipboard();
  for (auto& [format, bytes] : formats_) put(format, bytes);
  CloseClipboard();
}

bool put_bitmap(const vb::Object& picture) {
  auto bytes = com::picture_bytes(picture.dispatch());
  if (!bytes || !OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  put(CF_BITMAP, *bytes);
  CloseClipboard();
  return true;
}

}  // namespace vbres
