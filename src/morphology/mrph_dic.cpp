#include "morphology/mrph_dic.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alp_int.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/layouts/at_lt44.h"
#include "fst/layouts/codes/bit_vector.h"
#include "morphology/morph_io.h"

namespace {

constexpr uint32_t kNone = 100000000;
constexpr int32_t kEnd = 100000001;
constexpr int32_t kAlphMarker = 8533;

void free_tables(MRPH_DIC *d) {
  kx_free(d->nb_states);
  kx_free(d->trans);
  kx_free(d->trans_offset);
  kx_free(d->state_offset);
  kx_free(d->state_types);
  kx_free(d->first_weight);
  if (d->weighted != nullptr) free_bit_vector(d->weighted);
  kx_free(d->weights);
  kx_free(d->nb_can);
  kx_free(d->first_can_str);
  kx_free(d->str_offset);
  kx_free(d->strings);
  kx_free(d->first_can_pos);
  kx_free(d->pos_offset);
  kx_free(d->pos_lists);
  kx_free(d->word_pos_offset);
  kx_free(d->word_pos);
}

void free_record(MRPH_DIC *d) {
  free_tables(d);
  kx_free(d);
}

// The label slots of one code, relative to its transition offset, and the
// length of its span (end marks included). False when the runs leave the
// table or an arrival is not one of the code's states.
bool code_slots(const MRPH_DIC *d, uint32_t c, std::vector<char> *slots, uint32_t *span) {
  const uint32_t base = d->trans_offset[c];
  const uint32_t states = d->nb_states[c];
  uint64_t at = base;
  slots->clear();
  for (uint32_t s = 0; s < states; ++s) {
    for (;;) {
      if (at >= d->size_trans) return false;
      if (d->trans[at] == kEnd) {
        slots->push_back(0);
        ++at;
        break;
      }
      if (at + 1 >= d->size_trans) return false;
      const int32_t arrival = d->trans[at + 1];
      if (arrival < 0 || static_cast<uint32_t>(arrival) >= states) return false;
      slots->push_back(1);
      slots->push_back(0);
      at += 2;
    }
  }
  *span = static_cast<uint32_t>(at - base);
  return true;
}

// A list of relative positions from `offset`, ended by the end mark inside
// the table, every position a label slot of the code.
bool list_sound(const int32_t *lists, uint32_t length, uint32_t offset,
                const std::vector<char> &slots) {
  for (uint64_t i = offset; i < length; ++i) {
    const int32_t p = lists[i];
    if (p == kEnd) return true;
    if (p < 0 || static_cast<size_t>(p) >= slots.size() || !slots[p]) return false;
  }
  return false;
}

bool tables_sound(const MRPH_DIC *d) {
  if (d->nb_codes == 0) return true;
  if (d->default_code >= d->nb_codes) return false;
  if (d->pn_code != kNone && d->pn_code != 0 && d->pn_code >= d->nb_codes) return false;
  if (d->str_len > 0 && d->strings[d->str_len - 1] != 0) return false;
  if (d->weight_flag && d->nb_first_weight < d->nb_codes) return false;
  std::vector<char> slots;
  for (uint32_t c = 0; c < d->nb_codes; ++c) {
    uint32_t span = 0;
    if (d->nb_states[c] == 0) return false;
    if (static_cast<uint64_t>(d->state_offset[c]) + d->nb_states[c] > d->size_state) return false;
    if (!code_slots(d, c, &slots, &span)) return false;
    const uint64_t first_str = d->first_can_str[c], first_pos = d->first_can_pos[c];
    if (first_str + d->nb_can[c] > d->nb_can_total) return false;
    if (first_pos + d->nb_can[c] > d->nb_can_total) return false;
    for (uint32_t j = 0; j < d->nb_can[c]; ++j) {
      if (d->str_offset[first_str + j] >= d->str_len) return false;
      if (!list_sound(d->pos_lists, d->pos_len, d->pos_offset[first_pos + j], slots)) return false;
    }
    if (!list_sound(d->word_pos, d->word_pos_len, d->word_pos_offset[c], slots)) return false;
    if (d->weight_flag) {
      uint64_t used = 0;
      for (uint32_t p = 0; p < span; ++p)
        if (slots[p] && bit_at_bv(d->weighted, d->trans_offset[c] + p)) ++used;
      if (d->first_weight[c] + used > d->nb_weights) return false;
    }
  }
  return true;
}

template <class T>
bool read_cells(FILE *f, uint32_t n, T **out) {
  *out = morph_io::read_array<T>(f, n);
  return *out != nullptr;
}

bool read_bytes(FILE *f, uint32_t n, void **out) {
  if (!morph_io::fits(f, n, 1)) return false;
  unsigned char *b = static_cast<unsigned char *>(kx_alloc0(static_cast<uint64_t>(n) + 1));
  if (b == nullptr) return false;
  *out = b;
  return fread(b, 1, n, f) == n;
}

bool read_body(FILE *f, int32_t version, MRPH_DIC *d) {
  using morph_io::read_u32;
  uint32_t N = 0;
  if (!read_u32(f, &N) || !read_u32(f, &d->size_state) || !read_u32(f, &d->size_trans) ||
      !read_u32(f, &d->default_code))
    return false;
  d->nb_codes = N;
  if (version == 2 || version == 3) {
    if (!read_u32(f, &d->pn_code)) return false;
  }
  if (!read_u32(f, &d->word_sep)) return false;
  if (!read_cells(f, N, &d->nb_states) || !read_cells(f, d->size_trans, &d->trans) ||
      !read_cells(f, N, &d->state_offset) || !read_cells(f, d->size_state, &d->state_types))
    return false;
  void *bytes = nullptr;
  if (!read_bytes(f, N, &bytes)) return false;
  d->nb_can = static_cast<uint8_t *>(bytes);
  if (!read_cells(f, N, &d->trans_offset) || !read_cells(f, N, &d->first_can_str) ||
      !read_u32(f, &d->nb_can_total) || !read_cells(f, d->nb_can_total, &d->str_offset) ||
      !read_u32(f, &d->str_len))
    return false;
  bytes = nullptr;
  if (!read_bytes(f, d->str_len, &bytes)) return false;
  d->strings = static_cast<char *>(bytes);
  if (!read_cells(f, N, &d->first_can_pos) || !read_cells(f, d->nb_can_total, &d->pos_offset) ||
      !read_u32(f, &d->pos_len) || !read_cells(f, d->pos_len, &d->pos_lists) ||
      !read_cells(f, N, &d->word_pos_offset) || !read_u32(f, &d->word_pos_len) ||
      !read_cells(f, d->word_pos_len, &d->word_pos))
    return false;
  if (version == 103) return true;
  if (!read_u32(f, &d->weight_flag)) return false;
  if (d->weight_flag == 0) return true;
  d->nb_first_weight = version == 3 ? N : d->size_trans;
  if (!read_cells(f, d->nb_first_weight, &d->first_weight)) return false;
  d->weighted = read_bit_vector(f);
  if (d->weighted == nullptr) return false;
  return read_u32(f, &d->nb_weights) && read_cells(f, d->nb_weights, &d->weights);
}

void write_body(FILE *f, MRPH_DIC *d, bool with_pn) {
  using morph_io::write_array;
  if (d->alph != nullptr) {
    kx_write_int32_t(f, kAlphMarker);
    write_alph_o(f, d->alph);
  } else {
    kx_write_int32_t(f, static_cast<int32_t>(kNone));
  }
  const uint32_t N = d->nb_codes;
  kx_write_int32_t(f, static_cast<int32_t>(N));
  kx_write_int32_t(f, static_cast<int32_t>(d->size_state));
  kx_write_int32_t(f, static_cast<int32_t>(d->size_trans));
  kx_write_int32_t(f, static_cast<int32_t>(d->default_code));
  if (with_pn) kx_write_int32_t(f, static_cast<int32_t>(d->pn_code));
  kx_write_int32_t(f, static_cast<int32_t>(d->word_sep));
  write_array(f, d->nb_states, N);
  write_array(f, d->trans, d->size_trans);
  write_array(f, d->state_offset, N);
  write_array(f, d->state_types, d->size_state);
  if (N > 0) fwrite(d->nb_can, 1, N, f);
  write_array(f, d->trans_offset, N);
  write_array(f, d->first_can_str, N);
  kx_write_int32_t(f, static_cast<int32_t>(d->nb_can_total));
  write_array(f, d->str_offset, d->nb_can_total);
  kx_write_int32_t(f, static_cast<int32_t>(d->str_len));
  if (d->str_len > 0) fwrite(d->strings, 1, d->str_len, f);
  write_array(f, d->first_can_pos, N);
  write_array(f, d->pos_offset, d->nb_can_total);
  kx_write_int32_t(f, static_cast<int32_t>(d->pos_len));
  write_array(f, d->pos_lists, d->pos_len);
  write_array(f, d->word_pos_offset, N);
  kx_write_int32_t(f, static_cast<int32_t>(d->word_pos_len));
  write_array(f, d->word_pos, d->word_pos_len);
}

// The bytes a recipe removes from the word (its leading digits) and where
// its suffix begins.
uint64_t recipe_removal(const char *recipe, const char **suffix) {
  uint64_t n = 0;
  const char *p = recipe;
  while (*p >= '0' && *p <= '9') {
    if (n < (1ull << 40)) n = n * 10 + static_cast<uint64_t>(*p - '0');
    ++p;
  }
  *suffix = p;
  return n;
}

// Steps shared by both applications; the lattice's alphabet has been set.
AT_LT44 *apply_code(AT_LT44 *lat, uint32_t code, const char *word, MRPH_DIC *d, d_string *scratch,
                    dl_tab *weights) {
  const uint32_t c = code;
  const uint32_t states = d->nb_states[c];
  adjust_to_size_at_lt44(lat, states);
  const int32_t *t = d->trans + d->trans_offset[c];
  uint32_t rel = 0;
  uint32_t next_weight = d->weight_flag ? d->first_weight[c] : 0;
  uint32_t j = 0;
  for (uint32_t s = 0; s < states; ++s) {
    add_state_at_lt44(lat);
    while (t[rel] != kEnd) {
      add_tr_at_lt44(lat, static_cast<uint32_t>(t[rel]), static_cast<uint32_t>(t[rel + 1]));
      if (weights != nullptr) {
        int32_t w = 0;
        if (d->weight_flag && bit_at_bv(d->weighted, d->trans_offset[c] + rel))
          w = d->weights[next_weight++];
        set_at_dl_tab(weights, j, w);
      }
      ++j;
      rel += 2;
    }
    ++rel;
  }
  lat->type[states - 1] = 5;

  const uint64_t word_len = std::strlen(word);
  const uint32_t nc = d->nb_can[c];
  uint64_t longest = 0;
  for (uint32_t k = 0; k < nc; ++k) {
    const uint64_t len = std::strlen(d->strings + d->str_offset[d->first_can_str[c] + k]);
    if (len > longest) longest = len;
  }
  d_string *form = scratch != nullptr ? scratch : init_d_string(1000);
  if (form == nullptr) return nullptr;
  if (form->capacity < word_len + longest + 1) renew_d_string(form, word_len + longest + 1);
  bool ok = true;
  for (uint32_t k = 0; k < nc && ok; ++k) {
    const int32_t *positions = d->pos_lists + d->pos_offset[d->first_can_pos[c] + k];
    if (positions[0] == kEnd) continue;
    const char *suffix = nullptr;
    const uint64_t n = recipe_removal(d->strings + d->str_offset[d->first_can_str[c] + k], &suffix);
    if (n > word_len) {
      morph_report(KX_LEVEL_ERROR,
                   "The number of letter to be removed (%d) is larger than the length of the word "
                   ": %s",
                   static_cast<int32_t>(n), word);
      ok = false;
      break;
    }
    ncpy_d_string(form, word, word_len - n);
    strcat_d_string(form, suffix);
    const uint32_t label = inAddString_alph_o(lat->alph, get_buff_d_string(form));
    for (const int32_t *p = positions; *p != kEnd; ++p) lat->trans[*p] = static_cast<int32_t>(label);
  }
  if (scratch == nullptr) free_d_string(form);
  if (!ok) return nullptr;
  const int32_t *wp = d->word_pos + d->word_pos_offset[c];
  if (*wp != kEnd) {
    const uint32_t label = inAddString_alph_o(lat->alph, word);
    for (; *wp != kEnd; ++wp) lat->trans[*wp] = static_cast<int32_t>(label);
  }
  return lat;
}

// The lattice to fill (given and cleared, or new) and the code to apply.
AT_LT44 *prepare(AT_LT44 *lat, uint32_t *code, MRPH_DIC *d) {
  if (*code == kNone) *code = d->default_code;
  if (*code >= d->nb_codes) {
    morph_report(KX_LEVEL_ERROR, "Unknown code (%u)\n", *code);
    return nullptr;
  }
  if (lat == nullptr) return init_at_lt44(100, 1000);
  clear_at_lt44(lat);
  return lat;
}

void take_dictionary_alph(AT_LT44 *lat, MRPH_DIC *d) {
  if (lat->alph == d->alph) return;
  if (lat->alph != nullptr) rm_alph_o(lat->alph, lat->owner_tag);
  lat->alph = d->alph;
  if (d->alph != nullptr) add_count_alph_o(d->alph);
}

}  // namespace

MRPH_DIC *read_mrph_dic(FILE *stream) {
  int32_t version = 0, type = 0;
  if (!morph_io::read_i32(stream, &version) || !morph_io::read_i32(stream, &type)) {
    morph_report(KX_LEVEL_ERROR, "Bad MRPH_DIC in file.\n");
    return nullptr;
  }
  if (type != MRPH_DIC_TYPE) morph_report(KX_LEVEL_ERROR, "Incorrect object type (%u)\n", type);
  if (version != 1 && version != 2 && version != 3 && version != 103) {
    morph_report(KX_LEVEL_ERROR, "Unknown version (%u)\n", version);
    return nullptr;
  }
  MRPH_DIC *d = static_cast<MRPH_DIC *>(kx_alloc0(sizeof(MRPH_DIC)));
  if (d == nullptr) return nullptr;
  int32_t marker = 0;
  bool ok = morph_io::read_i32(stream, &marker);
  if (ok && marker == kAlphMarker) {
    d->alph = version == 3 ? fsz_read_alph_o(stream) : read_alph_o(stream);
    ok = d->alph != nullptr;
    if (ok) add_count_alph_o(d->alph);
  }
  ok = ok && read_body(stream, version, d) && tables_sound(d);
  if (!ok) {
    morph_report(KX_LEVEL_ERROR, "Bad MRPH_DIC in file.\n");
    rm_alph_o(d->alph, d->owner_tag);
    free_record(d);
    return nullptr;
  }
  if (version == 2 || version == 3) {
    d->weight_alph = alp_int_to_alph_o(init_alp_int(1));
    if (d->weight_alph != nullptr) add_count_alph_o(d->weight_alph);
  }
  return d;
}

int32_t write_mrph_dic(FILE *stream, MRPH_DIC *d) {
  kx_write_int32_t(stream, 3);
  kx_write_int32_t(stream, MRPH_DIC_TYPE);
  write_body(stream, d, true);
  kx_write_int32_t(stream, d->weight_flag ? 1 : 0);
  if (d->weight_flag) {
    morph_io::write_array(stream, d->first_weight, d->nb_codes);
    write_bit_vector(stream, d->weighted);
    kx_write_int32_t(stream, static_cast<int32_t>(d->nb_weights));
    morph_io::write_array(stream, d->weights, d->nb_weights);
  }
  return 1;
}

int32_t write_mrph_dic_200(FILE *stream, MRPH_DIC *d) {
  kx_write_int32_t(stream, 103);
  kx_write_int32_t(stream, MRPH_DIC_TYPE);
  write_body(stream, d, false);
  return 1;
}

void rm_mrph_dic(MRPH_DIC *d, int32_t tag) {
  if (d == nullptr) return;
  if (d->ref_count < 2) {
    rm_alph_o(d->alph, tag);
    rm_alph_o(d->weight_alph, tag);
    free_record(d);
  } else if (tag == d->owner_tag) {
    --d->ref_count;
  }
}

void display_mrph_dic(FILE *out, MRPH_DIC *d, uint32_t code) {
  d_string *text = init_d_string(64);
  auto label = [&](int32_t l) -> const char * {
    clear_d_string(text);
    if (d->alph != nullptr) getDString_alph_o(d->alph, text, static_cast<uint32_t>(l));
    else append_long_d_string(text, l);
    return get_buff_d_string(text);
  };
  fprintf(out, "MRPH_DIC: \n%d codes\n", static_cast<int32_t>(d->nb_codes));
  fprintf(out, "size_state: %d\n", static_cast<int32_t>(d->size_state));
  fprintf(out, "size_transitions: %d\n", static_cast<int32_t>(d->size_trans));
  fprintf(out, "default code : %d\n", static_cast<int32_t>(d->default_code));
  fprintf(out, "Word seperator : %s\n", label(static_cast<int32_t>(d->word_sep)));
  for (uint32_t c = 0; c < d->nb_codes; ++c) {
    if (code != kNone && code != c) continue;
    fprintf(out, "-------------\nCODE %d\n%d states.\n", static_cast<int32_t>(c),
            static_cast<int32_t>(d->nb_states[c]));
    fprintf(out, "AUTOMATON:\n");
    const int32_t *t = d->trans + d->trans_offset[c];
    for (uint32_t s = 0; s < d->nb_states[c]; ++s) {
      fprintf(out, "[%d,%d]", static_cast<int32_t>(s), d->state_types[d->state_offset[c] + s]);
      for (; *t != kEnd; t += 2) fprintf(out, "-%s->%d,", label(t[0]), t[1]);
      ++t;
      fprintf(out, "\n");
    }
    fprintf(out, "CANONICAL FORMS: %d\n", d->nb_can[c]);
    for (uint32_t k = 0; k < d->nb_can[c]; ++k) {
      fprintf(out, "can form %d.\n", static_cast<int32_t>(k));
      fprintf(out, "can_string : %s\n", d->strings + d->str_offset[d->first_can_str[c] + k]);
      fprintf(out, "list of positions : ");
      for (const int32_t *p = d->pos_lists + d->pos_offset[d->first_can_pos[c] + k]; *p != kEnd; ++p)
        fprintf(out, "%d ", *p);
      fprintf(out, "\n");
    }
    fprintf(out, "WORD POSITIONS :");
    for (const int32_t *p = d->word_pos + d->word_pos_offset[c]; *p != kEnd; ++p)
      fprintf(out, "%d ", *p);
    fprintf(out, "\n");
  }
  free_d_string(text);
}

void unify_alph_mrph_dic(MRPH_DIC *d, ALPH_O *alph) {
  if (alph == nullptr || d->alph == nullptr || alph == d->alph) return;
  if (alph->kind != ALPH_KIND_STRING || d->alph->kind != ALPH_KIND_STRING) return;
  d_string *text = init_d_string(64);
  auto relabel = [&](uint32_t l) {
    clear_d_string(text);
    getDString_alph_o(d->alph, text, l);
    return inAddString_alph_o(alph, get_buff_d_string(text));
  };
  d->word_sep = relabel(d->word_sep);
  for (uint32_t c = 0; c < d->nb_codes; ++c) {
    int32_t *t = d->trans + d->trans_offset[c];
    for (uint32_t s = 0; s < d->nb_states[c]; ++s) {
      for (; *t != kEnd; t += 2) *t = static_cast<int32_t>(relabel(static_cast<uint32_t>(*t)));
      ++t;
    }
  }
  free_d_string(text);
  rm_alph_o(d->alph, d->owner_tag);
  d->alph = alph;
  if (alph->owner_tag == 0) add_count_alph_o(alph);
}

AT_LT44 *mcode_at_lt44_mrph_dic(AT_LT44 *lattice, uint32_t code, const char *word, MRPH_DIC *d,
                                d_string *scratch) {
  AT_LT44 *lat = prepare(lattice, &code, d);
  if (lat == nullptr) return nullptr;
  take_dictionary_alph(lat, d);
  AT_LT44 *done = apply_code(lat, code, word, d, scratch, nullptr);
  if (done == nullptr && lattice == nullptr) rm_at_lt44(lat, 0);
  return done;
}

AT_LT44 *mcode_at_lt44_and_weights_mrph_dic(AT_LT44 *lattice, dl_tab *weights, uint32_t code,
                                            const char *word, MRPH_DIC *d, d_string *scratch) {
  AT_LT44 *lat = prepare(lattice, &code, d);
  if (lat == nullptr) return nullptr;
  if (lat->alph == nullptr || lat->alph->kind != ALPH_KIND_HASH_ALPH) take_dictionary_alph(lat, d);
  AT_LT44 *done = apply_code(lat, code, word, d, scratch, weights);
  if (done == nullptr && lattice == nullptr) rm_at_lt44(lat, 0);
  return done;
}
