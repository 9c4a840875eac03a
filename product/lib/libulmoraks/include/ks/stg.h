// Scratch storage areas: memory for one in-process command or listing, freed all at once.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct stg_area stg_area;

// An area whose first block holds size bytes (it grows by further blocks). Null on failure
// (ERROR_NOT_ENOUGH_MEMORY; the fault switch "stg_create_area" makes it fail).
stg_area* stg_create_area(size_t size);
// Zeroed memory from the area, aligned for any type, valid until the area is deleted. Null on
// failure.
void* stg_alloc(stg_area* area, size_t bytes);
// Frees the area and everything allocated from it; sets *area to null. A null area is ignored.
void stg_delete_area(stg_area** area);

#ifdef __cplusplus
}
#endif
