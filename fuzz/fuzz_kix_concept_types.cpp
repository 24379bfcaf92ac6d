// Outside bytes into the concept types: with the first byte even, as the
// stream form (what reads is looked up over every id and written again);
// odd, as a hierarchy file built into a tree.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_scratch.h"
#include "kix/concept_types.h"
#include "quiet_reports.h"

namespace {

void walk(const kix_concept_types *t) {
  for (int32_t id = 0; id <= t->nb_types && id < 4096; ++id) {
    const char *name = get_concept_type_kix_concept_types(t, id);
    const char *path = get_full_concept_type_kix_concept_types(t, id);
    if (name != nullptr) get_concept_type_id_kix_concept_types(t, name);
    if (path != nullptr) get_full_concept_type_id_kix_concept_types(t, path);
  }
  for (int32_t id = 0; id <= t->nb_terms && id < 4096; ++id)
    get_term_type_kix_concept_types(t, static_cast<uint32_t>(id));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_reports::quiet();
  if (size == 0) return 0;
  kix_concept_types *t = nullptr;
  if ((data[0] & 1) == 0) {
    FILE *in = tmpfile();
    if (in == nullptr) return 0;
    fwrite(data + 1, 1, size - 1, in);
    rewind(in);
    t = read_kix_concept_types(in);
    fclose(in);
  } else {
    if (!fuzz_scratch::write(data + 1, size - 1)) return 0;
    t = build_kix_concept_types(fuzz_scratch::path().c_str(), nullptr);
    fuzz_scratch::remove();
  }
  if (t != nullptr) {
    walk(t);
    FILE *sink = tmpfile();
    if (sink != nullptr) {
      write_kix_concept_types(sink, t);
      fclose(sink);
    }
    rm_kix_concept_types(t, 0);
  }
  return 0;
}
