#include "morphology/hntagger.h"

#include <atomic>

#include <cstring>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/alph_o.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_dic.h"
#include "fst/layouts/at_l44_fso.h"
#include "fst/prune_fso.h"
#include "morphology/hntagger_dic.h"
#include "morphology/hntagger_lexical.h"
#include "morphology/htagger.h"
#include "morphology/morph_io.h"
#include "tokenize/aut_tokenizer.h"
#include "tokenize/fpat.h"
#include "tokenize/fpat_builders.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t AUT_TOKENIZER_KIND = 23987483;

void release_parts(hntagger *t) {
  if (t->tokenizer != nullptr && t->tokenizer->rm != nullptr)
    t->tokenizer->rm(t->tokenizer, t->tokenizer->owner);
  if (t->stkzo != nullptr) rm_sentence_tkzo(t->stkzo, t->stkzo->owner);
  if (t->dic != nullptr) rm_hntagger_dic(t->dic, t->dic->owner);
  if (t->rule_aut != nullptr) rm_fsobject(t->rule_aut);
  kx_free(t->rule_weights);
  kx_free(t->rule_lengths);
  if (t->rule_outputs != nullptr) rm_static_dl2_tab(t->rule_outputs, t->rule_outputs->owner);
  if (t->rule_inputs != nullptr) rm_static_dl2_tab(t->rule_inputs, t->rule_inputs->owner);
  if (t->lexical != nullptr) rm_hntagger_lexical(t->lexical, t->lexical->owner);
  if (t->concepts != nullptr) rm_hntagger_concept(t->concepts, t->concepts->owner);
  if (t->syntax_index != nullptr) rm_static_hash_long(t->syntax_index, t->syntax_index->owner);
  if (t->syntax_lists != nullptr) free_dl_tab(t->syntax_lists);
  kx_free(t);
}

// Every final value of the rule automaton names a rule. Its states are
// visited by number, so a layout that does not number them 0 to n - 1 is
// refused.
}  // namespace

bool final_values_fit_hntagger(FSOBJECT *aut, uint32_t n) {
  if (aut->type != 649345 &&
      (aut->consecutiveStates == nullptr || aut->consecutiveStates(aut) == 0))
    return false;
  for (uint32_t s = 0; s < aut->nb_states; ++s) {
    int32_t type = aut->stateType(aut, s);
    if (type != 0 && (type < 1 || static_cast<uint32_t>(type) > n)) return false;
  }
  return true;
}

hntagger *init_hntagger() {
  static std::atomic<uint64_t> next_serial{1};
  auto *t = static_cast<hntagger *>(kx_alloc0(sizeof(hntagger)));
  if (t != nullptr) {
    t->internal_encoding = 3;
    t->serial = next_serial.fetch_add(1, std::memory_order_relaxed);
  }
  return t;
}

void rm_hntagger(hntagger *t, int32_t tag) {
  if (t == nullptr || t->owner != tag) return;
  if (t->ref_count > 1) {
    --t->ref_count;
    return;
  }
  release_parts(t);
}

int32_t hntagger_version_for_date(int32_t date) {
  if (date == 0 || date >= 20080409) return 4;
  if (date > 20030730) return 3;
  if (date >= 20030625) return 2;
  return 1;
}

void write_hntagger(FILE *stream, hntagger *t) {
  const int32_t version = hntagger_version_for_date(get_kx_write_time_stamp());
  kx_write_int32_t(stream, HNTAGGER_TYPE);
  kx_write_int32_t(stream, version);
  if (version >= 3) kx_write_int32_t(stream, t->internal_encoding);
  t->tokenizer->write(t->tokenizer, stream);
  if (version == 4) {
    if (t->stkzo != nullptr) {
      kx_write_int32_t(stream, HNTAGGER_STKZO_MARK);
      write_sentence_tkzo(stream, t->stkzo);
    } else {
      kx_write_int32_t(stream, HNTAGGER_NONE);
    }
  }
  write_hntagger_dic(stream, t->dic);
  kx_write_int32_t(stream, static_cast<int32_t>(t->nb_rules));
  if (t->nb_rules > 0) {
    morph_io::write_array(stream, t->rule_weights, t->nb_rules);
    morph_io::write_array(stream, t->rule_lengths, t->nb_rules);
    write_static_dl2_tab(stream, t->rule_outputs);
    write_static_dl2_tab(stream, t->rule_inputs);
    t->rule_aut->write(t->rule_aut, stream);
  }
  if (t->lexical != nullptr) {
    kx_write_int32_t(stream, HNTAGGER_LEXICAL_TYPE);
    write_hntagger_lexical(stream, t->lexical);
  } else {
    kx_write_int32_t(stream, HNTAGGER_NONE);
  }
  if (t->concepts != nullptr) {
    kx_write_int32_t(stream, HNTAGGER_CONCEPT_TYPE);
    write_hntagger_concept(stream, t->concepts);
  } else {
    kx_write_int32_t(stream, HNTAGGER_NONE);
  }
  if (version >= 2) {
    if (t->syntax_index != nullptr && t->syntax_lists != nullptr) {
      kx_write_int32_t(stream, 1);
      write_static_hash_long(stream, t->syntax_index);
      write_dl_tab(stream, t->syntax_lists);
    } else {
      kx_write_int32_t(stream, HNTAGGER_NONE);
    }
  }
}

hntagger *read_hntagger(FILE *stream) {
  using namespace morph_io;
  int32_t type = 0, version = 0;
  if (!read_i32(stream, &type) || type != HNTAGGER_TYPE) {
    pup_exeption(KX_LEVEL_ERROR, "Incorrect file type");
    return nullptr;
  }
  if (!read_i32(stream, &version) || version < 1 || version > 4) {
    pup_exeption(KX_LEVEL_ERROR, "Unknown version");
    return nullptr;
  }
  hntagger *t = init_hntagger();
  auto fail = [&]() -> hntagger * {
    pup_exeption(KX_LEVEL_ERROR, "Bad hntagger in file.");
    release_parts(t);
    return nullptr;
  };
  if (version >= 3 && !read_i32(stream, &t->internal_encoding)) return fail();
  t->tokenizer = read_tokenizer_o(stream);
  if (t->tokenizer == nullptr) return fail();
  add_count_tokenizer_o(t->tokenizer);
  int32_t mark = 0;
  if (version == 4) {
    if (!read_i32(stream, &mark)) return fail();
    if (mark == HNTAGGER_STKZO_MARK) {
      t->stkzo = read_sentence_tkzo(stream);
      if (t->stkzo == nullptr) return fail();
      ++t->stkzo->ref_count;
    }
  }
  t->dic = read_hntagger_dic(stream);
  if (t->dic == nullptr) return fail();
  ++t->dic->ref_count;
  if (!read_u32(stream, &t->nb_rules)) return fail();
  if (t->nb_rules > 0) {
    t->rule_weights = read_array<uint32_t>(stream, t->nb_rules);
    if (t->rule_weights == nullptr) return fail();
    t->rule_lengths = read_array<uint32_t>(stream, t->nb_rules);
    if (t->rule_lengths == nullptr) return fail();
    t->rule_outputs = read_static_dl2_tab(stream);
    if (t->rule_outputs == nullptr) return fail();
    t->rule_inputs = read_static_dl2_tab(stream);
    if (t->rule_inputs == nullptr) return fail();
    if (t->rule_outputs->nb_rows != t->nb_rules || t->rule_inputs->nb_rows != t->nb_rules)
      return fail();
    for (uint32_t r = 0; r < t->nb_rules; ++r) {
      if (t->rule_lengths[r] == 0 ||
          get_row_size_static_dl2_tab(t->rule_outputs, r) != t->rule_lengths[r] ||
          get_row_size_static_dl2_tab(t->rule_inputs, r) != t->rule_lengths[r])
        return fail();
    }
    t->rule_aut = read_fsobject(stream);
    if (t->rule_aut == nullptr || !final_values_fit_hntagger(t->rule_aut, t->nb_rules)) return fail();
  }
  if (!read_i32(stream, &mark)) return fail();
  if (mark == HNTAGGER_LEXICAL_TYPE) {
    t->lexical = read_hntagger_lexical(stream);
    if (t->lexical == nullptr) return fail();
    ++t->lexical->ref_count;
  }
  if (!read_i32(stream, &mark)) return fail();
  if (mark == HNTAGGER_CONCEPT_TYPE) {
    t->concepts = read_hntagger_concept(stream);
    if (t->concepts == nullptr) return fail();
    ++t->concepts->ref_count;
  }
  if (version >= 2) {
    if (!read_i32(stream, &mark)) return fail();
    if (mark != HNTAGGER_NONE) {
      t->syntax_index = read_static_hash_long(stream);
      if (t->syntax_index == nullptr) return fail();
      t->syntax_lists = read_dl_tab(stream);
      if (t->syntax_lists == nullptr) return fail();
      // Every list position stays inside the lists, and every list ends.
      const uint32_t n = t->syntax_lists->size;
      std::vector<uint8_t> ends(static_cast<size_t>(n) + 1, 0);
      for (uint32_t i = n; i-- > 0;)
        ends[i] = t->syntax_lists->cells[i] == HNTAGGER_NONE ? 1 : ends[i + 1];
      const uint32_t alph_size = nb_elt_alph_o(t->dic->tags_alph);
      for (uint32_t code = 0; code < alph_size; ++code) {
        uint32_t at = get_info_static_hash_long(code, t->syntax_index);
        if (at != static_cast<uint32_t>(HNTAGGER_NONE) && (at >= n || ends[at] == 0)) return fail();
      }
    }
  }
  return t;
}

hntagger *load_hntagger(const char *path) {
  FILE *f = fopen(path, "rb");
  if (f == nullptr) {
    morph_report(KX_LEVEL_ERROR, "Unable to open %s.", path);
    return nullptr;
  }
  int32_t family = 0;
  if (read_file_type(f, &family) != HNTAGGER_TYPE) {
    morph_report(KX_LEVEL_ERROR, "Incorrect file type in %s.", path);
    p_fclose(f);
    return nullptr;
  }
  hntagger *t = read_hntagger(f);
  p_fclose(f);
  return t;
}

int32_t save_hntagger(const char *path, hntagger *t) {
  FILE *f = fopen(path, "wb");
  if (f == nullptr) {
    morph_report(KX_LEVEL_ERROR, "%s: cannot open file for writing\n", path);
    return 0;
  }
  write_file_type(f, 1, HNTAGGER_TYPE);
  write_hntagger(f, t);
  bool ok = ferror(f) == 0;
  ok = p_fclose(f) == 0 && ok;
  return ok ? 1 : 0;
}

int32_t get_internal_encoding_hntagger(const hntagger *t) { return t->internal_encoding; }

int32_t add_compounds_to_hntagger(hntagger *t, const char *path) {
  if (t->tokenizer == nullptr || t->tokenizer->kind != AUT_TOKENIZER_KIND) return 0;
  return add_compounds_aut_tokenizer(static_cast<aut_tokenizer *>(t->tokenizer->impl), path);
}

int32_t set_tkzo_hntagger(hntagger *t, tokenizer_o *tk) {
  if (t->tokenizer != nullptr && t->tokenizer->rm != nullptr) t->tokenizer->rm(t->tokenizer, t->owner);
  t->tokenizer = nullptr;
  if (tk == nullptr) return 0;
  t->tokenizer = tk;
  if (tk->owner == t->owner) add_count_tokenizer_o(tk);
  return 1;
}

void get_pps_syntax_hntagger(dl_tab *out, const char *name, const hntagger *t) {
  uint32_t n = 0;
  ALPH_O *alph = t->dic->tags_alph;
  const char *key = (name == nullptr || name[0] == 0) ? "inc" : name;
  uint32_t code = inString_alph_o(alph, key, nullptr);
  if (code != static_cast<uint32_t>(HNTAGGER_NONE)) {
    uint32_t at = t->syntax_index != nullptr ? get_info_static_hash_long(code, t->syntax_index)
                                             : static_cast<uint32_t>(HNTAGGER_NONE);
    if (at != static_cast<uint32_t>(HNTAGGER_NONE) && t->syntax_lists != nullptr) {
      for (uint32_t i = at; i < t->syntax_lists->size; ++i) {
        int32_t v = t->syntax_lists->cells[i];
        if (v == HNTAGGER_NONE) break;
        set_at_dl_tab(out, n++, v);
      }
    }
  } else if (t->syntax_index != nullptr) {
    uint32_t a = inString_alph_o(alph, "##", nullptr), b = inString_alph_o(alph, "WORD", nullptr),
             c = inString_alph_o(alph, "CAN", nullptr);
    if (a != static_cast<uint32_t>(HNTAGGER_NONE) && b != static_cast<uint32_t>(HNTAGGER_NONE) &&
        c != static_cast<uint32_t>(HNTAGGER_NONE)) {
      set_at_dl_tab(out, n++, static_cast<int32_t>(a));
      set_at_dl_tab(out, n++, static_cast<int32_t>(b));
      set_at_dl_tab(out, n++, static_cast<int32_t>(c));
    }
  }
  set_at_dl_tab(out, n, HNTAGGER_END);
}

void display_rule_hntagger(FILE *stream, uint32_t rule, const hntagger *t) {
  if (rule >= t->nb_rules) return;
  fprintf(stream, "RULE %u weight=%u len=%u\nOUTPUT: ", rule, t->rule_weights[rule],
          t->rule_lengths[rule]);
  d_string *in = init_d_string(32), *out = init_d_string(32);
  for (uint32_t p = 0; p < t->rule_lengths[rule]; ++p) {
    clear_d_string(in);
    clear_d_string(out);
    getDString_alph_o(t->dic->tags_alph, in, get_at_static_dl2_tab(t->rule_inputs, rule, p));
    const uint32_t code = get_at_static_dl2_tab(t->rule_outputs, rule, p);
    if (code == static_cast<uint32_t>(HNTAGGER_NONE)) strcpy_d_string(out, "*");
    else getDString_alph_o(t->dic->tags_alph, out, code);
    fprintf(stream, "%s/%s ", get_buff_d_string(in), get_buff_d_string(out));
  }
  fputs("\n", stream);
  free_d_string(in);
  free_d_string(out);
}

// ---------------------------------------------------------------------------
// Concept patterns

hntagger_concept *init_hntagger_concept() {
  return static_cast<hntagger_concept *>(kx_alloc0(sizeof(hntagger_concept)));
}

void rm_hntagger_concept(hntagger_concept *c, int32_t tag) {
  if (c == nullptr || c->owner != tag) return;
  if (c->ref_count > 1) {
    --c->ref_count;
    return;
  }
  if (c->items != nullptr) rm_fpat(c->items, c->items->owner);
  if (c->strings != nullptr) rm_fpat(c->strings, c->strings->owner);
  kx_free(c);
}

hntagger_concept *build_hntagger_concept(const char *path, hntagger *t) {
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    morph_report(KX_LEVEL_ERROR, "Unable to open %s.", path);
    return nullptr;
  }
  AT_L44 *aut = dicnc_at_l44(in, 65536, '/', ',', 1, t->dic->tags_alph);
  fclose(in);
  if (aut == nullptr) return nullptr;
  FSOBJECT *fso = at_l44_to_fsobject(aut);
  if (fso == nullptr) return nullptr;
  prune_fso(fso, 1);
  fpat *items = build_fpat(fso);
  rm_fsobject(fso);
  if (items == nullptr) return nullptr;
  hntagger_concept *c = init_hntagger_concept();
  c->items = items;
  return c;
}

void write_hntagger_concept(FILE *stream, hntagger_concept *c) {
  const int32_t date = get_kx_write_time_stamp();
  const int32_t version = (date != 0 && date < 20041203) ? 1 : 2;
  kx_write_int32_t(stream, HNTAGGER_CONCEPT_TYPE);
  kx_write_int32_t(stream, version);
  write_fpat(stream, c->items);
  if (version == 2) {
    if (c->strings != nullptr) {
      kx_write_int32_t(stream, FPAT_TYPE);
      write_fpat(stream, c->strings);
    } else {
      kx_write_int32_t(stream, HNTAGGER_NONE);
    }
  }
}

hntagger_concept *read_hntagger_concept(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!morph_io::read_i32(stream, &type) || type != HNTAGGER_CONCEPT_TYPE) {
    pup_exeption(KX_LEVEL_ERROR, "Incorrect file type.");
    return nullptr;
  }
  if (!morph_io::read_i32(stream, &version) || (version != 1 && version != 2)) {
    pup_exeption(KX_LEVEL_ERROR, "Unknown version");
    return nullptr;
  }
  hntagger_concept *c = init_hntagger_concept();
  c->items = read_fpat(stream);
  int32_t mark = 0;
  bool ok = c->items != nullptr && c->items->forward_fso != nullptr;
  if (ok && version == 2) {
    ok = morph_io::read_i32(stream, &mark);
    if (ok && mark == FPAT_TYPE) {
      c->strings = read_fpat(stream);
      ok = c->strings != nullptr;
    }
  }
  if (!ok) {
    pup_exeption(KX_LEVEL_ERROR, "Bad hntagger_concept in file.");
    rm_hntagger_concept(c, 0);
    return nullptr;
  }
  return c;
}

// ---------------------------------------------------------------------------
// The wrapper

htagger *hntagger_to_htagger(hntagger *t) {
  auto *h = static_cast<htagger *>(kx_alloc0(sizeof(htagger)));
  if (h == nullptr) return nullptr;
  h->hntagger = t;
  ++t->ref_count;
  return h;
}

void release_wrapped_htagger(htagger *h) {
  if (h == nullptr) return;
  if (h->hntagger != nullptr) rm_hntagger(h->hntagger, h->hntagger->owner);
  kx_free(h);
}
