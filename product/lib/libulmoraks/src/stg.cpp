// Scratch storage areas.
#include "ks/stg.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "win/machine.h"
#include "win/wintypes.h"

struct stg_area {
  struct Block {
    std::unique_ptr<std::byte[]> data;
    size_t size, used;
  };
  std::vector<Block> blocks;
  size_t block_size;
};

namespace {
constexpr size_t kAlign = alignof(std::max_align_t);

// The first block of the last area this thread deleted, zeroed again, for its next area: a
// listing makes and deletes an area each time, and a block that large is slow to allocate anew.
// Sanitized builds allocate each block afresh, so that a pointer kept past its area is caught.
struct Spare {
  std::unique_ptr<std::byte[]> data;
  size_t size = 0;
};
Spare& spare() {
  thread_local Spare s;
  return s;
}
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kReuseBlocks = false;
#else
constexpr bool kReuseBlocks = true;
#endif

bool add_block(stg_area& a, size_t at_least) {
  const size_t size = at_least > a.block_size ? at_least : a.block_size;
  if (Spare& s = spare(); kReuseBlocks && a.blocks.empty() && s.data && s.size == size) {
    a.blocks.push_back({std::move(s.data), size, 0});
    s.size = 0;
    return true;
  }
  std::unique_ptr<std::byte[]> data(new (std::nothrow) std::byte[size]());
  if (!data) return false;
  a.blocks.push_back({std::move(data), size, 0});
  return true;
}

void keep_first_block(stg_area& a) {
  if (!kReuseBlocks || a.blocks.empty()) return;
  stg_area::Block& first = a.blocks.front();
  std::memset(first.data.get(), 0, first.used);
  Spare& s = spare();
  s.data = std::move(first.data);
  s.size = first.size;
}
}  // namespace

extern "C" {

stg_area* stg_create_area(size_t size) {
  try {
    if (win::fault_active("stg_create_area")) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    auto a = std::make_unique<stg_area>();
    a->block_size = size ? size : kAlign;
    if (!add_block(*a, a->block_size)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    return a.release();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

void* stg_alloc(stg_area* area, size_t bytes) {
  if (!area) return nullptr;
  try {
    const size_t need = (bytes + kAlign - 1) / kAlign * kAlign;
    if (need < bytes) return nullptr;  // overflow
    const size_t take = need ? need : kAlign;
    stg_area::Block* b = area->blocks.empty() ? nullptr : &area->blocks.back();
    if (!b || b->size - b->used < take) {
      if (!add_block(*area, take)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      b = &area->blocks.back();
    }
    void* p = b->data.get() + b->used;
    b->used += take;
    return p;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

void stg_delete_area(stg_area** area) {
  if (!area) return;
  if (*area) keep_first_block(**area);
  delete *area;
  *area = nullptr;
}

}  // extern "C"
