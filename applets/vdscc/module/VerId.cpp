#include "VersionBanner.h"

extern "C" __attribute__((visibility("default"))) int vdscc_print_verid(void) {
  return PrintVerId("vdscc", "8.0.1.6", "Fri Nov 7 11:05:16 2014");
}
