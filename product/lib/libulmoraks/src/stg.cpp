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

bool add_block(stg_area& a, size_t at_least) {
  const size_t size = at_least > a.block_size ? at_least : a.block_size;
  std::unique_ptr<std::byte[]> data(new (std::nothrow) std::byte[size]());
  if (!data) return false;
  a.blocks.push_back({std::move(data), size, 0});
  return true;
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
  delete *area;
  *area = nullptr;
}

}  // extern "C"
