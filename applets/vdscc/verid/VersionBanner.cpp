#include "VersionBanner.h"

#include "ks/imsg.h"

int PrintVerId(const char* component, const char* version, const char* date) {
  return imsg_print(0, "%-*s %s (%s)\n", -1, 33, component, version, date);
}
