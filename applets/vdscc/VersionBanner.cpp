#include "VersionBanner.h"

#include "ks/imsg.h"

int PrintVerId(const char* component, const char* version, const char* date) {
  return imsg_print(0, "%-*s %s (%s)\n", -1, 33, component, version, date);
}

// Each deliverable that builds this file defines which banner export it carries.
#if defined(VD_BANNER_LIBVDF4J)
extern "C" __attribute__((visibility("default"))) int libvdf4j_print_verid(void) {
  return PrintVerId("libvdf4j", "2004.07.10+", "Thu Mar 24 09:01:19  2005");
}
#endif

#if defined(VD_BANNER_VDSCC)
extern "C" __attribute__((visibility("default"))) int vdscc_print_verid(void) {
  return PrintVerId("vdscc", "8.0.1.6", "Fri Nov 7 11:05:16 2014");
}
#endif
