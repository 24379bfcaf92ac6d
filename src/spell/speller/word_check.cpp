// Word checking: the lookups and the two check orders.
#include "spell/speller/word_check.h"

#include <cctype>
#include <cstring>

#include "encodings/unicode/accent_table.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/heaps.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_words.h"
#include "fst/layouts/at_tab_l13.h"
#include "spell/cspeller/cspeller.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_context.h"
#include "spell/speller/speller_core.h"
#include "spell/speller/speller_engine.h"
#include "spell/speller/speller_word_state.h"
#include "spell/speller/thread_speller.h"
#include "spell/speller/user_dic.h"

namespace {

constexpr uint32_t NONE = 100000000;
constexpr uint32_t FINAL = 5;
// A walk never holds more records than this, whatever `maxstates` says
// (0 bounds nothing); reaching it counts as reaching the bound.
constexpr uint32_t HEAP_CEILING = 1u << 16;

unsigned char byte_of(const char *s, size_t i) { return static_cast<unsigned char>(s[i]); }

uint32_t epsilon_byte(FSOBJECT *fso) {
  props *p = fso->props != nullptr ? fso->props(fso) : nullptr;
  if (p == nullptr || p->epsilon == nullptr) return NONE & 0xFFu;
  return p->epsilon[0] & 0xFFu;
}

bool is_final(FSOBJECT *fso, uint32_t state) { return fso->stateType(fso, state) != 0; }

// The bounded search of the lookups: every push but the uncounted start is
// counted, and no push is made once `maxstates` - 1 were.
struct bounded_walk {
  heap *h;
  uint32_t bound;
  uint32_t pushes = 0;
  bool full = false;

  bounded_walk(speller_word_engine *we, const speller *sp) : h(we->heap_states) {
    const uint32_t maxstates = sp->context != nullptr ? sp->context->maxstates : 0;
    bound = maxstates - 1u;
    const uint32_t room = bound < HEAP_CEILING ? bound + 2 : HEAP_CEILING;
    ensure_heap_speller_word_engine(we, room);
    reset_heap(h);
  }
  bool room() const { return !full && pushes < bound; }
  void push(uint32_t position, uint32_t state, bool counted = true) {
    if (counted) {
      if (!room()) return;
      ++pushes;
    }
    const spell_state r{0, static_cast<uint16_t>(position), static_cast<int32_t>(state), 0.0f, 0};
    if (insert_heap(h, &r) == 0) full = true;
  }
  bool pop(spell_state *out) {
    if (!room()) return false;
    auto *top = static_cast<spell_state *>(extract_heap(h));
    if (top == nullptr) return false;
    *out = *top;
    return true;
  }
};

void reset_main(FSOBJECT *fso) {
  if (fso->resetXFSO != nullptr) fso->resetXFSO(fso);
}

// The deterministic checking automaton from the first-letter table.
bool checking_lookup(const char *word, const speller_core *core) {
  FSOBJECT *c = core->checking_fso;
  uint32_t s = static_cast<uint32_t>(core->checking_first[byte_of(word, 0)]);
  if (s == NONE) return false;
  void *cursor = c->getTransX(c);
  bool ok = true;
  for (size_t i = 1; word[i] != 0 && ok; ++i) {
    void *t = fso_first_with_label(c, cursor, s, byte_of(word, i), 0);
    if (t == nullptr)
      ok = false;
    else
      s = c->arrStateX(c, cursor);
  }
  if (cursor != nullptr) c->freeTransX(c, cursor);
  return ok && is_final(c, s);
}

// The word along an automaton whose band-0 epsilon label may be crossed
// without reading; from the pushed starts.
bool walk_word(const char *word, FSOBJECT *d, bounded_walk &w) {
  const size_t n = std::strlen(word);
  if (n > 0xFFFF) return false;
  const uint32_t e = epsilon_byte(d);
  void *cursor = d->getTransX(d);
  bool found = false;
  spell_state r{};
  while (!found && w.pop(&r)) {
    const uint32_t p = r.position, s = static_cast<uint32_t>(r.state);
    if (p < n) {
      const uint32_t b = byte_of(word, p);
      for (void *t = d->firstTransX(d, cursor, s); t != nullptr && w.room();
           t = d->nextTransX(d, cursor)) {
        const uint32_t l = d->labelX(d, cursor, 0);
        if (l == b)
          w.push(p + 1, d->arrStateX(d, cursor));
        else if (l == e)
          w.push(p, d->arrStateX(d, cursor));
      }
    } else if (is_final(d, s)) {
      found = true;
    }
  }
  if (cursor != nullptr) d->freeTransX(d, cursor);
  return found;
}

const char *class_of(const accentuated_char *a, unsigned char c) {
  return a->class_strings != nullptr && a->class_strings[c] != nullptr ? a->class_strings[c]
                                                                        : nullptr;
}
const char *lower_of(const accentuated_char *a, unsigned char c) {
  return a->lower_strings != nullptr && a->lower_strings[c] != nullptr ? a->lower_strings[c]
                                                                        : nullptr;
}

// Adds from → to for every byte of the set; a letter without a set stands
// for itself.
void add_set(FSOBJECT *f, uint32_t from, uint32_t to, const char *set, unsigned char self) {
  uint32_t labels[3] = {self, 0, 0};
  if (set == nullptr) {
    f->addTrans(f, from, labels, to);
    return;
  }
  for (const char *p = set; *p != 0; ++p) {
    labels[0] = static_cast<unsigned char>(*p);
    f->addTrans(f, from, labels, to);
  }
}

void build_variants(FSOBJECT *f, const char *word, const accentuated_char *a, bool first_only) {
  const size_t n = std::strlen(word);
  f->clear(f);
  const unsigned char c0 = byte_of(word, 0);
  if (first_only) {
    f->addState(f);
    f->addState(f);
    add_set(f, 0, 1, class_of(a, c0), c0);
    add_set(f, 0, 1, lower_of(a, c0), c0);
    for (size_t k = 1; k < n; ++k) {
      f->addState(f);
      const uint32_t labels[3] = {byte_of(word, k), 0, 0};
      f->addTrans(f, static_cast<uint32_t>(k), labels, static_cast<uint32_t>(k + 1));
    }
    f->setStateType(f, static_cast<uint32_t>(n), FINAL);
    return;
  }
  for (int i = 0; i < 3; ++i) f->addState(f);
  add_set(f, 0, 1, class_of(a, c0), c0);
  add_set(f, 0, 2, lower_of(a, c0), c0);
  if (n >= 2) {
    const unsigned char c1 = byte_of(word, 1);
    f->addState(f);
    f->addState(f);
    add_set(f, 1, 3, class_of(a, c1), c1);
    add_set(f, 2, 4, lower_of(a, c1), c1);
    add_set(f, 1, 4, lower_of(a, c1), c1);
  }
  for (size_t k = 2; k < n; ++k) {
    const unsigned char ck = byte_of(word, k);
    f->addState(f);
    f->addState(f);
    add_set(f, static_cast<uint32_t>(2 * k - 1), static_cast<uint32_t>(2 * k + 1),
            class_of(a, ck), ck);
    add_set(f, static_cast<uint32_t>(2 * k), static_cast<uint32_t>(2 * k + 2), lower_of(a, ck),
            ck);
  }
  f->setStateType(f, static_cast<uint32_t>(2 * n - 1), FINAL);
  f->setStateType(f, static_cast<uint32_t>(2 * n), FINAL);
}

bool in_ignore_list(const char *word, const speller *sp) {
  if (sp->ignore_list != nullptr) return isin_at_l13(word, sp->ignore_list) != NONE;
  if (sp->ignore_table != nullptr) return isin_at_tab_l13(word, sp->ignore_table) != NONE;
  return false;
}

// A word in capitals: no lower-case letter and at least one upper-case one,
// whatever else it holds ("DON'T", "ABC'S" as much as "PARIS").
bool capitals_word(const char *word, const accentuated_char *a) {
  bool upper = false;
  for (const char *p = word; *p != 0; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (is_upper(c, a) != 0) {
      upper = true;
      continue;
    }
    const bool lower = a != nullptr && a->upper_no_accents != nullptr
                           ? a->upper_no_accents[c] != 0 && a->upper_no_accents[c] != c
                           : std::islower(c) != 0;
    if (lower) return false;
  }
  return upper;
}

bool in_fcheck(const char *word, const speller_core *core) {
  return isin_at_dir_13(word, core->fcheck) != NONE;
}

bool has_accented_upper(const char *word, const accentuated_char *a) {
  if (a == nullptr || a->accented_upper_flags == nullptr) return false;
  for (const char *p = word; *p != 0; ++p)
    if (a->accented_upper_flags[static_cast<unsigned char>(*p)] != 0) return true;
  return false;
}

// The case variants shared by both checks (the speller's step 5 and 6):
// `we` serves the exact and accent lookups, `user_we` the user
// dictionaries, `scratch` holds the lowered copies.
bool case_variants(char *word, speller *sp, speller_word_engine *we, speller_word_engine *user_we,
                   d_string *scratch) {
  const accentuated_char *a = sp->alphabet;
  const bool user = sp->context != nullptr && sp->context->uses_user_dic != 0;
  const bool upper = capitals_word(word, a);
  if (upper) {
    tolower_all_brute(scratch, word, a);
    if (internal_is_word_correct_as_is_speller(scratch->buffer, sp, we) != 0) return true;
    tolower_after_first(scratch, word, a);
    if (internal_is_word_correct_as_is_speller(scratch->buffer, sp, we) != 0) return true;
  } else {
    const unsigned char c0 = byte_of(word, 0);
    if (is_upper(c0, a) != 0) {
      if (std::isupper(c0) != 0) {
        word[0] = static_cast<char>(std::tolower(c0));
        bool found = internal_is_word_correct_as_is_speller(word, sp, we) != 0;
        if (!found && user) found = internal_isin_global_user_dic_speller(word, sp, user_we) != 0;
        word[0] = static_cast<char>(c0);
        if (found) return true;
      }
      if (a == nullptr) return false;
      if (has_accented_upper(word, a)) {
        const char *lower = lower_of(a, c0);
        if (lower != nullptr) {
          word[0] = lower[0];
          bool found = internal_is_word_correct_as_is_speller(word, sp, we) != 0;
          if (!found && user)
            found = internal_isin_global_user_dic_speller(word, sp, user_we) != 0;
          word[0] = static_cast<char>(c0);
          if (found) return true;
        }
      } else if (internal_is_word_correct_modulo_acc_char(word, sp, 1, we) != 0) {
        return true;
      }
    }
    return false;
  }
  if (a != nullptr && !has_accented_upper(word, a))
    return internal_is_word_correct_modulo_acc_char(word, sp, 0, we) != 0;
  return false;
}

// The fcheck form of a case variant: all upper lowered whole or after its
// first letter (a name in capitals is a word of a complete dictionary as
// much as a common word is), else a first upper letter lowered.
bool fcheck_variant(char *word, const speller *sp, d_string *scratch) {
  const speller_core *core = sp->core;
  if (capitals_word(word, sp->alphabet)) {
    tolower_all_brute(scratch, word, sp->alphabet);
    if (in_fcheck(scratch->buffer, core)) return true;
    tolower_after_first(scratch, word, sp->alphabet);
    return in_fcheck(scratch->buffer, core);
  }
  const unsigned char c0 = byte_of(word, 0);
  if (is_upper(c0, sp->alphabet) == 0) return false;
  word[0] = static_cast<char>(std::tolower(c0));
  const bool found = in_fcheck(word, core);
  word[0] = static_cast<char>(c0);
  return found;
}

}  // namespace

// ---------------------------------------------------------------------------
// Lookups

int32_t internal_is_word_correct_as_is_speller(const char *word, speller *sp,
                                               speller_word_engine *we) {
  const speller_core *core = sp->core;
  if (core == nullptr || word == nullptr || word[0] == 0) return 0;
  if (core->checking_fso != nullptr && core->checking_first != nullptr)
    return checking_lookup(word, core) ? 1 : 0;
  FSOBJECT *d = core->main_fso;
  if (d == nullptr || we == nullptr) return 0;
  reset_main(d);
  bounded_walk w(we, sp);
  if (core->first_index != nullptr) {
    const uint32_t at = core->first_index[byte_of(word, 0)];
    if (at != 0)
      for (uint32_t k = at; k < core->first_arrivals_cells &&
                            static_cast<uint32_t>(core->first_arrivals[k]) != NONE;
           ++k)
        w.push(1, static_cast<uint32_t>(core->first_arrivals[k]));
  } else {
    w.push(0, 0, false);
  }
  return walk_word(word, d, w) ? 1 : 0;
}

int32_t is_word_correct_as_is_speller(const char *word, speller *sp) {
  speller_word_engine *we = get_speller_word_engine(sp);
  if (we == nullptr) return 0;
  const int32_t r = internal_is_word_correct_as_is_speller(word, sp, we);
  release_speller_word_engine(sp);
  return r;
}

int32_t internal_isin_global_user_dic_speller(const char *word, speller *sp,
                                              speller_word_engine *we) {
  const user_dic_set *set = sp->user_dics;
  if (set == nullptr || set->nb_active == 0 || set->active_union == nullptr) return 0;
  const bool own = we == nullptr;
  if (own && (we = get_speller_word_engine(sp)) == nullptr) return 0;
  FSOBJECT *u = set->active_union;
  reset_main(u);
  bounded_walk w(we, sp);
  w.push(0, 0, false);
  const bool found = walk_word(word, u, w);
  if (own) release_speller_word_engine(sp);
  return found ? 1 : 0;
}

int32_t isin_global_user_dic_speller(const char *word, speller *sp) {
  return internal_isin_global_user_dic_speller(word, sp, nullptr);
}

int32_t internal_is_word_correct_modulo_acc_char(const char *word, speller *sp,
                                                 int32_t first_only, speller_word_engine *we) {
  const speller_core *core = sp->core;
  if (sp->alphabet == nullptr || core == nullptr || core->main_fso == nullptr || we == nullptr ||
      we->fso_input == nullptr || word == nullptr || word[0] == 0)
    return 0;
  FSOBJECT *v = we->fso_input;
  build_variants(v, word, sp->alphabet, first_only != 0);
  FSOBJECT *d = core->main_fso;
  reset_main(d);
  const uint32_t e = epsilon_byte(d);
  bounded_walk w(we, sp);
  void *vc = v->getTransX(v);
  void *dc = d->getTransX(d);
  if (core->first_index != nullptr) {
    for (void *t = v->firstTransX(v, vc, 0); t != nullptr; t = v->nextTransX(v, vc)) {
      const uint32_t l = v->labelX(v, vc, 0);
      const uint32_t at = l < 256 ? core->first_index[l] : 0;
      if (at == 0) continue;
      for (uint32_t k = at; k < core->first_arrivals_cells &&
                            static_cast<uint32_t>(core->first_arrivals[k]) != NONE;
           ++k)
        w.push(v->arrStateX(v, vc), static_cast<uint32_t>(core->first_arrivals[k]));
    }
  } else {
    w.push(0, 0, false);
  }
  bool found = false;
  spell_state r{};
  while (!found && w.pop(&r)) {
    const uint32_t ws = r.position, ds = static_cast<uint32_t>(r.state);
    if (is_final(v, ws)) {
      found = is_final(d, ds);
      continue;
    }
    for (void *t = d->firstTransX(d, dc, ds); t != nullptr && w.room();
         t = d->nextTransX(d, dc)) {
      const uint32_t l = d->labelX(d, dc, 0);
      const uint32_t to = d->arrStateX(d, dc);
      if (fso_first_with_label(v, vc, ws, l, 0) != nullptr)
        w.push(v->arrStateX(v, vc), to);
      else if (l == e)
        w.push(ws, to);
    }
  }
  if (vc != nullptr) v->freeTransX(v, vc);
  if (dc != nullptr) d->freeTransX(d, dc);
  return found ? 1 : 0;
}

int32_t is_word_correct_modulo_acc_char(const char *word, speller *sp, int32_t first_only) {
  speller_word_engine *we = get_speller_word_engine(sp);
  if (we == nullptr) return 0;
  const int32_t r = internal_is_word_correct_modulo_acc_char(word, sp, first_only, we);
  release_speller_word_engine(sp);
  return r;
}

// ---------------------------------------------------------------------------
// The two checks

int32_t is_word_correct_speller(char *word, speller *sp) {
  if (sp == nullptr || sp->core == nullptr || word == nullptr || word[0] == 0) return 0;
  speller_word_engine *we = get_speller_word_engine(sp);
  if (we == nullptr) return 0;
  const speller_core *core = sp->core;
  const speller_context *ctx = sp->context;
  const bool complete = core->checking_complete == 1;
  d_string *scratch = we->d2s;
  bool r = false;
  if (core->fcheck != nullptr) {
    r = in_fcheck(word, core);
    if (!r) r = fcheck_variant(word, sp, scratch);
    if (!r && !complete) r = internal_is_word_correct_as_is_speller(word, sp, we) != 0;
  } else if (!complete) {
    r = internal_is_word_correct_as_is_speller(word, sp, we) != 0;
  }
  if (!r) r = is_roman_number(word) != 0;
  if (!r && ctx->uses_ignore != 0) r = in_ignore_list(word, sp);
  bool decided = r;
  if (!decided && ctx->uses_user_dic != 0) {
    r = internal_isin_global_user_dic_speller(word, sp, we) != 0;
    decided = r || complete;
  } else if (!decided && complete) {
    decided = true;
  }
  if (!decided) r = case_variants(word, sp, we, we, scratch);
  release_speller_word_engine(sp);
  return r ? 1 : 0;
}

int32_t is_word_correct_thread_speller(char *word, thread_speller *ts,
                                       thread_speller_engine *engine) {
  if (ts == nullptr || word == nullptr || word[0] == 0) return 0;
  if (ts->accepted_words != nullptr && get_info_hash_string(word, ts->accepted_words) != NONE)
    return 1;
  if (ts->cspeller != nullptr && is_word_correct_cspeller(word, ts->cspeller) != 0) return 1;
  speller *sp = ts->speller;
  if (sp == nullptr || sp->core == nullptr) return 0;
  thread_speller_engine *own = nullptr;
  if (engine == nullptr && (engine = own = init_thread_speller_engine()) == nullptr) return 0;
  speller_word_engine *we = engine->word_engine;
  speller_word_engine *user_we =
      engine->word_state != nullptr && engine->word_state->word_engine != nullptr
          ? engine->word_state->word_engine
          : we;
  // The lowered copies go to the thread's own word engine: the speller's
  // scratch is shared by every thread.
  d_string *scratch = we->d2s;
  const speller_core *core = sp->core;
  const speller_context *ctx = sp->context;
  bool r = false;
  if (core->fcheck != nullptr) r = in_fcheck(word, core) || fcheck_variant(word, sp, scratch);
  if (!r && core->checking_complete == 0)
    r = internal_is_word_correct_as_is_speller(word, sp, we) != 0;
  if (!r) r = is_roman_number(word) != 0;
  // A complete dictionary still leaves the words the user accepted or
  // added: the ignore list and the user dictionaries are consulted, only
  // the case variants are not.
  if (!r && ctx->uses_ignore != 0) r = in_ignore_list(word, sp);
  if (!r && ctx->uses_user_dic != 0)
    r = internal_isin_global_user_dic_speller(word, sp, user_we) != 0;
  if (!r && core->checking_complete == 0) r = case_variants(word, sp, we, user_we, scratch);
  if (own != nullptr) rm_thread_speller_engine(own, own->owner_tag);
  return r ? 1 : 0;
}

int32_t is_word_correct_thread_speller_cond(char *word, thread_speller *ts,
                                            thread_speller_engine *engine, int32_t flag) {
  if (flag == 0 && word != nullptr && has_num(word) != 0) return 1;
  return is_word_correct_thread_speller(word, ts, engine);
}

// ---------------------------------------------------------------------------
// Small operations

int32_t has_num(const char *text) {
  for (const char *p = text; *p != 0; ++p)
    if (*p >= '0' && *p <= '9') return 1;
  return 0;
}

int32_t is_upper(unsigned char c, const accentuated_char *alphabet) {
  if (alphabet != nullptr && alphabet->upper_flags != nullptr) return alphabet->upper_flags[c];
  return std::isupper(c) != 0 ? 1 : 0;
}

int32_t all_upper(const char *text, const accentuated_char *alphabet) {
  for (const char *p = text; *p != 0; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (alphabet != nullptr && alphabet->upper_flags != nullptr) {
      if (alphabet->upper_flags[c] == 0) return 0;
    } else if (std::isalpha(c) == 0 || std::islower(c) != 0) {
      return 0;
    }
  }
  return 1;
}

int32_t all_lower(const char *text, const accentuated_char *alphabet) {
  for (const char *p = text; *p != 0; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (alphabet != nullptr && alphabet->upper_flags != nullptr) {
      if (alphabet->upper_flags[c] != 0) return 0;
    } else if (std::isalpha(c) == 0 || std::isupper(c) != 0) {
      return 0;
    }
  }
  return 1;
}

namespace {

void lower_from(d_string *out, const char *text, const accentuated_char *alphabet, size_t from) {
  clear_d_string(out);
  for (size_t i = 0; text[i] != 0; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    char b = static_cast<char>(c);
    if (i >= from) {
      if (alphabet != nullptr) {
        const char *lower = lower_of(alphabet, c);
        if (lower != nullptr && lower[0] != 0) b = lower[0];
      } else {
        b = static_cast<char>(std::tolower(c));
      }
    }
    d_string_add_char(out, b);
  }
}

}  // namespace

void tolower_all_brute(d_string *out, const char *text, const accentuated_char *alphabet) {
  lower_from(out, text, alphabet, 0);
}

void tolower_after_first(d_string *out, const char *text, const accentuated_char *alphabet) {
  lower_from(out, text, alphabet, 1);
}
