// The interface's names for the numbers a provider returns: result codes, status words and
// capability words, for people reading what an IDE got back.
#pragma once

#include <string>

namespace scchost {

// "SCC_E_OPNOTSUPPORTED" for -14; empty for a code the interface does not name.
std::string result_name(long code);
// "-14 SCC_E_OPNOTSUPPORTED"; the number alone when the interface does not name it.
std::string result_text(long code);
// A result that reports a failure: negative. 1, 2, 6 and 7 only inform.
inline bool is_failure(long code) { return code < 0; }
// "SCC_STATUS_CONTROLLED|SCC_STATUS_CHECKEDOUT"; "SCC_STATUS_NOTCONTROLLED" for 0,
// "SCC_STATUS_INVALID" for -1; bits without a name as one hexadecimal remainder.
std::string status_names(long status);
// The capability bits by name, as status_names does.
std::string caps_names(long caps);

}  // namespace scchost
