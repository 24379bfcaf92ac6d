// Output destinations: the log, the print destination (standard output, a
// file reference or a catalogue entry kept as text in its library) and
// which of the two a procedure writes to.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/destination_routines.h"

namespace quvhost {

class Session;

struct OutputRouting {
  int32_t kind = QUV_DEST_NONE;  // the routed print destination
  std::string name;              // file reference or lib.cat.entry.type
  FILE *file = nullptr;          // an open file reference
  std::string catalogText;       // lines of a catalogue entry, written when routed away
  int32_t selected = QUV_OUT_LOG;
  quv_dest_control logControl{};
  quv_dest_control printControl{};
};

quv_destination_routines *destination_routines();

// The catalogue entry's text as stored (empty when there is none).
std::string catalog_entry_text(Session &s, const std::string &library, const std::string &catalog,
                               const std::string &entry, const std::string &type);

// Ends a routing left open (the step or the session ends).
void close_routing(Session &s);

}  // namespace quvhost
