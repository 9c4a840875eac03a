#include "VersionBanner.h"

extern "C" __attribute__((visibility("default"))) int libvdf4j_print_verid(void) {
  return PrintVerId("libvdf4j", "2004.07.10+", "Thu Mar 24 09:01:19  2005");
}
