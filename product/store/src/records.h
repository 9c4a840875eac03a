// The store's record files in text: writers and checking readers. Each reader takes the bytes of
// one file and the name to give in its messages. Internal.
#pragma once

#include <string>

#include "model.h"

namespace vdstore {

std::string serialize_catalog(const Catalog& c);
Status parse_catalog(const std::string& host, const std::string& text, Catalog& c);
std::string serialize_vob(const VobData& v);
// `needs_sums`: the file is of the revision before contents had checksums.
Status parse_vob(const std::string& host, const std::string& text, VobData& v, bool* needs_sums = nullptr);
std::string serialize_loaded(const Loaded& l);
Status parse_loaded(const std::string& host, const std::string& text, Loaded& l);

}  // namespace vdstore
