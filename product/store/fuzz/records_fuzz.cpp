// The store's record readers: the first byte chooses the file kind (catalog, repository snapshot,
// list of loaded copies, a repository's journal, a list's journal). A text a reader accepts,
// written again, reads back to the same text; a text it refuses gives the store's damaged-file
// status with a message. A journal is read as the store reads it, frame by frame, over a small
// repository (or an empty list); a torn end stops it, a bad frame is refused, zeros after the
// frames are its free end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../src/journal.h"
#include "../src/records.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void refused(const vdstore::Status& s) { require(s.kind() == vdstore::ErrorKind::Corrupt && !s.message().empty()); }

template <class T, class Parse, class Write>
void round_trip_data(const T& data, Parse parse, Write write) {
  const std::string again = write(data);
  T back;
  require(parse("fuzz", again, back).ok());
  require(write(back) == again);
}

template <class T, class Parse, class Write>
void round_trip(const std::string& text, Parse parse, Write write) {
  T data;
  vdstore::Status s = parse("fuzz", text, data);
  if (!s) return refused(s);
  // What the store writes always has an epoch; a former revision's file has none.
  if constexpr (requires { data.epoch; }) {
    if (data.epoch == 0) data.epoch = 1;
  }
  round_trip_data(data, parse, write);
}

vdstore::Status parse_vob(const std::string& h, const std::string& t, vdstore::VobData& v) {
  return vdstore::parse_vob(h, t, v);
}

const char* kBase =
    "vandrel-vob 3\n"
    "vob src ad978a81-9244-42a9-b886-ad8b0642d664 0 src root 1797529780 %-\n"
    "replica src\n"
    "epoch 1\n"
    "counters 4 2\n"
    "generation 3\n"
    "element 1 27ce8d38-8088-4bfe-aba8-cf283e1cec3f d root 1797529780\n"
    "branch 1 main %- -1 src\n"
    "version 1 main 0 %- 0 14650fb0739d0383 1797529780 root 1797529780 %-\n"
    "version 1 main 1 %- 0 14650fb0739d0383 1797529780 root 1797529780 %-\n"
    "entry 1 main 1 dir 2\n"
    "element 2 0e298f4d-7b6e-4b1b-bc3b-a14652658ab5 d root 1797529780\n"
    "branch 2 main %- -1 src\n"
    "version 2 main 0 %- 0 14650fb0739d0383 1797529780 root 1797529780 %-\n"
    "version 2 main 1 %- 0 14650fb0739d0383 1797529780 root 1797529780 %-\n"
    "entry 2 main 1 a.c 3\n"
    "element 3 168583cc-0582-4786-ad2f-1497cd5de762 f root 1797529780\n"
    "branch 3 main %- -1 src\n"
    "version 3 main 0 %- 0 14650fb0739d0383 1797529780 root 1797529780 %-\n"
    "version 3 main 1 1 6 9c9314063468000c 1797529780 root 1797529780 %-\n"
    "end\n";

// Reads `bytes` as a journal over `data`, as the store does.
template <class T, class Apply>
bool read_journal(const std::string& bytes, T& data, Apply apply) {
  uint64_t epoch = 0;
  size_t start = 0;
  vdstore::Status s = vdstore::journal::read_header("fuzz", bytes, epoch, start);
  if (!s) {
    refused(s);
    return false;
  }
  vdstore::Status error;
  size_t end = vdstore::journal::scan(bytes, start, [&](std::string_view payload, size_t) {
    return apply(payload, data);
  }, error);
  require(end >= start && end <= bytes.size());
  const size_t free = vdstore::journal::zeros_from(bytes, end);
  require(free >= end && free <= bytes.size());
  if (!error) {
    refused(error);
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 5) {
    case 0:
      round_trip<vdstore::Catalog>(text, vdstore::parse_catalog, vdstore::serialize_catalog);
      break;
    case 1:
      round_trip<vdstore::VobData>(text, parse_vob, vdstore::serialize_vob);
      break;
    case 2:
      round_trip<vdstore::Loaded>(text, vdstore::parse_loaded, vdstore::serialize_loaded);
      break;
    case 3: {
      vdstore::VobData v;
      require(vdstore::parse_vob("base", kBase, v).ok());
      if (read_journal(text, v, [](std::string_view p, vdstore::VobData& d) {
            // What a reader marks as changed comes from the same bytes, applied or not.
            vdstore::ElementChanges changed;
            return vdstore::apply_vob_frame("fuzz", p, d, nullptr, &changed);
          }))
        round_trip_data(v, parse_vob, vdstore::serialize_vob);
      break;
    }
    default: {
      vdstore::Loaded l;
      l.epoch = 1;
      if (read_journal(text, l, [](std::string_view p, vdstore::Loaded& d) {
            return vdstore::apply_loaded_frame("fuzz", p, d);
          }))
        round_trip_data(l, vdstore::parse_loaded, vdstore::serialize_loaded);
      break;
    }
  }
  return 0;
}
