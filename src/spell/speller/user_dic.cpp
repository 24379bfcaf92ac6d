// User dictionaries and user dictionary sets.
#include "spell/speller/user_dic.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/slp.h"
#include "foundation/tables.h"
#include "fst/edit_fso.h"
#include "fst/fso_from_model.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/union_fso.h"
#include "grammar/gene_map/gene_map_fso.h"
#include "spell/speller/speller_engine.h"
#include "spell/speller/speller_report.h"
#include "fst/stream_words.h"

namespace {

constexpr uint32_t kNone = 100000000;
constexpr uint32_t kEnd = 100000001;

FSOBJECT *held(FSOBJECT *fso) {
  if (fso != nullptr) ++fso->ref_count;
  return fso;
}

void release(FSOBJECT *fso) {
  if (fso != nullptr) rm_fsobject(fso);
}

FSOBJECT *new_transducer() { return tr_l143_to_fsobject(init_tr_l143(100)); }

void translate(char *word, const unsigned char *table) {
  if (table == nullptr) return;
  for (char *c = word; *c != 0; ++c) {
    const unsigned char to = table[static_cast<unsigned char>(*c)];
    if (to != 0) *c = static_cast<char>(to);
  }
}

// A dictionary or set whose owner tag is -1 lies in a memory image: its
// automaton, slots and flags are the mapping's (read-only, shared with
// other processes) or a region's, sized to the image, so nothing of it is
// grown or written here.
bool in_image(const user_dic *dic) { return dic->owner_tag == -1; }
bool in_image(const user_dic_set *set) { return set->owner_tag == -1; }

bool refused_in_image(const user_dic_set *set) {
  if (!in_image(set)) return false;
  speller_report("A user dictionary set in a memory image cannot be changed.");
  return true;
}

bool good_index(const user_dic_set *set, uint32_t index) {
  return index < set->nb_dics && set->dics[index] != nullptr;
}

slp *pairs_of(user_dic_set *set) {
  if (set->pairs == nullptr) set->pairs = init_slp(100);
  return set->pairs;
}

// The union of the set's current union and b into a new automaton (shaped
// like the current union when `shaped`, else a new transducer), which
// replaces the current union.
void join(user_dic_set *set, FSOBJECT *b, bool shaped) {
  FSOBJECT *a = set->active_union;
  FSOBJECT *target = shaped ? init_fso_from_fso_model(a, 1) : nullptr;
  if (target == nullptr) target = new_transducer();
  if (target == nullptr) return;
  union_fso_buff(target, a, b, pairs_of(set));
  release(a);
  set->active_union = target->owner_tag == 0 ? held(target) : target;
}

// Adds the path from state 0 with the cursor (made on that automaton).
void add_path(FSOBJECT *fso, const uint32_t *labels, void *cursor, uint32_t *area) {
  if (fso->nb_states == 0) fso->addState(fso);
  add_path_tree_fso_buff(fso, 0, labels, 5, cursor, area);
}

void save_paths(FILE *stream, FSOBJECT *fso, uint32_t state, std::string &word, uint32_t depth) {
  if (depth > fso->nb_states) return;  // a cycle: no longer a list of words
  if (depth > 0 && fso->stateType(fso, state) != 0) {
    fwrite(word.data(), 1, word.size(), stream);
    fputc('\n', stream);
  }
  void *cursor = fso->getTransX(fso);
  for (void *c = fso->firstTransX(fso, cursor, state); c != nullptr; c = fso->nextTransX(fso, c)) {
    word.push_back(static_cast<char>(fso->labelX(fso, c, 0)));
    save_paths(stream, fso, fso->arrStateX(fso, c), word, depth + 1);
    word.pop_back();
  }
  fso->freeTransX(fso, cursor);
}

}  // namespace

// ---------------------------------------------------------------- user_dic

user_dic *init_user_dic() {
  auto *dic = static_cast<user_dic *>(kx_alloc0(sizeof(user_dic)));
  if (dic == nullptr) return nullptr;
  dic->name = init_d_string(100);
  dic->fso = held(new_transducer());
  return dic;
}

user_dic *create_empty_user_dic() { return init_user_dic(); }

user_dic *init_user_dic_with_fso(FSOBJECT *automaton) {
  auto *dic = static_cast<user_dic *>(kx_alloc0(sizeof(user_dic)));
  if (dic == nullptr) return nullptr;
  dic->name = init_d_string(100);
  dic->fso = held(automaton);
  dic->from_binary = 1;
  return dic;
}

uint32_t add_word_parts_user_dic(user_dic *dic, char *word, const user_dic_speller_parts *parts) {
  speller_word_engine *we = parts->word_engine;
  // With the word engine busy there is no scratch to work in: nothing is
  // added, and the word stays as given.
  if (we == nullptr || word[0] == 0) return dic->nb_words;
  if (in_image(dic)) {
    speller_report("A user dictionary in a memory image cannot take words.");
    return dic->nb_words;
  }
  translate(word, parts->to_local);
  const size_t n = strlen(word);
  if (parts->map != nullptr)
    apply_to_string_gene_map_fso(we->ds3, word, parts->map, 1, we->ds4);
  else
    clear_d_string(we->ds3);
  for (size_t i = 0; i < n; ++i) {
    const unsigned char b = static_cast<unsigned char>(word[i]);
    // A mapping that gives fewer codes than bytes leaves the byte its own code.
    const unsigned char code =
        i < we->ds3->length ? static_cast<unsigned char>(we->ds3->buffer[i]) : b;
    set_at_dl_tab(we->dl, static_cast<uint32_t>(2 * i), b);
    set_at_dl_tab(we->dl, static_cast<uint32_t>(2 * i + 1), code);
  }
  set_at_dl_tab(we->dl, static_cast<uint32_t>(2 * n), static_cast<int32_t>(kEnd));
  const auto *labels = reinterpret_cast<const uint32_t *>(we->dl->cells);

  // One cursor serves every addition, but a cursor belongs to the automaton
  // it was made on: another dictionary gets a new one.
  speller_engine *engine = parts->engine;
  if (engine->cursor == nullptr || engine->cursor_fso != dic->fso) {
    drop_cursor_speller_engine(engine);
    engine->cursor_fso = held(dic->fso);
    engine->cursor = dic->fso->getTransX(dic->fso);
  }
  add_path(dic->fso, labels, engine->cursor, engine->path_area);
  ++dic->nb_words;

  user_dic_set *set = parts->set;
  if (dic->active && set != nullptr && set->active_union != nullptr &&
      set->active_union != dic->fso) {
    FSOBJECT *u = set->active_union;
    void *cursor = u->getTransX(u);
    uint32_t area[4] = {};
    add_path(u, labels, cursor, area);
    u->freeTransX(u, cursor);
  }
  translate(word, parts->from_local);
  return dic->nb_words;
}

user_dic *load_parts_user_dic(FILE *stream, const user_dic_speller_parts *parts) {
  user_dic *dic = init_user_dic();
  if (dic == nullptr) return nullptr;
  d_string *line = parts->engine->line;
  while (d_string_fgets(line, stream))
    if (line->buffer[0] != 0) add_word_parts_user_dic(dic, line->buffer, parts);
  return dic;
}

void save_word_list_user_dic(FILE *stream, const user_dic *dic) {
  if (dic->nb_words == 0 || dic->fso == nullptr || dic->fso->nb_states == 0) return;
  std::string word;
  save_paths(stream, dic->fso, 0, word, 0);
}

void write_user_dic(FILE *stream, const user_dic *dic) {
  kx_write_int32_t(stream, USER_DIC_TYPE);
  write_fsobject(dic->fso, stream);
}

user_dic *read_user_dic(FILE *stream) {
  uint32_t type = 0;
  if (!fst_get_u32(stream, &type)) {
    speller_report("Bad user dictionary in file.");
    return nullptr;
  }
  FSOBJECT *fso = read_fsobject(stream);
  if (fso == nullptr || fso->spaceDim == nullptr || fso->spaceDim(fso) != 2) {
    if (fso != nullptr) rm_fsobject(fso);
    speller_report("Bad user dictionary in file.");
    return nullptr;
  }
  return init_user_dic_with_fso(fso);
}

void rm_user_dic(user_dic *dic, int32_t owner) {
  if (dic == nullptr) return;
  if (dic->ref_count > 1) {
    if (dic->owner_tag == owner) --dic->ref_count;
    return;
  }
  if (dic->owner_tag == -1) return;  // lies in a mapped image
  free_d_string(dic->name);
  release(dic->fso);
  kx_free(dic);
}

void free_user_dic(user_dic *dic) {
  if (dic == nullptr) return;
  free_d_string(dic->name);
  if (dic->fso != nullptr) {
    if (dic->fso->destroy != nullptr)
      dic->fso->destroy(dic->fso);
    else
      release(dic->fso);
  }
  kx_free(dic);
}

int32_t assert_struct_user_dic(const user_dic *dic) {
  (void)dic;
  return 1;
}

// ---------------------------------------------------------------- user_dic_set

user_dic_set *init_user_dic_set() {
  auto *set = static_cast<user_dic_set *>(kx_alloc0(sizeof(user_dic_set)));
  if (set == nullptr) return nullptr;
  set->current = kNone;
  set->capacity = 5;
  set->dics = static_cast<user_dic **>(kx_alloc0(sizeof(user_dic *) * set->capacity));
  set->active_flags = init_d_string(10);
  return set;
}

user_dic_set *own_copy_user_dic_set(const user_dic_set *set) {
  user_dic_set *own = init_user_dic_set();
  if (own == nullptr || set == nullptr) return own;
  for (uint32_t k = 0; k < set->nb_dics; ++k) {
    user_dic *d = set->dics != nullptr ? set->dics[k] : nullptr;
    if (add_dic_user_dic_set(own, d) == kNone) {
      own->nb_dics = 0;  // the dictionaries are the image's: only the copy goes
      free_user_dic_set(own);
      return nullptr;
    }
    const d_string *flags = set->active_flags;
    if (flags != nullptr && k < flags->length)
      set_at_d_string(own->active_flags, k, flags->buffer[k]);
  }
  own->current = set->current;
  own->nb_active = set->nb_active;
  own->active_union = held(set->active_union);
  if (set->owner_tag == -1) own->image_set = const_cast<user_dic_set *>(set);
  return own;
}

uint32_t add_dic_user_dic_set(user_dic_set *set, user_dic *dic) {
  if (refused_in_image(set)) return kNone;
  if (set->nb_dics == set->capacity) {
    void *p = kx_realloc(set->dics, sizeof(user_dic *) * (set->capacity + 10));
    if (p == nullptr) return kNone;
    set->dics = static_cast<user_dic **>(p);
    set->capacity += 10;
  }
  const uint32_t k = set->nb_dics++;
  set->dics[k] = dic;
  set_at_d_string(set->active_flags, k, 0);
  if (dic != nullptr && dic->owner_tag == 0) ++dic->ref_count;
  return k;
}

int32_t activate_udic_user_dic_set(user_dic_set *set, uint32_t index) {
  if (refused_in_image(set)) return 0;
  if (!good_index(set, index) || set->dics[index]->active) return 0;
  user_dic *dic = set->dics[index];
  dic->active = 1;
  if (set->nb_active == 0)
    set->active_union = held(dic->fso);
  else
    join(set, dic->fso, set->nb_active == 1);
  set_at_d_string(set->active_flags, index, 1);
  ++set->nb_active;
  return 1;
}

int32_t deactivate_user_dic_user_dic_set(user_dic_set *set, uint32_t index, int32_t owner) {
  (void)owner;
  if (refused_in_image(set)) return 0;
  if (!good_index(set, index)) return 0;
  user_dic *dic = set->dics[index];
  if (!dic->active) return 1;
  if (index == set->current) {
    for (uint32_t k = 0; k < set->nb_dics; ++k) {
      if (k != index && set->dics[k] != nullptr && set->dics[k]->active) {
        set->current = k;
        break;
      }
    }
  }
  release(set->active_union);
  set->active_union = nullptr;
  dic->active = 0;
  set_at_d_string(set->active_flags, index, 0);
  for (uint32_t k = 0; k < set->nb_dics; ++k) {
    user_dic *d = set->dics[k];
    if (d == nullptr || !d->active) continue;
    if (set->active_union == nullptr)
      set->active_union = held(d->fso);
    else
      join(set, d->fso, true);
  }
  --set->nb_active;
  return 1;
}

int32_t rm_user_dic_user_dic_set(user_dic_set *set, uint32_t index, int32_t owner) {
  if (refused_in_image(set)) return 0;
  if (!good_index(set, index)) return 0;
  if (set->dics[index]->active) deactivate_user_dic_user_dic_set(set, index, owner);
  rm_user_dic(set->dics[index], 0);
  set->dics[index] = nullptr;
  // An empty slot is a bad index: it cannot stay current.
  if (set->current == index) set->current = kNone;
  return 0;
}

void free_user_dic_set(user_dic_set *set) {
  if (set == nullptr) return;
  // With one active dictionary the union is that dictionary's automaton,
  // held once more by the activation: that hold goes first, then the
  // dictionary's own with the dictionary.
  release(set->active_union);
  set->active_union = nullptr;
  for (uint32_t k = 0; k < set->nb_dics; ++k) free_user_dic(set->dics[k]);
  kx_free(set->dics);
  free_d_string(set->active_flags);
  if (set->pairs != nullptr) free_slp(set->pairs);
  kx_free(set);
}

void rm_user_dic_set(user_dic_set *set, int32_t owner) {
  if (set == nullptr) return;
  if (set->ref_count > 1) {
    if (set->owner_tag == owner) --set->ref_count;
    return;
  }
  if (set->owner_tag == -1) return;  // lies in a mapped image
  for (uint32_t k = 0; k < set->nb_dics; ++k) rm_user_dic(set->dics[k], 0);
  kx_free(set->dics);
  free_d_string(set->active_flags);
  if (set->pairs != nullptr) free_slp(set->pairs);
  release(set->active_union);
  kx_free(set);
}

int32_t assert_struct_user_dic_set(const user_dic_set *set) {
  for (uint32_t k = 0; k < set->nb_dics; ++k)
    if (set->dics[k] != nullptr) assert_struct_user_dic(set->dics[k]);
  return 1;
}

uint64_t display_memory_user_dic_set(FILE *stream, const user_dic_set *set) {
  uint64_t own = sizeof(user_dic_set) + sizeof(user_dic *) * set->capacity +
                 set->active_flags->capacity;
  if (set->nb_active >= 2 && set->active_union != nullptr && set->active_union->memFSO != nullptr)
    own += set->active_union->memFSO(set->active_union);
  fprintf(stream, "MEMORY FOR USER_DIC_SET.\n");
  fprintf(stream, "The structure itself:%d.\n", static_cast<int>(own));
  fprintf(stream, "FOR EACH USER DICTIONARY:\n");
  uint64_t total = own;
  for (uint32_t k = 0; k < set->nb_dics; ++k) {
    const user_dic *d = set->dics[k];
    uint64_t m = 0;
    if (d != nullptr) {
      m = sizeof(user_dic) + d->name->capacity;
      if (d->fso != nullptr && d->fso->memFSO != nullptr) m += d->fso->memFSO(d->fso);
    }
    fprintf(stream, "%d\t%d.\n", static_cast<int>(k), static_cast<int>(m));
    total += m;
  }
  fprintf(stream, "Total for USER_DIC_SET:%d.\n", static_cast<int>(total));
  return total;
}

void write_user_dics_user_dic_set(FILE *stream, const user_dic_set *set) {
  int32_t count = 0;
  for (uint32_t k = 0; k < set->nb_dics; ++k)
    if (set->dics[k] != nullptr) ++count;
  kx_write_int32_t(stream, count);
  for (uint32_t k = 0; k < set->nb_dics; ++k)
    if (set->dics[k] != nullptr) write_user_dic(stream, set->dics[k]);
}

int32_t read_user_dics_user_dic_set(FILE *stream, user_dic_set *set) {
  uint32_t count = 0;
  if (!fst_get_u32(stream, &count)) {
    speller_report("Bad user dictionary in file.");
    return -1;
  }
  // A block is at least its type word and a layout code.
  const int64_t left = kx_stream_bytes_left(stream);
  if (count > 0x7FFFFFFF || (left >= 0 && uint64_t(count) * 8 > uint64_t(left))) {
    speller_report("Bad user dictionary in file.");
    return -1;
  }
  std::vector<user_dic *> read;
  for (uint32_t i = 0; i < count; ++i) {
    user_dic *d = read_user_dic(stream);
    if (d == nullptr) {
      for (user_dic *r : read) rm_user_dic(r, 0);
      return -1;
    }
    read.push_back(d);
  }
  for (user_dic *d : read) add_dic_user_dic_set(set, d);
  return static_cast<int32_t>(count);
}
