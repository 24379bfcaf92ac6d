// The automaton tokenizer's searches (plain, lookahead, compound), the
// contraction step, the known-types scan, and the first-token and
// next-token procedures.
#include <cstring>
#include <type_traits>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/short_bytes.h"
#include "foundation/static_d_strings.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "tokenize/aut_tokenizer.h"
#include "tokenize/aut_tokenizer_unfolded.h"
#include "tokenize/token.h"

namespace {

constexpr int32_t kNone = AUT_NONE;
constexpr unsigned char kSubStart = 17;
constexpr unsigned char kSubEnd = 18;
// Configurations the lookahead search explores from one position at most:
// marker transitions that loop without reading a byte cannot hold it.
constexpr uint32_t kMaxConfigurations = 1u << 20;

// An AT_DIR_13 automaton read through its tables: a state is a base. The
// value width is a template argument so that the per-byte step has no
// branch on the layout.
template <class V>
struct dir_walk {
  const uint8_t *check;
  const V *values;
  uint32_t length;
  uint8_t empty;
  uint8_t final_mark;

  uint32_t value(uint64_t cell) const { return static_cast<uint32_t>(values[cell]); }
  bool step(uint32_t *q, unsigned char c) const {
    if (c == empty || c == final_mark) return false;
    const uint64_t cell = uint64_t{*q} + c;
    if (cell >= length || check[cell] != c) return false;
    *q = value(cell);
    return true;
  }
  int32_t type(uint32_t q) const {
    const uint64_t cell = uint64_t{q} + final_mark;
    if (cell >= length || check[cell] != final_mark) return 0;
    return static_cast<int32_t>(value(cell));
  }
  // Whether a byte has a transition from the start (the start is base 0).
  bool starts(unsigned char c) const {
    return c != empty && c != final_mark && c < length && check[c] == c;
  }
  // From i (below the limit, no NUL), the first byte that starts a token:
  // -1 when the limit or the NUL comes first.
  int32_t first_start(const unsigned char *bytes, int32_t i, int32_t limit) const {
    while (!starts(bytes[i]))
      if (++i >= limit || bytes[i] == 0) return -1;
    return i;
  }
  // The longest match from i (below the limit and the NUL): its last byte
  // into *best_end (-1 for none) and its type into *best_type. A second
  // match of type 5 ends the walk. The step and the final test read the
  // tables through locals, so that nothing is loaded again at each byte.
  void longest(const unsigned char *bytes, int32_t i, int32_t limit, int32_t *best_end,
               int32_t *best_type) const {
    const uint8_t *const c_check = check;
    const V *const c_values = values;
    const uint64_t n = length;
    const unsigned e = empty, f = final_mark;
    int32_t end = -1, kind = 0;
    uint64_t q = 0;
    for (int32_t j = i; j < limit; ++j) {
      const unsigned c = bytes[j];
      if (c == 0 || c == e || c == f) break;
      const uint64_t cell = q + c;
      if (cell >= n || c_check[cell] != c) break;
      q = static_cast<uint32_t>(c_values[cell]);
      const uint64_t final_cell = q + f;
      if (final_cell >= n || c_check[final_cell] != f) continue;
      const auto type = static_cast<int32_t>(static_cast<uint32_t>(c_values[final_cell]));
      if (type == 0) continue;
      if (type == 5 && kind == 5) break;
      end = j;
      kind = type;
    }
    *best_end = end;
    *best_type = kind;
  }
  // The type the bytes up to the NUL lead to from the start (0 when not
  // final or when a byte has no transition).
  int32_t type_of_text(const unsigned char *bytes) const {
    return walk_type(bytes, [bytes](uint64_t k) { return bytes[k] != 0; });
  }
  // The same over n bytes (no NUL among them).
  int32_t type_of_bytes(const unsigned char *bytes, uint64_t count) const {
    return walk_type(bytes, [count](uint64_t k) { return k < count; });
  }
  // The walk of both, its end given by `more(k)` before byte k.
  template <typename More>
  [[gnu::always_inline]] int32_t walk_type(const unsigned char *bytes, More more) const {
    const uint8_t *const c_check = check;
    const V *const c_values = values;
    const uint64_t n = length;
    const unsigned e = empty, f = final_mark;
    uint64_t q = 0;
    for (uint64_t k = 0; more(k); ++k) {
      const unsigned c = bytes[k];
      if (c == e || c == f) return 0;
      const uint64_t cell = q + c;
      if (cell >= n || c_check[cell] != c) return 0;
      q = static_cast<uint32_t>(c_values[cell]);
    }
    const uint64_t final_cell = q + f;
    if (final_cell >= n || c_check[final_cell] != f) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(c_values[final_cell]));
  }
};

// Any other layout, through a transition cursor of its own.
struct fso_walk {
  FSOBJECT *fso;
  void *cursor;
  explicit fso_walk(FSOBJECT *a) : fso(a), cursor(a->getTransX(a)) {}
  ~fso_walk() {
    if (cursor != nullptr) fso->freeTransX(fso, cursor);
  }
  fso_walk(const fso_walk &) = delete;
  fso_walk &operator=(const fso_walk &) = delete;
  bool step(uint32_t *q, unsigned char c) const {
    if (cursor == nullptr || *q >= fso->nb_states) return false;
    void *t = nullptr;
    if (fso->firstTransLetX != nullptr) {
      t = fso->firstTransLetX(fso, cursor, *q, c, 0);
    } else {
      for (t = fso->firstTransX(fso, cursor, *q); t != nullptr; t = fso->nextTransX(fso, t))
        if (fso->labelX(fso, t, 0) == c) break;
    }
    if (t == nullptr) return false;
    *q = fso->arrStateX(fso, t);
    return true;
  }
  int32_t type(uint32_t q) const { return q < fso->nb_states ? fso->stateType(fso, q) : 0; }
  static bool starts(unsigned char) { return true; }
  static int32_t first_start(const unsigned char *, int32_t i, int32_t) { return i; }
  void longest(const unsigned char *bytes, int32_t i, int32_t limit, int32_t *best_end,
               int32_t *best_type) const {
    uint32_t q = 0;
    int32_t end = -1, kind = 0;
    for (int32_t j = i; j < limit && bytes[j] != 0; ++j) {
      if (!step(&q, bytes[j])) break;
      const int32_t type = this->type(q);
      if (type == 0) continue;
      if (type == 5 && kind == 5) break;
      end = j;
      kind = type;
    }
    *best_end = end;
    *best_type = kind;
  }
  int32_t type_of_bytes(const unsigned char *bytes, uint64_t count) const {
    uint32_t q = 0;
    for (uint64_t k = 0; k < count; ++k)
      if (!step(&q, bytes[k])) return 0;
    return type(q);
  }
};

bool is_dir(const FSOBJECT *fso) { return fso->type == FSO_TYPE_AT_DIR_13; }

// The tokenizer's unfolded token automaton and, when it has contractions,
// its contraction automaton (cells null when it has none).
struct walk_tables {
  bool usable;  // false: the automata could not be unfolded
  unfolded tokens;
  unfolded contractions;
  unfolded_walk token_walk;
  unfolded_walk contraction_walk;
};

void free_walk_tables(walk_tables *w) {
  if (w == nullptr) return;
  kx_free(w->tokens.cells);
  kx_free(w->contractions.cells);
  kx_free(w);
}

bool has_contraction_table(const aut_tokenizer *tk) {
  return tk->contractions != nullptr && tk->nb_contractions != static_cast<uint32_t>(kNone) &&
         tk->nb_contractions > 0;
}

walk_tables *make_walk_tables(const aut_tokenizer *tk) {
  auto *w = static_cast<walk_tables *>(kx_alloc0(sizeof(walk_tables)));
  if (w == nullptr) return nullptr;
  // The token automaton is walked for the longest match, the contractions
  // for whole words.
  w->usable = unfold_automaton(tk->tokens, &w->tokens, false, true) &&
              (!has_contraction_table(tk) || unfold_automaton(tk->contractions, &w->contractions, false, false));
  w->token_walk = unfolded_walk(w->tokens);
  w->contraction_walk = unfolded_walk(w->contractions);
  return w;
}

// The unfolded tables of the tokenizer's automata as they are (with
// `contractions`, the contraction automaton's too), or null (the walk reads
// the automata themselves). Made at the first look; a walk in another
// thread that makes them at the same time keeps the first made.
[[gnu::noinline]] walk_tables *first_walk_tables(aut_tokenizer *tk) {
  // A header in a region goes with the region, which would not free them.
  if (tk->region != nullptr || !can_unfold_automaton(tk->tokens)) return nullptr;
  walk_tables *made = make_walk_tables(tk);
  if (made == nullptr) return nullptr;
  void *expected = nullptr;
  if (__atomic_compare_exchange_n(&tk->walk_tables, &expected, made, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
    return made;
  free_walk_tables(made);
  return static_cast<walk_tables *>(expected);
}

[[gnu::always_inline]] inline const walk_tables *walk_tables_of(aut_tokenizer *tk, bool contractions) {
  if (tk->tokens == nullptr) return nullptr;
  auto *w = static_cast<walk_tables *>(__atomic_load_n(&tk->walk_tables, __ATOMIC_ACQUIRE));
  if (__builtin_expect(w == nullptr, 0) && (w = first_walk_tables(tk)) == nullptr) return nullptr;
  if (!w->usable || !unfolded_from(w->tokens, tk->tokens)) return nullptr;
  if (contractions && !unfolded_from(w->contractions, tk->contractions)) return nullptr;
  return w;
}

// f(walker) over the automaton's fastest walk.
template <class F>
auto with_walk(FSOBJECT *fso, F f) {
  if (is_dir(fso)) {
    const auto *d = static_cast<const AT_DIR_13 *>(fso->fso_object);
    const uint32_t length = d->check != nullptr ? d->length : 0;
    if (d->wide != nullptr)
      return f(dir_walk<int32_t>{d->check, d->wide, length, d->empty_mark, d->final_mark});
    return f(dir_walk<uint16_t>{d->check, d->narrow, d->narrow != nullptr ? length : 0,
                                d->empty_mark, d->final_mark});
  }
  fso_walk w(fso);
  return f(w);
}

// The type the whole text leads to from the start (0 when not final or
// when a byte has no transition).
template <class W>
int32_t type_of_text(const W &w, const char *text) {
  uint32_t q = 0;
  for (const char *p = text; *p != 0; ++p)
    if (!w.step(&q, static_cast<unsigned char>(*p))) return 0;
  return w.type(q);
}

void reset(token *t) {
  t->length_is_variable = 0;
  t->case_class = 7;
  t->type = 1;
  t->sentence_end = 0;
  t->nb_subtokens = 0;
}

[[gnu::always_inline]] inline token *take(token *t, const char *text, int32_t start, int32_t end, int32_t type) {
  t->start = start;
  t->end = end;
  t->type = type;
  const auto n = static_cast<uint64_t>(end - start + 1);
  d_string *word = t->word;
  if (n <= 16 && n + 1 < word->capacity) {
    // Most words: a few bytes, copied here rather than through a call.
    char *b = word->buffer;
    copy_short_bytes(b, text + start, n);
    b[n] = 0;
    word->length = n;
    return t;
  }
  set_text_token(t, text + start, n);
  return t;
}

// Whether a skipped match (type 1) is passed over by the search, its text
// never copied: never, always (nothing can change a skipped token's type),
// or unless its bytes are a contraction (the contraction step is the only
// one that looks at it; a skipped token that is no contraction is followed
// at once by the search after it).
struct pass_none {
  static constexpr bool keeps_last = false;
  bool operator()(const unsigned char *, int32_t, int32_t) const { return false; }
};
struct pass_all {
  static constexpr bool keeps_last = false;
  bool operator()(const unsigned char *, int32_t, int32_t) const { return true; }
};
template <class C>
struct pass_unless_contraction {
  // At the text's end the last passed token is left in the record, as the
  // step by step search leaves it.
  static constexpr bool keeps_last = true;
  const C &contractions;
  uint32_t nb_contractions;
  bool operator()(const unsigned char *bytes, int32_t from, int32_t to) const {
    const int32_t type = contractions.type_of_bytes(bytes + from, static_cast<uint64_t>(to - from + 1));
    return type <= 0 || static_cast<uint32_t>(type - 1) >= nb_contractions;
  }
};

// The longest match from the first position that has one.
template <class W, class Pass = pass_none>
[[gnu::always_inline]] inline token *plain_search(const W &w, token *t, int32_t start, const char *text, int32_t limit,
                    const Pass &pass = Pass{}) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  int32_t passed_start = -1, passed_end = -1;
  for (int32_t i = start; i < limit && bytes[i] != 0; ++i) {
    // Bytes that start no token (those of other scripts, mostly) are passed
    // over here, without setting a walk up.
    if ((i = w.first_start(bytes, i, limit)) < 0) goto done;
    int32_t best_end, best_type;
    w.longest(bytes, i, limit, &best_end, &best_type);
    if (best_end < 0) continue;
    if (best_type == 1 && pass(bytes, i, best_end)) {
      passed_start = i;
      passed_end = best_end;
      i = best_end;
      continue;
    }
    return take(t, text, i, best_end, best_type);
  }
done:
  if (Pass::keeps_last && passed_start >= 0) take(t, text, passed_start, passed_end, 1);
  return nullptr;
}

aut_tokenizer_engine *engine_of(token *t) {
  if (t->kind_data == nullptr) t->kind_data = init_aut_tokenizer_engine();
  return static_cast<aut_tokenizer_engine *>(t->kind_data);
}

template <class T>
bool grow(T **cells, uint32_t *room, uint32_t need) {
  if (need <= *room) return true;
  uint32_t capacity = *room > 0 ? *room : 16;
  while (capacity < need) capacity *= 2;
  auto *bigger = static_cast<T *>(kx_realloc(*cells, sizeof(T) * uint64_t{capacity}));
  if (bigger == nullptr) return false;
  *cells = bigger;
  *room = capacity;
  return true;
}

struct configuration {
  int32_t end;
  uint32_t state;
  int32_t mark;  // last byte of the token when a lookahead context began, else -1
};

bool push(aut_tokenizer_engine *e, const configuration &c) {
  if (!grow(&e->table, &e->table_room, 3 * (e->table_size / 3 + 1))) return false;
  e->table[e->table_size++] = c.end;
  e->table[e->table_size++] = static_cast<int32_t>(c.state);
  e->table[e->table_size++] = c.mark;
  return true;
}

configuration pop(aut_tokenizer_engine *e) {
  e->table_size -= 3;
  return {e->table[e->table_size], static_cast<uint32_t>(e->table[e->table_size + 1]),
          e->table[e->table_size + 2]};
}

void add_subtoken(token *t, const char *text, int32_t from, int32_t to) {
  if (t->normalised == nullptr) t->normalised = init_d_string(100);
  memcpy_d_string(t->normalised, text + from, static_cast<uint64_t>(to - from));
  set_at_d_strings(t->subtokens, static_cast<uint32_t>(t->nb_subtokens), t->normalised->buffer);
  ++t->nb_subtokens;
}

template <class W>
[[gnu::noinline]] token *lookahead_search(const W &w, bool direct, token *t, int32_t start, const char *text,
                        int32_t limit, const aut_tokenizer *tk) {
  aut_tokenizer_engine *e = engine_of(t);
  if (e == nullptr) return nullptr;
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  const auto letter = static_cast<unsigned char>(tk->lookahead_letter);
  for (int32_t i = start; i < limit && bytes[i] != 0; ++i) {
    uint32_t first = 0;
    if (!w.step(&first, bytes[i])) continue;
    e->table_size = 0;
    e->nb_positions = 0;
    t->nb_subtokens = 0;
    bool have = false;
    int32_t best_last = 0, best_mark = -1, best_type = 0;
    push(e, {i, 0, -1});
    for (uint32_t explored = 0; e->table_size > 0 && explored < kMaxConfigurations; ++explored) {
      const configuration c = pop(e);
      const int32_t type = w.type(c.state);
      if (c.end > i && type != 0) {
        const int32_t last = c.end - 1;
        if (!have || best_last < c.end) {
          have = true;
          best_last = last;
          best_mark = c.mark;
          best_type = type;
        } else if (best_last == c.end && best_mark >= 0 && c.mark < 0) {
          best_mark = -1;
        }
      }
      uint32_t q = c.state;
      if (direct && w.step(&q, kSubStart)) {
        push(e, {c.end, q, c.mark});
        if (grow(&e->positions, &e->positions_room, e->nb_positions + 1))
          e->positions[e->nb_positions++] = c.end;
      }
      if (c.end > i) {
        q = c.state;
        if (c.mark < 0 && w.step(&q, letter)) push(e, {c.end, q, c.end - 1});
        q = c.state;
        if (direct && w.step(&q, kSubEnd)) {
          push(e, {c.end, q, c.mark});
          if (e->nb_positions > 0) {
            const int32_t d = e->positions[--e->nb_positions];
            if (d < c.end) add_subtoken(t, text, d, c.end);
          }
        }
      }
      q = c.state;
      if (c.end < limit && bytes[c.end] != 0 && w.step(&q, bytes[c.end]))
        push(e, {c.end + 1, q, c.mark});
    }
    if (have) return take(t, text, i, best_mark >= 0 ? best_mark : best_last, best_type);
  }
  return nullptr;
}

// A walk (may_pass) lets the search pass over skipped tokens where nothing
// can change their type; the search calls of the interface return them.
token *raw_search(token *t, int32_t start, const char *text, int32_t limit, aut_tokenizer *tk,
                  bool may_pass = false) {
  reset(t);
  FSOBJECT *tokens = tk->tokens;
  if (tokens == nullptr) return nullptr;
  if (tk->lookahead == 0) {
    // The unfolded tables where they stand for the automata.
    const bool contractions = has_contraction_table(tk);
    const walk_tables *u = walk_tables_of(tk, contractions);
    // Only the known types and the contractions look at a skipped token.
    if (!may_pass || tk->known_types != nullptr) {
      if (u != nullptr) return plain_search(u->token_walk, t, start, text, limit);
      return with_walk(tokens, [&](const auto &w) { return plain_search(w, t, start, text, limit); });
    }
    if (!contractions) {
      if (u != nullptr) return plain_search(u->token_walk, t, start, text, limit, pass_all{});
      return with_walk(tokens, [&](const auto &w) {
        return plain_search(w, t, start, text, limit, pass_all{});
      });
    }
    if (u != nullptr)
      return plain_search(u->token_walk, t, start, text, limit,
                          pass_unless_contraction<unfolded_walk>{u->contraction_walk, tk->nb_contractions});
    // The contractions read in place only through their tables (any other
    // layout makes a cursor at each look).
    if (is_dir(tk->contractions))
      return with_walk(tokens, [&](const auto &w) {
        return with_walk(tk->contractions, [&](const auto &c) {
          using C = std::decay_t<decltype(c)>;
          return plain_search(w, t, start, text, limit,
                              pass_unless_contraction<C>{c, tk->nb_contractions});
        });
      });
    return with_walk(tokens, [&](const auto &w) { return plain_search(w, t, start, text, limit); });
  }
  return with_walk(tokens, [&](const auto &w) {
    return lookahead_search(w, is_dir(tokens), t, start, text, limit, tk);
  });
}

// The compound's forms into the token: each followed by a NUL, the list
// ended by one more, their number as the datum.
void set_forms(token *t, const aut_tokenizer *tk, uint32_t compound) {
  if (t->mapped == nullptr) t->mapped = init_d_string(100);
  clear_d_string(t->mapped);
  int32_t count = 0;
  for (uint32_t k = static_cast<uint32_t>(tk->form_starts[compound]);
       k < tk->form_list_length && tk->form_lists[k] != kNone; ++k) {
    const char *form = tk->forms != nullptr
                           ? get_at_static_d_strings(static_cast<uint32_t>(tk->form_lists[k]), tk->forms)
                           : nullptr;
    if (form == nullptr) continue;
    memcat_d_string(t->mapped, form, std::strlen(form) + 1);
    ++count;
  }
  d_string_add_char(t->mapped, 0);
  t->mapped_datum = count;
}

void restore(token *t, const token *copy) {
  cp_token(t, copy);
  t->contraction_index = copy->contraction_index;
}

template <class W>
token *compound_search(const W &keys, token *t, int32_t start, const char *text, int32_t limit,
                       aut_tokenizer *tk, bool may_pass) {
  if (raw_search(t, start, text, limit, tk, may_pass) == nullptr) return nullptr;
  // A skipped token starts no compound.
  if (t->type == 1) return t;
  aut_tokenizer_engine *e = engine_of(t);
  if (e == nullptr) return t;
  if (e->first == nullptr && (e->first = init_token()) == nullptr) return t;
  restore(e->first, t);
  const int32_t g = t->start;
  uint32_t q = 0;
  bool walking = true;
  for (const char *p = t->word->buffer; walking && *p != 0; ++p)
    walking = keys.step(&q, static_cast<unsigned char>(*p));
  int32_t found = -1, h = 0;
  int32_t previous_end = t->end;
  while (walking && raw_search(t, previous_end + 1, text, limit, tk, may_pass) != nullptr) {
    previous_end = t->end;
    if (t->type == 1) continue;  // skipped between the words, as in the keys
    walking = keys.step(&q, '/');
    for (const char *p = t->word->buffer; walking && *p != 0; ++p)
      walking = keys.step(&q, static_cast<unsigned char>(*p));
    if (!walking) break;
    const int32_t type = keys.type(q);
    if (type > 0 && static_cast<uint32_t>(type - 1) < tk->nb_compounds) {
      found = type - 1;
      h = t->end;
    }
  }
  restore(t, e->first);
  if (found < 0) return t;
  take(t, text, g, h, tk->compound_types[found]);
  set_forms(t, tk, static_cast<uint32_t>(found));
  return t;
}

token *any_search(token *t, int32_t start, const char *text, int32_t limit, aut_tokenizer *tk,
                  bool may_pass = false) {
  if (tk->compounds == nullptr || tk->nb_compounds == 0 || tk->nb_compounds == static_cast<uint32_t>(kNone))
    return raw_search(t, start, text, limit, tk, may_pass);
  return with_walk(tk->compounds, [&](const auto &w) {
    return compound_search(w, t, start, text, limit, tk, may_pass);
  });
}

// The part's text from the part alphabet.
void set_part_text(token *t, const aut_tokenizer *tk, uint32_t part) {
  if (t->normalised == nullptr) t->normalised = init_d_string(100);
  clear_d_string(t->normalised);
  ALPH_O *alph = tk->part_alph;
  if (alph != nullptr && alph->getDString != nullptr)
    alph->getDString(alph, t->normalised, static_cast<uint32_t>(tk->part_labels[part]));
  set_text_token(t, t->normalised->buffer, t->normalised->length);
}

bool has_contractions(const aut_tokenizer *tk) {
  return tk->contractions != nullptr && tk->nb_contractions != static_cast<uint32_t>(kNone) &&
         tk->nb_contractions > 0;
}

bool in_contraction(const token *t) { return t->contraction_index != kNone; }

// The token's word position after the walk stood at `word`.
void place(token *t, int32_t word) { t->word_start = t->word_end = word; }

// The contraction step (contractions present). Most words start none: with
// direct-access tables that is told here, by a walk over the word.
void contraction_step(token *t, aut_tokenizer *tk) {
  if (!in_contraction(t) && is_dir(tk->contractions)) {
    const auto *d = static_cast<const AT_DIR_13 *>(tk->contractions->fso_object);
    const auto *word = reinterpret_cast<const unsigned char *>(t->word->buffer);
    int32_t type = -1;
    if (d->check != nullptr && d->wide != nullptr)
      type = dir_walk<int32_t>{d->check, d->wide, d->length, d->empty_mark, d->final_mark}.type_of_text(word);
    else if (d->check != nullptr && d->narrow != nullptr)
      type = dir_walk<uint16_t>{d->check, d->narrow, d->length, d->empty_mark, d->final_mark}.type_of_text(word);
    if (type >= 0 && (type == 0 || static_cast<uint32_t>(type - 1) >= tk->nb_contractions)) {
      t->contraction_index = kNone;
      return;
    }
  }
  find_token_from_pos_with_contraction_aut_tokenizer(t, tk);
}

// Contraction step, known types and skipping from the current token; the
// returned token at word position `word`.
token *next_returned(token *t, aut_tokenizer *tk, const char *text, int32_t limit, int32_t word) {
  const bool contractions = has_contractions(tk);
  for (;;) {
    if (contractions) contraction_step(t, tk);
    if (!in_contraction(t)) {
      if (t->mapped != nullptr) {
        clear_d_string(t->mapped);
        t->mapped_datum = 0;
      }
      const int32_t from = t->end + 1;
      t->contraction_index = kNone;
      if (any_search(t, from, text, limit, tk, true) == nullptr) return nullptr;
      if (contractions) contraction_step(t, tk);
    }
    if (tk->known_types != nullptr) update_token_type_from_pos_with_aut_tokenizer(t, tk);
    if (t->type != 1) break;
  }
  place(t, word);
  if (tk->normaliser != nullptr) get_normalized_token_aut_tokenizer(t, tk);
  if (tk->case_map != nullptr) set_case_type_token_aut_tokenizer(tk, t);
  return t;
}

// No contraction table.
struct no_contractions {};

// The next token of a tokenizer that needs only the plain search and the
// contraction step (neither lookahead, compounds nor known types), with
// direct-access tables: the steps of next_returned in one place, the tables
// read once. A token in or starting a contraction goes the general way.
template <class W, class C>
token *quick_next(const W &w, const C &contractions, token *t, aut_tokenizer *tk, const char *text,
                  int32_t limit, int32_t word) {
  constexpr bool with_contractions = !std::is_same_v<C, no_contractions>;
  if (in_contraction(t)) return next_returned(t, tk, text, limit, word);
  auto is_contraction = [&](const token *x) {
    if constexpr (with_contractions) {
      const int32_t type =
          contractions.type_of_text(reinterpret_cast<const unsigned char *>(x->word->buffer));
      return type != 0 && !(type > 0 && static_cast<uint32_t>(type - 1) >= tk->nb_contractions);
    } else {
      (void)x;
      return false;
    }
  };
  // The step before the search looks at the token given.
  if (is_contraction(t)) return next_returned(t, tk, text, limit, word);
  if (t->mapped != nullptr) {
    clear_d_string(t->mapped);
    t->mapped_datum = 0;
  }
  const int32_t from = t->end + 1;
  reset(t);
  token *found;
  if constexpr (with_contractions)
    found = plain_search(w, t, from, text, limit, pass_unless_contraction<C>{contractions, tk->nb_contractions});
  else
    found = plain_search(w, t, from, text, limit, pass_all{});
  if (found == nullptr) return nullptr;
  if (is_contraction(t)) {
    find_token_from_pos_with_contraction_aut_tokenizer(t, tk);
    if (t->type == 1) return next_returned(t, tk, text, limit, word);
  }
  place(t, word);
  if (tk->normaliser != nullptr) get_normalized_token_aut_tokenizer(t, tk);
  if (tk->case_map != nullptr) set_case_type_token_aut_tokenizer(tk, t);
  return t;
}

// f(walk) over an automaton's direct-access tables; false (f not called)
// for any other layout or a table without values.
template <class F>
bool with_dir(const FSOBJECT *fso, F f) {
  if (fso == nullptr || !is_dir(fso)) return false;
  const auto *d = static_cast<const AT_DIR_13 *>(fso->fso_object);
  if (d == nullptr || d->check == nullptr) return false;
  if (d->wide != nullptr) {
    f(dir_walk<int32_t>{d->check, d->wide, d->length, d->empty_mark, d->final_mark});
    return true;
  }
  if (d->narrow != nullptr) {
    f(dir_walk<uint16_t>{d->check, d->narrow, d->length, d->empty_mark, d->final_mark});
    return true;
  }
  return false;
}

// The next token through quick_next when the tokenizer allows it; false
// when it goes the general way.
bool quick_next_token(token *t, aut_tokenizer *tk, const char *text, int32_t limit, int32_t word,
                      token **out) {
  if (tk->lookahead != 0 || tk->known_types != nullptr || tk->tokens == nullptr) return false;
  if (tk->compounds != nullptr && tk->nb_compounds != 0 && tk->nb_compounds != static_cast<uint32_t>(kNone))
    return false;
  const bool contractions = has_contractions(tk);
  if (const walk_tables *u = walk_tables_of(tk, contractions)) {
    if (!contractions)
      *out = quick_next(u->token_walk, no_contractions{}, t, tk, text, limit, word);
    else
      *out = quick_next(u->token_walk, u->contraction_walk, t, tk, text, limit, word);
    return true;
  }
  bool done = false;
  with_dir(tk->tokens, [&](const auto &w) {
    if (!has_contractions(tk)) {
      *out = quick_next(w, no_contractions{}, t, tk, text, limit, word);
      done = true;
      return;
    }
    with_dir(tk->contractions, [&](const auto &c) {
      *out = quick_next(w, c, t, tk, text, limit, word);
      done = true;
    });
  });
  return done;
}

}  // namespace

token *find_token_from_pos_aut_tokenizer(token *t, int32_t start, const char *text, int32_t limit,
                                         aut_tokenizer *tk) {
  if (t == nullptr || tk == nullptr || text == nullptr || tk->tokens == nullptr) return nullptr;
  reset(t);
  return with_walk(tk->tokens, [&](const auto &w) { return plain_search(w, t, start, text, limit); });
}

token *find_token_from_pos_with_lookahead_aut_tokenizer(token *t, int32_t start, const char *text,
                                                        int32_t limit, aut_tokenizer *tk) {
  if (t == nullptr || tk == nullptr || text == nullptr) return nullptr;
  reset(t);
  return raw_search(t, start, text, limit, tk);
}

token *find_token_from_pos_with_lookahead_and_compound_aut_tokenizer(token *t, int32_t start,
                                                                     const char *text,
                                                                     int32_t limit,
                                                                     aut_tokenizer *tk) {
  if (t == nullptr || tk == nullptr || text == nullptr) return nullptr;
  reset(t);
  return any_search(t, start, text, limit, tk);
}

token *find_token_from_pos_with_contraction_aut_tokenizer(token *t, aut_tokenizer *tk) {
  if (t == nullptr || tk == nullptr || !has_contractions(tk)) return t;
  if (in_contraction(t)) {
    const auto c = static_cast<uint32_t>(t->contraction_index);
    const int32_t piece = ++t->contraction_piece;
    if (piece >= tk->part_counts[c]) {
      t->contraction_index = kNone;
      return t;
    }
    const auto part = static_cast<uint32_t>(tk->first_parts[c] + piece);
    const bool last = piece + 1 == tk->part_counts[c];
    set_part_text(t, tk, part);
    // Parts stay inside the contracted token.
    int32_t start = t->start + tk->part_offsets[part];
    if (start > t->contraction_end) start = t->contraction_end;
    int32_t end = last ? t->contraction_end : start + tk->part_offsets[part + 1] - 1;
    if (end < start) end = start;
    if (end > t->contraction_end) end = t->contraction_end;
    t->start = start;
    t->end = end;
    t->word_start++;
    t->word_end++;
    return t;
  }
  const walk_tables *u = walk_tables_of(tk, true);
  const int32_t type =
      u != nullptr ? u->contraction_walk.type_of_text(reinterpret_cast<const unsigned char *>(t->word->buffer))
                   : with_walk(tk->contractions, [&](const auto &w) { return type_of_text(w, t->word->buffer); });
  if (type <= 0 || static_cast<uint32_t>(type - 1) >= tk->nb_contractions) {
    t->contraction_index = kNone;
    return t;
  }
  const auto c = static_cast<uint32_t>(type - 1);
  const auto part = static_cast<uint32_t>(tk->first_parts[c]);
  t->contraction_index = static_cast<int32_t>(c);
  t->contraction_piece = 0;
  t->contraction_end = t->end;
  set_part_text(t, tk, part);
  t->start += tk->part_offsets[part];
  int32_t end = t->start + static_cast<int32_t>(t->word->length) - 1;
  if (end > t->contraction_end) end = t->contraction_end;
  if (end < t->start) end = t->start;
  t->end = end;
  return t;
}

token *update_token_type_from_pos_with_aut_tokenizer(token *t, aut_tokenizer *tk) {
  if (t == nullptr || tk == nullptr || tk->known_types == nullptr) return t;
  return with_walk(tk->known_types, [&](const auto &w) -> token * {
    const auto *bytes = reinterpret_cast<const unsigned char *>(t->word->buffer);
    const auto n = static_cast<int32_t>(t->word->length);
    uint32_t q = 0;
    int32_t attempt = -1;
    for (int32_t i = 0; i < n; ++i) {
      uint32_t next = q;
      if (!w.step(&next, bytes[i])) {
        // The failing byte is not tried again from the start.
        q = 0;
        attempt = -1;
        continue;
      }
      if (attempt < 0) attempt = i;
      q = next;
      const int32_t type = w.type(q);
      if (type == 0) continue;
      if (attempt == 0) {
        t->end = t->start + i;
        t->word->buffer[i + 1] = 0;
        t->word->length = static_cast<uint64_t>(i + 1);
        t->type = type;
      } else {
        t->end = t->start + attempt - 1;
        t->word->buffer[attempt] = 0;
        t->word->length = static_cast<uint64_t>(attempt);
      }
      return t;
    }
    return t;
  });
}

token *update_token_type_from_pos_with_aut_tokenizer_old(token *t, aut_tokenizer *tk) {
  if (t == nullptr || tk == nullptr || tk->known_types == nullptr) return t;
  with_walk(tk->known_types, [&](const auto &w) {
    uint32_t q = 0;
    for (const char *p = t->word->buffer; *p != 0; ++p)
      if (!w.step(&q, static_cast<unsigned char>(*p))) return 0;
    t->type = w.type(q);
    return 0;
  });
  return t;
}

token *first_token_length_aut_tokenizer(token *t, aut_tokenizer *tk, const char *text, int32_t limit) {
  if (t == nullptr || tk == nullptr || text == nullptr) return nullptr;
  t->contraction_index = kNone;
  if (t->mapped != nullptr) {
    clear_d_string(t->mapped);
    t->mapped_datum = 0;
  }
  reset(t);
  if (any_search(t, 0, text, limit, tk, true) == nullptr) return nullptr;
  if (has_contractions(tk)) find_token_from_pos_with_contraction_aut_tokenizer(t, tk);
  if (tk->known_types != nullptr) update_token_type_from_pos_with_aut_tokenizer(t, tk);
  // A skipped first token: the next one takes its place, at position 0.
  if (t->type == 1) return next_returned(t, tk, text, limit, 0);
  place(t, 0);
  if (tk->normaliser != nullptr) get_normalized_token_aut_tokenizer(t, tk);
  if (tk->case_map != nullptr) set_case_type_token_aut_tokenizer(tk, t);
  return t;
}

token *first_token_aut_tokenizer(token *t, aut_tokenizer *tk, const char *text) {
  return first_token_length_aut_tokenizer(t, tk, text, kNone);
}

token *next_token_length_aut_tokenizer(token *t, aut_tokenizer *tk, const char *text, int32_t limit) {
  if (t == nullptr || tk == nullptr || text == nullptr) return nullptr;
  // The parts of a contraction follow one another; a skipped token takes no
  // position and the returned one is normalised, classified and counted
  // once.
  const int32_t word = t->word_start + 1;
  token *next = nullptr;
  if (!quick_next_token(t, tk, text, limit, word, &next)) next = next_returned(t, tk, text, limit, word);
  if (next == nullptr) return nullptr;
  ++t->ordinal;
  return t;
}

void drop_walk_tables_aut_tokenizer(aut_tokenizer *tk) {
  if (tk == nullptr) return;
  free_walk_tables(static_cast<walk_tables *>(tk->walk_tables));
  tk->walk_tables = nullptr;
}

token *next_token_aut_tokenizer(token *t, aut_tokenizer *tk, const char *text) {
  return next_token_length_aut_tokenizer(t, tk, text, kNone);
}
