#include "grammar/gene_map/gene_map_fso.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "fst/fso_image.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/topo_sort_fso.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/mul_hf.h"
#include "grammar/gene_map/gene_map.h"
#include "grammar/gene_map/map_lines.h"

namespace {

using gene_map_lines::read_line;

constexpr int32_t ABSENT = 100000000;
constexpr uint32_t TABLE_ROOM = 256;
constexpr uint32_t MAX_TYPES = 255;

int32_t *new_table() { return static_cast<int32_t *>(kx_alloc0(4ull * TABLE_ROOM)); }

// The real value of a state, 0 for a type outside the table.
int32_t value_of(const gene_map_fso *map, FSOBJECT *aut, uint32_t state) {
  const int32_t type = aut->stateType(aut, state);
  return type >= 0 && static_cast<uint32_t>(type) < map->count ? map->types[type] : 0;
}

// Every state reached from state 0 has a type inside the table.
bool types_fit(FSOBJECT *aut, uint32_t count) {
  if (aut->nb_states == 0) return true;
  void *cursor = aut->getTransX(aut);
  std::vector<uint32_t> todo{0};
  std::vector<uint32_t> seen{0};
  bool ok = true;
  while (!todo.empty() && ok) {
    const uint32_t s = todo.back();
    todo.pop_back();
    const int32_t type = aut->stateType(aut, s);
    if (type < 0 || static_cast<uint32_t>(type) >= count) ok = false;
    for (void *c = aut->firstTransX(aut, cursor, s); c != nullptr && ok; c = aut->nextTransX(aut, cursor)) {
      const uint32_t t = aut->arrStateX(aut, cursor);
      // States of a compressed layout are positions: keep a sorted list.
      auto at = std::lower_bound(seen.begin(), seen.end(), t);
      if (at == seen.end() || *at != t) {
        seen.insert(at, t);
        todo.push_back(t);
      }
    }
  }
  aut->freeTransX(aut, cursor);
  return ok;
}

// The automaton read out: per state its real value and its transitions
// sorted by byte, and the root's target per source byte.
struct Walk {
  std::vector<int32_t> value;
  std::vector<uint32_t> first;  // per state, its first transition; one more at the end
  std::vector<unsigned char> label;
  std::vector<uint32_t> target;
  uint32_t root[256];
};

constexpr uint32_t NO_STATE = UINT32_MAX;

uint32_t next_state(const Walk &w, uint32_t s, unsigned char c) {
  const unsigned char *begin = w.label.data() + w.first[s];
  const unsigned char *end = w.label.data() + w.first[s + 1];
  const unsigned char *at = std::lower_bound(begin, end, c);
  return at != end && *at == c ? w.target[static_cast<size_t>(at - w.label.data())] : NO_STATE;
}

// The context bytes of position p, nearest first, left side first, one at
// a time (as describe_context writes them).
struct Context {
  const char *word;
  size_t n, left, right;
  bool left_open = true, right_open = true, left_turn = true;
  Context(const char *w, size_t size, size_t p) : word(w), n(size), left(p), right(p + 1) {}
  bool next(char *c) {
    if (!left_open && !right_open) return false;
    const bool take_left = left_open && (left_turn || !right_open);
    left_turn = !take_left;
    if (take_left) {
      if (left == 0) {
        left_open = false;
        *c = GENE_MAP_BOUNDARY;
      } else {
        *c = word[--left];
      }
    } else if (right >= n) {
      right_open = false;
      *c = GENE_MAP_BOUNDARY;
    } else {
      *c = word[right++];
    }
    return true;
  }
};

void rewrite(std::string &out, const char *word, const gene_map_fso *map, int32_t keep) {
  out.clear();
  const auto *w = static_cast<const Walk *>(map->walk);
  const size_t n = strlen(word);
  for (size_t p = 0; p < n; ++p) {
    char t = '#';
    uint32_t s = w == nullptr ? NO_STATE : w->root[static_cast<unsigned char>(word[p])];
    if (s != NO_STATE) {
      Context context(word, n, p);
      for (;;) {
        const int32_t v = w->value[s];
        char c;
        uint32_t down = NO_STATE;
        if (v <= 256 && context.next(&c)) down = next_state(*w, s, static_cast<unsigned char>(c));
        if (down == NO_STATE) {
          t = static_cast<char>(v & 0xFF);
          break;
        }
        s = down;
      }
    }
    if (keep == 0 && static_cast<unsigned char>(t) == (map->deletion & 0xFF)) continue;
    out += t;
  }
}


void put_record(unsigned char *r, const gene_map_fso *map, uint64_t automaton_at,
                uint64_t table_at) {
  memset(r, 0, GENE_MAP_FSO_RECORD_SIZE);
  kx_put_le32(r + 0, static_cast<uint32_t>(map->state));
  kx_put_le32(r + 4, 0);
  kx_put_le32(r + 8, static_cast<uint32_t>(map->owner_tag));
  kx_put_le32(r + 12, static_cast<uint32_t>(map->deletion));
  kx_put_le64(r + 16, automaton_at);
  kx_put_le64(r + 32, table_at);
  kx_put_le32(r + 40, map->count);
}

uint64_t automaton_image_size(const gene_map_fso *map) {
  FSOBJECT *aut = map->automaton;
  return aut == nullptr || aut->memFSO == nullptr ? 0 : amem_size(aut->memFSO(aut));
}

}  // namespace

gene_map_fso *init_gene_map_fso() {
  auto *map = static_cast<gene_map_fso *>(kx_alloc0(sizeof(gene_map_fso)));
  if (map == nullptr) return nullptr;
  map->deletion = ABSENT;
  map->types = new_table();
  if (map->types == nullptr) {
    kx_free(map);
    return nullptr;
  }
  return map;
}

void rm_gene_map_fso(gene_map_fso *map, int32_t tag) {
  if (map == nullptr || tag != map->owner_tag) return;
  if (map->ref_count >= 2) {
    --map->ref_count;
    return;
  }
  if (map->automaton != nullptr) {
    if (map->cursor != nullptr) map->automaton->freeTransX(map->automaton, map->cursor);
    map->automaton->ref_count = 0;
    map->automaton->rmO(map->automaton, map->automaton->owner_tag);
  }
  if (map->owner_tag != -1) kx_free(map->types);
  delete static_cast<Walk *>(map->walk);
  if (map->region == nullptr) kx_free(map);  // a region's record goes with its region
}

int32_t prepare_walk_gene_map_fso(gene_map_fso *map) {
  delete static_cast<Walk *>(map->walk);
  map->walk = nullptr;
  FSOBJECT *aut = map->automaton;
  if (aut == nullptr || aut->nb_states == 0) return 1;
  auto *w = new (std::nothrow) Walk;
  if (w == nullptr) return 0;
  // States of a compressed layout are positions: number them as reached.
  std::map<uint32_t, uint32_t> number{{0, 0}};
  std::vector<uint32_t> order{0};
  std::vector<std::vector<std::pair<unsigned char, uint32_t>>> moves;
  void *cursor = aut->getTransX(aut);
  for (size_t k = 0; k < order.size(); ++k) {
    moves.emplace_back();
    for (void *c = aut->firstTransX(aut, cursor, order[k]); c != nullptr; c = aut->nextTransX(aut, cursor)) {
      const auto label = static_cast<unsigned char>(aut->labelX(aut, cursor, 0));
      const uint32_t to = aut->arrStateX(aut, cursor);
      auto [it, added] = number.emplace(to, static_cast<uint32_t>(order.size()));
      if (added) order.push_back(to);
      moves[k].emplace_back(label, it->second);
    }
  }
  aut->freeTransX(aut, cursor);
  for (uint32_t &r : w->root) r = NO_STATE;
  for (size_t k = 0; k < order.size(); ++k) {
    w->value.push_back(value_of(map, aut, order[k]));
    std::sort(moves[k].begin(), moves[k].end());
    w->first.push_back(static_cast<uint32_t>(w->label.size()));
    for (auto [label, to] : moves[k]) {
      w->label.push_back(label);
      w->target.push_back(to);
      if (k == 0) w->root[label] = to;
    }
  }
  w->first.push_back(static_cast<uint32_t>(w->label.size()));
  map->walk = w;
  return 1;
}

int32_t assert_struct_gene_map_fso(gene_map_fso *map) {
  if (map->automaton != nullptr && map->automaton->assertFSO != nullptr)
    map->automaton->assertFSO(map->automaton);
  return 1;
}

uint32_t compute_new_state_types_gene_map_fso(int32_t *types, const gene_map *map) {
  return compute_new_state_types_gene_map(types, map);
}

gene_map_fso *gene_map_to_gene_map_fso(const gene_map *learnt) {
  int32_t types[TABLE_ROOM];
  if (compute_new_state_types_gene_map(types, learnt) > MAX_TYPES) {
    pup_exeption(KX_LEVEL_ERROR,
                 "Sorry I can't handle mappings with more characters than half the ASCII (128).");
    return nullptr;
  }
  gene_map_fso *map = init_gene_map_fso();
  if (map == nullptr) return nullptr;
  map->state = learnt->state;
  map->deletion = static_cast<unsigned char>(learnt->deletion);
  AT_L13 *all = put_all_aut_in_one_gene_map(map->types, &map->count, learnt);
  if (all == nullptr) {
    rm_gene_map_fso(map, 0);
    return nullptr;
  }
  FSOBJECT *whole = at_l13_to_fsobject(all);
  uint8_t acyclic = 0;
  FSOBJECT *sorted = reorder_topo_sort_fso(nullptr, whole, &acyclic);
  MUL_HF *packed = sorted == nullptr ? nullptr : fso_to_mul_hf(sorted);
  if (sorted != nullptr) rm_fsobject(sorted);
  rm_fsobject(whole);
  if (packed == nullptr) {
    rm_gene_map_fso(map, 0);
    return nullptr;
  }
  map->automaton = mul_hf_to_fsobject(packed);
  map->cursor = map->automaton->getTransX(map->automaton);
  prepare_walk_gene_map_fso(map);
  return map;
}

void fits_state_type_ascii_gene_map_fso(FSOBJECT *aut, const gene_map_fso *map) {
  if (aut->setStateType == nullptr) return;
  for (uint32_t s = 0; s < aut->nb_states; ++s) {
    const int32_t v = aut->stateType(aut, s);
    for (uint32_t i = 0; i < map->count; ++i)
      if (map->types[i] == v) {
        aut->setStateType(aut, s, static_cast<int32_t>(i));
        break;
      }
  }
}

int32_t apply_to_string_gene_map_fso(d_string *out, const char *word, const gene_map_fso *map,
                                 int32_t keep, d_string *) {
  gene_map_lines::rewrite_into(out, word, [&](std::string &text, const char *w) { rewrite(text, w, map, keep); });
  return 1;
}

void apply_to_file_gene_map_fso(FILE *out, FILE *in, const gene_map_fso *map, int32_t keep) {
  gene_map_lines::rewrite_lines(out, in, [&](std::string &text, const char *w) { rewrite(text, w, map, keep); });
}

int32_t write_gene_map_fso(FILE *stream, const gene_map_fso *map) {
  if (map->state != 1) {
    pup_exeption(KX_LEVEL_ERROR, "The structure cannot be saved in that state.");
    return 0;
  }
  kx_write_int32_t(stream, GENE_MAP_FSO_FILE_TYPE);
  kx_write_int32_t(stream, KX_FAMILY_ENGINE);
  kx_write_int32_t(stream, map->deletion);
  kx_write_int32_t(stream, map->state);
  if (map->automaton != nullptr && map->automaton->write != nullptr) {
    kx_write_int32_t(stream, T_FSOBJECT);
    map->automaton->write(map->automaton, stream);
  } else {
    kx_write_int32_t(stream, ABSENT);
  }
  kx_write_int32_t(stream, static_cast<int32_t>(map->count));
  for (uint32_t i = 0; i < map->count; ++i) kx_write_int32_t(stream, map->types[i]);
  return 1;
}

gene_map_fso *read_gene_map_fso(FILE *stream) {
  if (kx_read_int32_t(stream) != GENE_MAP_FSO_FILE_TYPE || feof(stream)) {
    pup_exeption(KX_LEVEL_ERROR, "Incorrect input type.");
    return nullptr;
  }
  const int32_t version = kx_read_int32_t(stream);
  if (feof(stream) || version <= 100) {
    pup_exeption(KX_LEVEL_ERROR, "Unknown file version.");
    return nullptr;
  }
  const int32_t deletion = kx_read_int32_t(stream);
  const int32_t state = kx_read_int32_t(stream);
  if (feof(stream) || state != 1) {
    pup_exeption(KX_LEVEL_ERROR, "I can't read the object in that state.");
    return nullptr;
  }
  gene_map_fso *map = init_gene_map_fso();
  if (map == nullptr) return nullptr;
  map->deletion = deletion;
  map->state = state;
  auto bad = [&](const char *message) {
    pup_exeption(KX_LEVEL_ERROR, message);
    rm_gene_map_fso(map, map->owner_tag);
    return nullptr;
  };
  const int32_t marker = kx_read_int32_t(stream);
  if (feof(stream) || (marker != T_FSOBJECT && marker != ABSENT)) return bad("Bad gene_map_fso in file.");
  if (marker == T_FSOBJECT) {
    map->automaton = read_fsobject(stream);
    if (map->automaton == nullptr) return bad("Bad gene_map_fso in file.");
    map->cursor = map->automaton->getTransX(map->automaton);
  }
  const auto count = static_cast<uint32_t>(kx_read_int32_t(stream));
  if (feof(stream)) return bad("Bad gene_map_fso in file.");
  if (count > TABLE_ROOM) return bad("Incorrect input type.");
  map->count = count;
  for (uint32_t i = 0; i < count; ++i) map->types[i] = kx_read_int32_t(stream);
  if (feof(stream) || ferror(stream)) return bad("Bad gene_map_fso in file.");
  if (map->automaton != nullptr && !types_fit(map->automaton, count))
    return bad("Bad gene_map_fso in file.");
  prepare_walk_gene_map_fso(map);
  return map;
}

uint64_t mem_gene_map_fso(const gene_map_fso *map) {
  return GENE_MAP_FSO_RECORD_SIZE + automaton_image_size(map) + amem_size(4ull * map->count);
}

uint64_t serialize_gene_map_fso(void *destination, const gene_map_fso *map) {
  auto *base = static_cast<unsigned char *>(destination);
  const uint64_t automaton_size = automaton_image_size(map);
  unsigned char *automaton = base + GENE_MAP_FSO_RECORD_SIZE;
  unsigned char *table = automaton + automaton_size;
  if (automaton_size != 0) map->automaton->serializeFSO(map->automaton, automaton);
  for (uint32_t i = 0; i < map->count; ++i)
    kx_put_le32(table + 4ull * i, static_cast<uint32_t>(map->types[i]));
  memset(table + 4ull * map->count, 0, amem_size(4ull * map->count) - 4ull * map->count);
  put_record(base, map, automaton_size != 0 ? am_bits(automaton) : 0, am_bits(table));
  return mem_gene_map_fso(map);
}

uint64_t serialize_to_file_gene_map_fso(FILE *stream, const gene_map_fso *map) {
  FSOBJECT *aut = map->automaton;
  if (aut != nullptr && aut->type != FSO_TYPE_MUL_HF) {
    pup_exeption(KX_LEVEL_ERROR, "serialize_to_file_gene_map_fso: the automaton has no file image");
    return 0;
  }
  const long start = ftell(stream);
  if (start < 0) return 0;
  const auto at = static_cast<uint64_t>(start);
  const uint64_t automaton_size = automaton_image_size(map);
  const uint64_t automaton_at = at + GENE_MAP_FSO_RECORD_SIZE;
  const uint64_t table_at = automaton_at + automaton_size;
  unsigned char record[GENE_MAP_FSO_RECORD_SIZE];
  put_record(record, map, automaton_size != 0 ? automaton_at : 0, table_at);
  if (fwrite(record, 1, sizeof record, stream) != sizeof record) return 0;
  if (automaton_size != 0) {
    unsigned char head[FSO_IMAGE_RECORD_SIZE];
    serialize_fso_record_image(head, aut, automaton_at, aut->memFSO(aut));
    if (fwrite(head, 1, sizeof head, stream) != sizeof head) return 0;
    if (serialize_to_file_mul_hf(stream, static_cast<const MUL_HF *>(aut->fso_object)) == 0) return 0;
    am_align_filep(stream);
  }
  const long now = ftell(stream);
  if (now < 0 || static_cast<uint64_t>(now) != table_at) {
    pup_exeption(KX_LEVEL_ERROR, "serialize_to_file_gene_map_fso: the automaton's image is not where it belongs");
    return 0;
  }
  std::vector<unsigned char> table(amem_size(4ull * map->count), 0);
  for (uint32_t i = 0; i < map->count; ++i)
    kx_put_le32(table.data() + 4ull * i, static_cast<uint32_t>(map->types[i]));
  if (fwrite(table.data(), 1, table.size(), stream) != table.size()) return 0;
  return mem_gene_map_fso(map);
}

gene_map_fso *offset_pointers_gene_map_fso_with_plmr(const void *image, uint64_t delta, int sign,
                                                     plmr *region) {
  if (am_relocation_window_open() && !am_in_relocation_window(image, GENE_MAP_FSO_RECORD_SIZE))
    return nullptr;
  const auto *r = static_cast<const unsigned char *>(image);
  const uint32_t count = kx_get_le32(r + 40);
  if (count > TABLE_ROOM) return nullptr;
  int ok = 1;
  const uint64_t automaton_at = kx_get_le64(r + 16);
  const void *automaton =
      automaton_at == 0 ? nullptr
                        : offset_pointer_checked(am_pointer(automaton_at), delta, sign,
                                                 FSO_IMAGE_RECORD_SIZE, &ok);
  const uint64_t table_at = kx_get_le64(r + 32);
  const void *table = offset_pointer_checked(am_pointer(table_at), delta, sign,
                                             count == 0 ? 1 : 4ull * count, &ok);
  if (!ok || table == nullptr) return nullptr;
  void *memory = region != nullptr ? plmr_alloc(region, sizeof(gene_map_fso))
                                   : kx_alloc(sizeof(gene_map_fso));
  if (memory == nullptr) return nullptr;
  auto *map = static_cast<gene_map_fso *>(memory);
  memset(map, 0, sizeof *map);
  map->state = static_cast<int32_t>(kx_get_le32(r + 0));
  map->owner_tag = -1;
  map->region = region;
  map->deletion = static_cast<int32_t>(kx_get_le32(r + 12));
  map->count = count;
  // The table stays in the image: its words are read through the record's
  // pointer, which must hold native int32 values.
  map->types = static_cast<int32_t *>(const_cast<void *>(table));
  if (automaton != nullptr) {
    map->automaton = offset_pointers_fsobject_with_plmr(automaton, delta, sign, nullptr);
    if (map->automaton == nullptr || !types_fit(map->automaton, count)) {
      if (map->automaton != nullptr) rm_fsobject(map->automaton);
      if (region == nullptr) kx_free(map);
      return nullptr;
    }
    map->cursor = map->automaton->getTransX(map->automaton);
  }
  prepare_walk_gene_map_fso(map);
  return map;
}

gene_map_fso *offset_pointers_gene_map_fso(const void *image, uint64_t delta, int sign) {
  return offset_pointers_gene_map_fso_with_plmr(image, delta, sign, nullptr);
}
