#include "VersionBanner.h"

extern "C" __attribute__((visibility("default"))) int vandaddin_print_verid(void) {
  return PrintVerId("vandaddin", "8.0.1.6", "Fri Nov 7 02:29:22 2014");
}
