// The product-information library: uuids, the product's folders, file-status records and the
// versioned file-system driver's flags. Results are 0 for success, else a Windows error code.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A uuid as 16 bytes in the order of its text form (8-4-4-4-12 hex digits).
typedef struct tbs_uuid {
  unsigned char bytes[16];
} tbs_uuid_t;

extern const tbs_uuid_t TBS_UUID_NULL;

// Nonzero when both name the same uuid (a null pointer is the null uuid).
int tbs_uuid_eq(const tbs_uuid_t* a, const tbs_uuid_t* b);

// "<product home>\var\log\<name>" into buffer (size bytes). name is a plain file name.
// ERROR_FILE_NOT_FOUND when the product is not installed, ERROR_INVALID_NAME for a name with a
// separator (or empty, "." or ".."), ERROR_INSUFFICIENT_BUFFER when it does not fit (buffer empty).
int tbs_product_log_dir(const char* name, char* buffer, size_t size);

// File-status record of a path as it is on disk.
enum {
  TBS_FTYPE_FILE = 1,
  TBS_FTYPE_DIRECTORY = 2,
};
typedef struct tbs_fstat {
  uint32_t type;        // TBS_FTYPE_*
  uint32_t attributes;  // FILE_ATTRIBUTE_* as GetFileAttributes gives them
  uint64_t size;
  int64_t mtime;     // seconds since 1970 (UTC)
  int64_t mtime_ns;  // nanoseconds within that second
} tbs_fstat_t;

// Fills *fstat for the path (flags 0) and, when type is not null, *type with its TBS_FTYPE_*.
// ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND when nothing is there.
int tbs_get_fstat_db(const char* path, int flags, tbs_fstat_t* fstat, uint32_t* type);

// Workstation flags of the versioned file-system driver. Bit 0 (TBS_ZELK_WS_UNAVAILABLE): the
// dynamic-view file system is not available on this workstation. Read from HKEY_LOCAL_MACHINE
// "<product key>" value "ZelkWsFlags" (REG_DWORD); 0 when absent.
#define TBS_ZELK_WS_UNAVAILABLE 0x1u
uint32_t tbs_zelk_ws_flags(void);

#ifdef __cplusplus
}
#endif
