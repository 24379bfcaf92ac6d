// Shared by the finite-state fuzz targets: hooks that return (so every
// rejection path runs to its end) and the input as a seekable stream (so
// readers can check counts against what the file holds).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/hooks.h"
#include "quiet_reports.h"
#include "fst/fsobject.h"

namespace fst_fuzz {

using fuzz_reports::ignore_report;

inline void quiet_hooks() { fuzz_reports::quiet(); }

// Where a walk starts: state 0, when there is one (an automaton read with
// no states has no state 0 to ask about).
inline std::vector<uint32_t> initial_state(const FSOBJECT *fso) {
  return fso->nb_states > 0 ? std::vector<uint32_t>{0} : std::vector<uint32_t>{};
}

// The bytes in a temporary stream at its start; null when it cannot be made.
inline FILE *stream_of(const uint8_t *data, size_t size) {
  FILE *stream = tmpfile();
  if (stream == nullptr) return nullptr;
  if (size > 0 && fwrite(data, 1, size, stream) != size) {
    fclose(stream);
    return nullptr;
  }
  rewind(stream);
  return stream;
}

}  // namespace fst_fuzz
