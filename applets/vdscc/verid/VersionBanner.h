// The version banner: each deliverable exports its own routine (vdscc_print_verid, ...) that
// calls this with its own texts.
#pragma once

// Prints "<component> <version> (<date>)" with the component name in a field of 33 columns,
// through the message facility; returns imsg_print's result.
int PrintVerId(const char* component, const char* version, const char* date);
