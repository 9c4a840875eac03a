// The store's record files in text: writers and checking readers. Each reader takes the bytes of
// one file (or one journal frame's payload) and the name to give in its messages. Internal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model.h"

namespace vdstore {

std::string serialize_catalog(const Catalog& c);
Status parse_catalog(const std::string& host, const std::string& text, Catalog& c);

// A repository's snapshot.
std::string serialize_vob(const VobData& v);
// `needs_sums`: the file is of the revision before contents had checksums.
Status parse_vob(const std::string& host, const std::string& text, VobData& v, bool* needs_sums = nullptr);
// One commit: the records `d` names, as they are in `v` now.
std::string serialize_vob_frame(const VobData& v, const VobDelta& d);
// `touched`: the paths the commit names; `changed`: the elements its records are tied to.
Status apply_vob_frame(const std::string& where, std::string_view payload, VobData& v,
                       std::vector<std::string>* touched = nullptr, ElementChanges* changed = nullptr);

// The same elements, read from the payload alone without applying it.
ElementChanges frame_changes(std::string_view payload);
// The same into `out`, whose memory is used again.
void frame_changes(std::string_view payload, ElementChanges& out);

std::string serialize_loaded(const Loaded& l);
Status parse_loaded(const std::string& host, const std::string& text, Loaded& l);
// The entries in l.touched, as they are now (or their removal).
std::string serialize_loaded_frame(const Loaded& l);
Status apply_loaded_frame(const std::string& where, std::string_view payload, Loaded& l);

}  // namespace vdstore
