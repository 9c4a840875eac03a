// The product's command engine: runs one subcommand of the command language in this process.
// vandtool is a thin program over the same call.
//
// Everything the engine prints goes through the message facility of libulmoraks: listings and
// reports as normal output (IMSG_OUTPUT), failures as error output (IMSG_ERROR, "Error: ..."),
// so that whoever redirected the facility receives them.
#pragma once

#include "ks/stg.h"

#ifdef __cplusplus
extern "C" {
#endif

// Results of cmdsyn_execv.
enum {
  CMDSYN_OK = 0,
  CMDSYN_FAILED = 1,      // the command failed, was misused or was refused; also "diff: different"
  CMDSYN_DIFF_ERROR = 2,  // diff -status_only could not compare (so "1" always means different)
};

// argv[0] is not read (callers put an empty string there); argv[1] is the subcommand and the
// rest its options and arguments. area is a scratch area of the caller (may be null). No
// exception leaves the call.
int cmdsyn_execv(int argc, char** argv, stg_area* area);

#ifdef __cplusplus
}
#endif
