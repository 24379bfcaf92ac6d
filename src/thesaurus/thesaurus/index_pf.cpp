#include "thesaurus/thesaurus/index_pf.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/system.h"
#include "foundation/tables.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/transduce_fso.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/dicnum.h"
#include "fst/layouts/mul_hf.h"
#include "fst/layouts/tr_d143.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "thesaurus/thesaurus/itext.h"
#include "thesaurus/thesaurus/th_io.h"

namespace {

constexpr int32_t kVersion = 1;
constexpr int32_t kBlockLines = 65536;

// A working file of the build: a temporary file, removed with the record.
struct working_file {
  d_string *path = init_d_string(64);
  FILE *stream = nullptr;
  bool open() {
    if (path == nullptr || kx_tempfile(path, &stream, nullptr) != 0) {
      th_io::report(std::string("I can't open the working file ") +
                    (path != nullptr && path->length > 0 ? path->buffer : "tmp.index_pf") + ".");
      return false;
    }
    return true;
  }
  ~working_file() {
    if (stream != nullptr) fclose(stream);
    if (path != nullptr && path->length > 0) unlink(path->buffer);
    free_d_string(path);
  }
};

// Each key line of the list: key and position. The key is cut at the first
// separator; lines without a key are skipped.
template <typename Fn>
bool each_line(const char *path, char separator, Fn fn) {
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    th_io::report(std::string("I can't open ") + path + ".");
    return false;
  }
  d_string *line = init_d_string(256);
  while (line != nullptr && d_string_fgets(line, in)) {
    const std::string text(line->buffer, line->length);
    const size_t cut = text.find(separator);
    const std::string key = text.substr(0, cut);
    if (key.empty()) continue;
    const uint32_t position =
        cut == std::string::npos ? 0 : static_cast<uint32_t>(atol(text.c_str() + cut + 1));
    fn(key, position);
  }
  free_d_string(line);
  fclose(in);
  return true;
}

// One key a line in the numbered dictionary's whole-line form with full
// escapes, so that every byte of a key stands for itself.
void write_key_line(working_file &file, const std::string &key) {
  for (char c : key) {
    if (c == '\\') fputc('\\', file.stream);
    fputc(c, file.stream);
  }
  fputc('\n', file.stream);
}

// The numbering automaton of the keys in the working file.
FSOBJECT *numbering_of(working_file &keys) {
  if (fflush(keys.stream) != 0) return nullptr;
  FILE *in = fopen(keys.path->buffer, "rb");
  if (in == nullptr) return nullptr;
  AT_L13 *aut = dicnum_aut(in, ',', kBlockLines, 3);
  fclose(in);
  if (aut == nullptr) return nullptr;
  TR_L143 *tr = init_tr_l143(aut->nb_states + 1);
  const int32_t ordered = tr != nullptr ? order_atl13_trl143(tr, aut) : 0;
  free_at_l13(aut);
  if (!ordered) {
    if (tr != nullptr) free_tr_l143(tr);
    return nullptr;
  }
  FSOBJECT *fso = tr_l143_to_fsobject(tr);
  if (fso == nullptr) free_tr_l143(tr);
  return fso;
}

// Numbers keys through one automaton with a cursor and a result table of
// its own (one per lookup, or one per build).
struct numberer {
  FSOBJECT *fso;
  void *cursor = nullptr;
  dl_tab *result = nullptr;
  explicit numberer(FSOBJECT *f) : fso(f) {
    if (fso != nullptr && fso->type != FSO_TYPE_TR_D143) {
      cursor = fso->getTransX(fso);
      result = init_dl_tab(2);
    }
  }
  ~numberer() {
    if (cursor != nullptr) fso->freeTransX(fso, cursor);
    if (result != nullptr) free_dl_tab(result);
  }
  // The number of the key, or -1.
  int64_t operator()(const char *key) {
    if (fso == nullptr || key == nullptr || *key == 0) return -1;
    if (fso->type == FSO_TYPE_TR_D143) {
      // The direct form's own walk: one cell per byte, no cursor.
      uint32_t final_value = 0;
      const uint32_t n =
          app_trans_tr_d143(&final_value, key, static_cast<const TR_D143 *>(fso->fso_object));
      return n == static_cast<uint32_t>(KX_ABSENT) ? -1 : static_cast<int64_t>(n);
    }
    if (cursor == nullptr || result == nullptr) return -1;
    if (!sequ_transduce_string_to_long_fso_buff(result, fso, 0, 1, key, ',', cursor, nullptr))
      return -1;
    return static_cast<uint32_t>(result->cells[0]);
  }
};

int64_t number_of(FSOBJECT *fso, const char *key) { return numberer(fso)(key); }

int32_t *copy_table(const std::vector<int32_t> &cells) {
  auto *t = static_cast<int32_t *>(kx_alloc0(std::max<size_t>(cells.size(), 1) * sizeof(int32_t)));
  if (t != nullptr && !cells.empty()) std::copy(cells.begin(), cells.end(), t);
  return t;
}

void take_automaton(FSOBJECT **slot, void **cursor, FSOBJECT *fso) {
  *slot = fso;
  *cursor = fso != nullptr ? fso->getTransX(fso) : nullptr;
}

void release_automaton(FSOBJECT **slot, void **cursor) {
  if (*slot == nullptr) return;
  if (*cursor != nullptr) (*slot)->freeTransX(*slot, *cursor);
  (*slot)->rmO(*slot, 0);
  *slot = nullptr;
  *cursor = nullptr;
}

bool usable(const index_pf *index) {
  if (index->kind == INDEX_PF_UNIQUE || index->kind == INDEX_PF_REPEATED) return index->keys;
  th_io::report("Unmanagable state.");
  return false;
}

// The key's number t and, for kind 2, the start of its difference list (0:
// none); false when the key is not indexed.
bool locate(const char *key, const index_pf *index, uint32_t *t, uint32_t *start) {
  const int64_t n = number_of(index->keys, key);
  if (n < 0 || static_cast<uint64_t>(n) >= index->nb_first_positions) return false;
  *t = static_cast<uint32_t>(n);
  *start = 0;
  if (index->kind != INDEX_PF_REPEATED) return true;
  int64_t v = n;
  if (index->repeated_keys != nullptr) v = number_of(index->repeated_keys, key);
  if (v >= 0 && static_cast<uint64_t>(v) < index->nb_list_starts)
    *start = static_cast<uint32_t>(index->list_starts[v]);
  return true;
}

}  // namespace

index_pf *init_index_pf() {
  auto *index = static_cast<index_pf *>(kx_alloc0(sizeof(index_pf)));
  if (index != nullptr) index->ref_count = 1;  // its creator's
  return index;
}
int32_t assert_struct_index_pf() { return 1; }

index_pf *file_uniqu_to_index_pf(const char *path, char separator) {
  working_file keys;
  if (!keys.open()) return nullptr;
  if (!each_line(path, separator,
                 [&](const std::string &key, uint32_t) { write_key_line(keys, key); }))
    return nullptr;
  FSOBJECT *fso = numbering_of(keys);
  if (fso == nullptr) return nullptr;
  std::vector<int32_t> first;
  uint32_t lines = 0;
  numberer key_number(fso);
  each_line(path, separator, [&](const std::string &key, uint32_t position) {
    ++lines;
    const int64_t t = key_number(key.c_str());
    if (t < 0) return;
    if (first.size() <= static_cast<uint64_t>(t)) first.resize(t + 1, 0);
    first[t] = static_cast<int32_t>(position);
  });
  if (first.size() < lines) first.resize(lines, 0);
  index_pf *index = init_index_pf();
  if (index == nullptr) {
    fso->rmO(fso, 0);
    return nullptr;
  }
  take_automaton(&index->keys, &index->key_cursor, fso);
  index->first_positions = copy_table(first);
  index->nb_first_positions = static_cast<uint32_t>(first.size());
  index->kind = INDEX_PF_UNIQUE;
  return index;
}

index_pf *file_multiple_to_index_pf(const char *path, char separator) {
  working_file keys, repeated;
  if (!keys.open() || !repeated.open()) return nullptr;
  if (!each_line(path, separator,
                 [&](const std::string &key, uint32_t) { write_key_line(keys, key); }))
    return nullptr;
  FSOBJECT *fso = numbering_of(keys);
  if (fso == nullptr) return nullptr;
  // Every (key number, position) pair, then each key's positions sorted and
  // without repeats: a repeated position would make a 0 difference, which
  // ends a list.
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  uint32_t lines = 0;
  numberer key_number(fso);
  each_line(path, separator, [&](const std::string &key, uint32_t position) {
    ++lines;
    const int64_t t = key_number(key.c_str());
    if (t >= 0) pairs.emplace_back(static_cast<uint32_t>(t), position);
  });
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  uint32_t nb_keys = 0;
  for (const auto &p : pairs) nb_keys = std::max(nb_keys, p.first + 1);
  std::vector<uint32_t> counts(nb_keys, 0);
  for (const auto &p : pairs) ++counts[p.first];
  uint32_t nb_repeated = 0;
  for (uint32_t c : counts) nb_repeated += c > 1;

  // Few repeated keys get an automaton of their own, so that the list-start
  // table is indexed by their numbers.
  FSOBJECT *rep = nullptr;
  std::vector<std::string> repeated_text;
  if (nb_repeated > 0 && nb_repeated < lines / 10) {
    repeated_text.resize(nb_keys);
    each_line(path, separator, [&](const std::string &key, uint32_t) {
      const int64_t t = key_number(key.c_str());
      if (t < 0 || counts[t] < 2 || !repeated_text[t].empty()) return;
      repeated_text[t] = key;
      write_key_line(repeated, key);
    });
    rep = numbering_of(repeated);
    if (rep == nullptr) {
      fso->rmO(fso, 0);
      return nullptr;
    }
  }

  std::vector<int32_t> first(std::max<uint32_t>(lines, nb_keys), 0);
  std::vector<int32_t> starts(1, 0);
  std::vector<int32_t> differences(1, 0);
  numberer repeated_number(rep);
  for (size_t i = 0; i < pairs.size();) {
    const uint32_t t = pairs[i].first;
    first[t] = static_cast<int32_t>(pairs[i].second);
    if (counts[t] > 1) {
      int64_t v = t;
      if (rep != nullptr) v = repeated_number(repeated_text[t].c_str());
      if (v >= 0) {
        if (starts.size() <= static_cast<uint64_t>(v)) starts.resize(v + 1, 0);
        starts[v] = static_cast<int32_t>(differences.size());
        for (uint32_t k = 1; k < counts[t]; ++k)
          differences.push_back(static_cast<int32_t>(pairs[i + k].second - pairs[i + k - 1].second));
        differences.push_back(0);
      }
    }
    i += counts[t];
  }
  differences.push_back(0);  // the table ends with a spare 0
  index_pf *index = init_index_pf();
  if (index == nullptr) {
    fso->rmO(fso, 0);
    if (rep != nullptr) rep->rmO(rep, 0);
    return nullptr;
  }
  take_automaton(&index->keys, &index->key_cursor, fso);
  take_automaton(&index->repeated_keys, &index->repeated_cursor, rep);
  index->first_positions = copy_table(first);
  index->nb_first_positions = static_cast<uint32_t>(first.size());
  index->list_starts = copy_table(starts);
  index->nb_list_starts = static_cast<uint32_t>(starts.size());
  index->differences = copy_table(differences);
  index->nb_differences = static_cast<uint32_t>(differences.size());
  index->kind = INDEX_PF_REPEATED;
  return index;
}

void write_index_pf(FILE *stream, const index_pf *index) {
  kx_write_int32_t(stream, kVersion);
  kx_write_int32_t(stream, index->kind);
  kx_write_int32_t(stream, index->reserved);
  if (index->kind != INDEX_PF_UNIQUE && index->kind != INDEX_PF_REPEATED) {
    th_io::report("Unknown type.");
    return;
  }
  index->keys->write(index->keys, stream);
  kx_write_int32_t(stream, static_cast<int32_t>(index->nb_first_positions));
  kx_write_int32_array(stream, index->first_positions, index->nb_first_positions);
  if (index->kind != INDEX_PF_REPEATED) return;
  if (index->repeated_keys != nullptr) {
    kx_write_int32_t(stream, INDEX_PF_AUTOMATON_MARK);
    index->repeated_keys->write(index->repeated_keys, stream);
  } else {
    kx_write_int32_t(stream, KX_ABSENT);
  }
  kx_write_int32_t(stream, static_cast<int32_t>(index->nb_list_starts));
  kx_write_int32_array(stream, index->list_starts, index->nb_list_starts);
  kx_write_int32_t(stream, static_cast<int32_t>(index->nb_differences));
  kx_write_int32_array(stream, index->differences, index->nb_differences);
}

namespace {

bool read_table(FILE *stream, int32_t **cells, uint32_t *count) {
  int32_t n = 0;
  if (!th_io::read_word(stream, &n) || !th_io::count_fits(stream, n, 4)) return false;
  *cells = static_cast<int32_t *>(kx_alloc0(std::max<int64_t>(n, 1) * sizeof(int32_t)));
  if (*cells == nullptr) return false;
  *count = static_cast<uint32_t>(n);
  return kx_read_int32_array(stream, *cells, static_cast<size_t>(n)) == static_cast<size_t>(n);
}

// Every list start is 0 or names a cell of the differences from which a 0
// is reached inside the table; the table's first and last cells are 0.
bool lists_sound(const index_pf *index) {
  const uint32_t d = index->nb_differences;
  if (d == 0 || index->differences[0] != 0 || index->differences[d - 1] != 0) return false;
  for (uint32_t v = 0; v < index->nb_list_starts; ++v) {
    const int32_t s = index->list_starts[v];
    if (s == 0) continue;
    if (s < 0 || static_cast<uint32_t>(s) >= d) return false;
  }
  return true;
}

bool read_body(FILE *stream, index_pf *index) {
  FSOBJECT *keys = read_fsobject(stream);
  if (keys == nullptr) return false;
  take_automaton(&index->keys, &index->key_cursor, keys);
  if (!read_table(stream, &index->first_positions, &index->nb_first_positions)) return false;
  if (index->kind != INDEX_PF_REPEATED) return true;
  int32_t mark = 0;
  if (!th_io::read_word(stream, &mark)) return false;
  if (mark == INDEX_PF_AUTOMATON_MARK) {
    FSOBJECT *rep = read_fsobject(stream);
    if (rep == nullptr) return false;
    take_automaton(&index->repeated_keys, &index->repeated_cursor, rep);
  } else if (mark != KX_ABSENT) {
    return false;
  }
  return read_table(stream, &index->list_starts, &index->nb_list_starts) &&
         read_table(stream, &index->differences, &index->nb_differences) && lists_sound(index);
}

}  // namespace

index_pf *read_index_pf(FILE *stream) {
  int32_t version = 0;
  if (!th_io::read_word(stream, &version) || version != kVersion) {
    th_io::report("Unknown version.");
    return nullptr;
  }
  index_pf *index = init_index_pf();
  if (index == nullptr) return nullptr;
  if (!th_io::read_word(stream, &index->kind) || !th_io::read_word(stream, &index->reserved)) {
    rm_index_pf(index);
    th_io::report("Bad index_pf in file.");
    return nullptr;
  }
  if (index->kind != INDEX_PF_UNIQUE && index->kind != INDEX_PF_REPEATED) {
    th_io::report("Unknown type.");
    return index;
  }
  if (!read_body(stream, index)) {
    rm_index_pf(index);
    th_io::report("Bad index_pf in file.");
    return nullptr;
  }
  return index;
}

int32_t positions_index_pf(dl_tab *out, const char *key, const index_pf *index) {
  if (!usable(index)) return 0;
  uint32_t t = 0, start = 0;
  if (!locate(key, index, &t, &start)) return 0;
  uint32_t p = static_cast<uint32_t>(index->first_positions[t]);
  set_at_dl_tab(out, 0, static_cast<int32_t>(p));
  int32_t count = 1;
  if (start == 0) return count;
  // A list runs to its 0; the reader made sure one ends the table.
  for (uint32_t i = start; i < index->nb_differences && index->differences[i] != 0; ++i) {
    p += static_cast<uint32_t>(index->differences[i]);
    set_at_dl_tab(out, static_cast<uint32_t>(count++), static_cast<int32_t>(p));
  }
  return count;
}

int32_t nbPositions_index_pf(const char *key, const index_pf *index, dl_tab *) {
  if (!usable(index)) return 0;
  uint32_t t = 0, start = 0;
  if (!locate(key, index, &t, &start)) return 0;
  int32_t count = 1;
  if (start == 0) return count;
  for (uint32_t i = start; i < index->nb_differences && index->differences[i] != 0; ++i) ++count;
  return count;
}

int32_t hasPosition_index_pf(const char *key, const index_pf *index) {
  if (!usable(index)) return 0;
  uint32_t t = 0, start = 0;
  return locate(key, index, &t, &start) ? 1 : 0;
}

void zip_fso_in_index_pf(index_pf *index) {
  FSOBJECT **slots[2] = {&index->keys, &index->repeated_keys};
  void **cursors[2] = {&index->key_cursor, &index->repeated_cursor};
  for (int k = 0; k < 2; ++k) {
    FSOBJECT *fso = *slots[k];
    if (fso == nullptr || fso->type != FSO_TYPE_TR_L143) continue;
    MUL_HF *mul = fso_to_mul_hf(fso);
    FSOBJECT *packed = mul != nullptr ? mul_hf_to_fsobject(mul) : nullptr;
    if (packed == nullptr) {
      if (mul != nullptr) free_mul_hf(mul);
      continue;
    }
    release_automaton(slots[k], cursors[k]);
    take_automaton(slots[k], cursors[k], packed);
  }
}

namespace {

// The direct-access form of a numbering automaton in the linked layout, or
// null when it has another layout or fewer than two byte values free of
// transitions (the direct form marks empty and final cells with them).
FSOBJECT *direct_form(FSOBJECT *fso) {
  if (fso->type != FSO_TYPE_TR_L143) return nullptr;
  bool used[256] = {};
  void *cursor = fso->getTransX(fso);
  if (cursor == nullptr) return nullptr;
  for (uint32_t q = 0; q < fso->nb_states; ++q)
    for (void *c = fso->firstTransX(fso, cursor, q); c != nullptr; c = fso->nextTransX(fso, c)) {
      const uint32_t label = fso->labelX(fso, c, 0);
      if (label < 256) used[label] = true;
    }
  fso->freeTransX(fso, cursor);
  int32_t unused = 0;
  for (bool u : used) unused += !u;
  if (unused < 2) return nullptr;
  TR_D143 *direct = tr_l143_to_tr_d143(static_cast<TR_L143 *>(fso->fso_object), nullptr, 1);
  if (direct == nullptr) return nullptr;
  FSOBJECT *wrapped = tr_d143_to_fsobject(direct);
  if (wrapped == nullptr) rm_tr_d143(direct, 0);
  return wrapped;
}

}  // namespace

void direct_fso_in_index_pf(index_pf *index) {
  FSOBJECT **slots[2] = {&index->keys, &index->repeated_keys};
  void **cursors[2] = {&index->key_cursor, &index->repeated_cursor};
  for (int k = 0; k < 2; ++k) {
    if (*slots[k] == nullptr) continue;
    FSOBJECT *direct = direct_form(*slots[k]);
    if (direct == nullptr) continue;
    release_automaton(slots[k], cursors[k]);
    take_automaton(slots[k], cursors[k], direct);
  }
}

void rm_index_pf(index_pf *index) {
  if (index == nullptr) return;
  if (index->ref_count > 1) {
    --index->ref_count;
    return;
  }
  release_automaton(&index->keys, &index->key_cursor);
  release_automaton(&index->repeated_keys, &index->repeated_cursor);
  kx_free(index->first_positions);
  kx_free(index->list_starts);
  kx_free(index->differences);
  kx_free(index);
}

// ---------------------------------------------------------------------------
// Index-object adapters

namespace {
index_pf *impl_of(index_o *object) { return static_cast<index_pf *>(object->impl); }
}  // namespace

index_o *init_index_o_index_pf() {
  index_o *o = init_index_o();
  if (o == nullptr) return nullptr;
  o->kind = INDEX_KIND_PF;
  o->hasPositionO = hasPositionO_index_pf;
  o->nbPositionsO = nbPositionsO_index_pf;
  o->positionsO = positionsO_index_pf;
  o->writeO = writeO_index_pf;
  o->readO = readO_index_pf;
  o->rmO = rmO_index_pf;
  return o;
}

index_o *index_pf_to_index_o(index_pf *index) {
  index_o *o = init_index_o_index_pf();
  if (o == nullptr) return nullptr;
  o->impl = index;
  ++index->ref_count;
  return o;
}

int32_t hasPositionO_index_pf(index_o *object, const char *key) {
  return hasPosition_index_pf(key, impl_of(object));
}

int32_t nbPositionsO_index_pf(index_o *object, const char *key) {
  dl_tab *scratch = init_dl_tab(10);
  const int32_t n = nbPositions_index_pf(key, impl_of(object), scratch);
  free_dl_tab(scratch);
  return n;
}

int32_t positionsO_index_pf(index_o *object, dl_tab *out, const char *key) {
  return positions_index_pf(out, key, impl_of(object));
}

void writeO_index_pf(index_o *object, FILE *stream) {
  kx_write_int32_t(stream, INDEX_KIND_PF);
  write_index_pf(stream, impl_of(object));
}

int32_t readO_index_pf(index_o *object, FILE *stream) {
  index_pf *index = read_index_pf(stream);
  if (index == nullptr) return 0;
  object->impl = index;  // the reader's reference becomes the object's
  return 1;
}

void rmO_index_pf(index_o *object) {
  if (object->ref_count > 1) {
    --object->ref_count;
    return;
  }
  rm_index_pf(impl_of(object));
  kx_free(object);
}
