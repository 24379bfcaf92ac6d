#include "morphology/bugw.h"

#include <cstring>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/edit_fso.h"
#include "fst/fso_checks.h"
#include "fst/fso_display.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/mul_dir_4.h"
#include "fst/union_fso.h"
#include "grammar/fso_set/fso_set.h"
#include "morphology/morph_io.h"
#include "morphology/mrph_dic.h"
#include "morphology/wdic.h"

namespace {

constexpr int32_t kNone = 100000000;
constexpr int32_t kAlphMarker = 8533;

void hold(FSOBJECT *fso) {
  if (fso != nullptr && fso->owner_tag == 0) ++fso->ref_count;
}

void hold(ALPH_O *alph) {
  if (alph != nullptr && alph->owner_tag == 0) add_count_alph_o(alph);
}

void bad_grammar() { morph_report(KX_LEVEL_ERROR, "Bad BOTUP_GRAM_WORD in file.\n"); }

ALPH_O *band0(FSOBJECT *fso) { return fso != nullptr ? getAlph_fsobject(fso, 0) : nullptr; }

}  // namespace

BOTUP_GRAM_WORD *init_botup_gram_word() {
  return static_cast<BOTUP_GRAM_WORD *>(kx_alloc0(sizeof(BOTUP_GRAM_WORD)));
}

BOTUP_GRAM_WORD *init_with_main_fso_botup_gram_word(FSOBJECT *main) {
  BOTUP_GRAM_WORD *g = init_botup_gram_word();
  if (g == nullptr) return nullptr;
  g->main = main;
  hold(main);
  g->alph = band0(main);
  hold(g->alph);
  g->id_label = g->alph != nullptr ? static_cast<int32_t>(inAddString_alph_o(g->alph, "ID")) : kNone;
  g->state = BUGW_WITH_MAIN_FSO;
  return g;
}

void set_internal_state_botup_gram_word(BOTUP_GRAM_WORD *g, const char *name) {
  static const char *const names[] = {"BUGW_EMPTY", "BUGW_WITH_MAIN_FSO", "BUGW_PARTIAL",
                                      "BUGW_COMPLETE"};
  g->state = BUGW_EMPTY;
  for (int32_t i = 0; i < 4; ++i)
    if (name != nullptr && std::strcmp(name, names[i]) == 0) g->state = i;
}

void set_wdic_botup_gram_word(BOTUP_GRAM_WORD *g, WDIC *dic) {
  if (dic != nullptr) {
    if (ALPH_O *a = band0(g->main); a != nullptr) unify_alph_wdic(dic, a);
    if (dic->owner_tag == 0) ++dic->ref_count;
  }
  if (g->dic != nullptr) rm_wdic(g->dic, 0);
  g->dic = dic;
}

void unify_alph_o_bugw(BOTUP_GRAM_WORD *g, FSOBJECT *main, ALPH_O *alph) {
  if (g->top != nullptr && g->top->union_aut != nullptr) unify_alph_o_for_fso(g->top->union_aut, alph, 0);
  if (g->sub != nullptr && g->sub->union_aut != nullptr) unify_alph_o_for_fso(g->sub->union_aut, alph, 0);
  if (main != nullptr) {
    unify_alph_o_for_fso(main, alph, 0);
    MUL_DIR_4 *compiled = fso_to_mul_dir_4(main, 0);
    FSOBJECT *wrapped = compiled != nullptr ? mul_dir_4_to_fsobject(compiled) : nullptr;
    if (wrapped != nullptr) {
      hold(wrapped);
      FSOBJECT *old = g->main;
      g->main = wrapped;
      // The given automaton may be the one held already: released once.
      if (old != nullptr) rm_fsobject(old);
      if (main != old) rm_fsobject(main);
    } else if (compiled != nullptr) {
      rm_mul_dir_4(compiled, 0);
    }
  }
  if (alph != g->alph) {
    hold(alph);
    if (g->alph != nullptr) rm_alph_o(g->alph, g->owner_tag);
    g->alph = alph;
  }
  if (g->alph != nullptr) g->id_label = static_cast<int32_t>(inAddString_alph_o(g->alph, "ID"));
}

void rm_botup_gram_word(BOTUP_GRAM_WORD *g, int32_t tag) {
  if (g == nullptr || tag != g->owner_tag) return;
  if (g->ref_count > 1) {
    --g->ref_count;
    return;
  }
  if (g->main != nullptr) rm_fsobject(g->main);
  if (g->top != nullptr) rm_fso_set(g->top, 0);
  if (g->sub != nullptr) rm_fso_set(g->sub, 0);
  if (g->dic != nullptr) rm_wdic(g->dic, 0);
  if (g->alph != nullptr) rm_alph_o(g->alph, 0);
  kx_free(g);
}

int32_t write_botup_gram_word(FILE *stream, BOTUP_GRAM_WORD *g) {
  kx_write_int32_t(stream, BOTUP_GRAM_WORD_TYPE);
  kx_write_int32_t(stream, BOTUP_GRAM_WORD_VERSION);
  kx_write_int32_t(stream, g->state);
  int32_t ok = 1;
  if (g->alph != nullptr) {
    kx_write_int32_t(stream, kAlphMarker);
    ok &= write_alph_o(stream, g->alph) == 1 ? 1 : 0;
  } else {
    kx_write_int32_t(stream, kNone);
  }
  kx_write_int32_t(stream, g->id_label);
  if (g->main != nullptr) {
    kx_write_int32_t(stream, T_FSOBJECT);
    ok &= g->main->write(g->main, stream) != 0 ? 1 : 0;
  } else {
    kx_write_int32_t(stream, kNone);
  }
  for (fso_set *set : {g->top, g->sub}) {
    if (set != nullptr) {
      kx_write_int32_t(stream, FSO_SET_FILE_TYPE);
      ok &= write_fso_set(stream, set);
    } else {
      kx_write_int32_t(stream, kNone);
    }
  }
  if (g->dic != nullptr) {
    kx_write_int32_t(stream, WDIC_TYPE);
    ok &= write_wdic(stream, g->dic);
  } else {
    kx_write_int32_t(stream, kNone);
  }
  return ok;
}

namespace {

// The marker in front of an optional part: 1 the part follows, 0 absent,
// -1 a marker that is neither (or the stream ended).
int32_t part_marker(FILE *stream, int32_t expected) {
  int32_t marker = 0;
  if (!morph_io::read_i32(stream, &marker)) return -1;
  if (marker == expected) return 1;
  return marker == kNone ? 0 : -1;
}

}  // namespace

BOTUP_GRAM_WORD *read_botup_gram_word(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!morph_io::read_i32(stream, &type) || !morph_io::read_i32(stream, &version)) {
    bad_grammar();
    return nullptr;
  }
  // A grammar of another version cannot be read into this record: we give
  // none rather than an empty grammar that would silently match nothing.
  if (version == 1) {
    morph_report(KX_LEVEL_ERROR,
                 "Cannot load an old version 1 BOTUP_GRAM_WORD -- it is too different\n");
    return nullptr;
  }
  if (version != BOTUP_GRAM_WORD_VERSION) {
    morph_report(KX_LEVEL_ERROR, "Unknown version (%u)\n", static_cast<uint32_t>(version));
    return nullptr;
  }
  BOTUP_GRAM_WORD *g = init_botup_gram_word();
  if (g == nullptr) return nullptr;
  bool ok = morph_io::read_i32(stream, &g->state) && g->state >= BUGW_EMPTY &&
            g->state <= BUGW_COMPLETE;
  int32_t m = ok ? part_marker(stream, kAlphMarker) : -1;
  ok = m >= 0;
  if (m == 1) {
    g->alph = read_alph_o(stream);
    ok = g->alph != nullptr;
    hold(g->alph);
  }
  ok = ok && morph_io::read_i32(stream, &g->id_label);
  m = ok ? part_marker(stream, T_FSOBJECT) : -1;
  ok = m >= 0;
  if (m == 1) {
    g->main = read_fsobject(stream);
    ok = g->main != nullptr;
    hold(g->main);
  }
  for (fso_set **set : {&g->top, &g->sub}) {
    m = ok ? part_marker(stream, FSO_SET_FILE_TYPE) : -1;
    ok = m >= 0;
    if (m == 1) {
      *set = read_fso_set(stream);
      // Top and sub automata are two-band chains.
      ok = *set != nullptr &&
           ((*set)->union_aut == nullptr || spaceDim_fsobject((*set)->union_aut) == 2);
    }
  }
  // Matching and the rules' labels go through the alphabet.
  ok = ok && (g->main == nullptr || g->alph != nullptr);
  m = ok ? part_marker(stream, WDIC_TYPE) : -1;
  ok = m >= 0;
  if (m == 1) {
    g->dic = read_wdic(stream);
    ok = g->dic != nullptr;
    if (ok) ++g->dic->ref_count;
  }
  if (!ok) {
    bad_grammar();
    rm_botup_gram_word(g, 0);
    return nullptr;
  }
  return g;
}

int32_t assert_struct_bugw(BOTUP_GRAM_WORD *g) {
  if (g->state == BUGW_WITH_MAIN_FSO && g->main != nullptr) assert_struct_fsobject(g->main);
  return 1;
}

void display_top_fso_bugw(FILE *stream, BOTUP_GRAM_WORD *g) {
  if (g->top != nullptr && g->top->union_aut != nullptr) display_fso(stream, g->top->union_aut, 1);
}

int32_t get_fso_from_id_bugw(FSOBJECT *out, BOTUP_GRAM_WORD *g, uint32_t rule, uint32_t label) {
  if (g->top == nullptr || cp_fso_fso_set(out, g->top, rule) == 0) return 0;
  replace_let_fso(out, static_cast<uint32_t>(g->id_label), label, 0);
  return 1;
}

void set_term_top_fso(BOTUP_GRAM_WORD *) {}
void set_term_sub_fso(BOTUP_GRAM_WORD *) {}
