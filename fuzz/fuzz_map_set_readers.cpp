// Outside bytes into the readers of learnt character maps, compiled
// character maps and automaton sets (the first byte chooses). Whatever they
// accept rewrites words, copies its members out and is written again.
#include <cstdint>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "fst/fsobject.h"
#include "fst_fuzz_support.h"
#include "grammar/fso_set/fso_set.h"
#include "grammar/gene_map/gene_map.h"
#include "grammar/gene_map/gene_map_fso.h"

namespace {

const char *const kWords[] = {"", "a", "abc", "$$", "\xe9t\xe9", "zzzzzzzzzzzzzzzzzzzzzzzzz"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (size == 0) return 0;
  FILE *stream = fst_fuzz::stream_of(data + 1, size - 1);
  if (stream == nullptr) return 0;
  FILE *sink = fopen("/dev/null", "wb");
  d_string *out = init_d_string(10);
  switch (data[0] % 3) {
    case 0:
      if (gene_map *map = read_gene_map(stream)) {
        for (const char *w : kWords)
          for (int32_t keep : {0, 1}) apply_to_string_gene_map(out, w, map, keep, nullptr);
        if (gene_map_fso *c = gene_map_to_gene_map_fso(map)) rm_gene_map_fso(c, 0);
        if (sink) write_gene_map(sink, map);
        rm_gene_map(map, map->owner_tag);
      }
      break;
    case 1:
      if (gene_map_fso *map = read_gene_map_fso(stream)) {
        for (const char *w : kWords)
          for (int32_t keep : {0, 1}) apply_to_string_gene_map_fso(out, w, map, keep, nullptr);
        if (sink) write_gene_map_fso(sink, map);
        rm_gene_map_fso(map, map->owner_tag);
      }
      break;
    default:
      if (fso_set *set = read_fso_set(stream)) {
        if (set->union_aut != nullptr) {
          FSOBJECT *target = set->union_aut->init_new_fso(set->union_aut);
          if (target != nullptr) {
            for (uint32_t i = 0; i < set->tab_size && i < 64; ++i) cp_fso_fso_set(target, set, i);
            rm_fsobject(target);
          }
        }
        if (sink) write_fso_set(sink, set);
        rm_fso_set(set, set->owner_tag);
      }
      break;
  }
  free_d_string(out);
  if (sink) fclose(sink);
  p_fclose(stream);
  return 0;
}
