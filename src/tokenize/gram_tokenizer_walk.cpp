// The walk of the grammar-file tokenizer. One scan finds where the token
// at a position lies and what it is; the token walk then gives it its text,
// while the step walk (sentences) keeps only its place and first byte.
#include <algorithm>
#include <cstring>

#include "encodings/unicode/case_semantic.h"
#include "foundation/d_string.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_dir_13.h"
#include "foundation/hooks.h"
#include "tokenize/aut_tokenizer_unfolded.h"
#include "tokenize/gram_tokenizer.h"
#include "tokenize/token.h"

namespace {

using uchar = unsigned char;

// What a scan finds besides the span: the fields a token takes from it.
struct Span {
  int32_t start = 0;
  int32_t past = 0;
  int32_t type = GRAM_TYPE_WORD;
  int32_t case_class = CASE_STR_UNKNOWN;
  int32_t sentence_end = 0;
  int32_t hyphen = 0;
};

enum class Found { none, word, other };

// The byte classes read through the record's three tables at each look.
struct RecordClasses {
  const gram_tokenizer *g;
  bool alpha(uchar c) const { return g->alpha[c] != 0; }
  bool sep(uchar c) const { return g->separator[c] != 0 || c == '|'; }
  bool digit(uchar c) const { return g->digit[c] != 0; }
  bool any(uchar c) const { return alpha(c) || sep(c) || digit(c); }
  bool blank(uchar c) const { return c != 0 && c != '-' && !any(c); }
  bool word_end(uchar c) const { return blank(c) && c != '.' && c != '/' && c != '\''; }
  bool word_start(uchar c) const { return c != 0 && c != '-' && c != '\'' && alpha(c) && !sep(c) && !digit(c); }
};

// The same classes as bits of one table made for a walk over a text.
constexpr uchar CLASS_ALPHA = 1;
constexpr uchar CLASS_SEP = 2;
constexpr uchar CLASS_DIGIT = 4;
struct TableClasses {
  const uchar *bits;
  const uchar *blanks;
  const uchar *starts;
  bool alpha(uchar c) const { return (bits[c] & CLASS_ALPHA) != 0; }
  bool sep(uchar c) const { return (bits[c] & CLASS_SEP) != 0; }
  bool digit(uchar c) const { return (bits[c] & CLASS_DIGIT) != 0; }
  bool any(uchar c) const { return bits[c] != 0; }
  bool blank(uchar c) const { return blanks[c] != 0; }
  bool word_end(uchar c) const { return blanks[c] == 1; }
  bool word_start(uchar c) const { return starts[c] != 0; }
};

template <class Classes>
struct Walk {
  const gram_tokenizer *g;
  Classes classes;
  const uchar *s;
  int32_t limit;
  void *cursor;        // the abbreviation automaton's cursor, or null for one per look
  bool abbreviations;  // false when the automaton cannot start any abbreviation
  const AT_DIR_13 *tables;  // the automaton's direct-access tables, or null
  const unfolded_walk *unfolded;  // the automaton unfolded, or null
  bool alpha(int32_t i) const { return classes.alpha(s[i]); }
  bool sep(int32_t i) const { return classes.sep(s[i]); }
  bool digit(int32_t i) const { return classes.digit(s[i]); }
  bool any(int32_t i) const { return classes.any(s[i]); }
  bool apostrophe_digit(int32_t i) const { return s[i] == '\'' && s[i + 1] && digit(i + 1); }
};

Found finish(Span *t, int32_t start, int32_t past, Found kind) {
  t->start = start;
  t->past = past;
  return kind;
}

// Follows the abbreviation automaton from its start as far as transitions
// go (below the limit); the end when the state reached is final, else -1.
// The same walk over the direct-access tables, read in place: a transition
// is a cell whose check byte is its letter (no mark) and whose value is a
// base; a final state's cell at the final mark holds its type.
template <class V>
inline int32_t abbreviation_end_in(const uint8_t *check, const V *values, uint64_t length, unsigned e,
                                   unsigned f, const uchar *s, int32_t p, int32_t limit) {
  uint64_t state = 0;
  int32_t q = p;
  for (; s[q] && q < limit; ++q) {
    const unsigned c = s[q];
    const uint64_t cell = state + c;
    if (c == e || c == f || cell >= length || check[cell] != c) break;
    const auto next = static_cast<uint32_t>(values[cell]);
    if (next == FSO_ABSENT) break;
    state = next;
  }
  if (q == p) return -1;
  const uint64_t final_cell = state + f;
  if (final_cell >= length || check[final_cell] != f) return -1;
  const auto type = static_cast<uint32_t>(values[final_cell]);
  return type == FSO_ABSENT || type == 0 ? -1 : q;
}

inline int32_t abbreviation_end_in_tables(const AT_DIR_13 *d, const uchar *s, int32_t p, int32_t limit) {
  if (d->wide != nullptr)
    return abbreviation_end_in(d->check, d->wide, d->length, d->empty_mark, d->final_mark, s, p, limit);
  return abbreviation_end_in(d->check, d->narrow, d->length, d->empty_mark, d->final_mark, s, p, limit);
}

// The same walk over the unfolded automaton (a NUL has no transition).
inline int32_t abbreviation_end_unfolded(const unfolded_walk &u, const uchar *s, int32_t p, int32_t limit) {
  const uint32_t *const cells = u.cells;
  const uint8_t *const classes = u.classes;
  uint32_t state = 0, code = u.start_code;
  int32_t q = p;
  for (; q < limit; ++q) {
    const uint32_t cell = cells[state + classes[s[q]]];
    if (cell == 0) break;
    state = cell >> 9;
    code = cell & 0xFF;
  }
  if (q == p) return -1;
  return u.types[code] != 0 ? q : -1;
}

template <class W>
int32_t abbreviation_end(const W &w, int32_t p) {
  if (w.unfolded != nullptr) return abbreviation_end_unfolded(*w.unfolded, w.s, p, w.limit);
  // Tables are given only where the automaton can be walked at all.
  if (w.tables != nullptr) return abbreviation_end_in_tables(w.tables, w.s, p, w.limit);
  FSOBJECT *a = w.g->abbreviations;
  if (!w.abbreviations || !a || a->nb_states == 0) return -1;
  void *cursor = w.cursor;
  bool own_cursor = cursor == nullptr;
  if (own_cursor) cursor = a->getTransX(a);
  uint32_t state = 0;
  int32_t q = p;
  while (w.s[q] && q < w.limit && a->firstTransLetX(a, cursor, state, w.s[q], 0)) {
    state = a->arrStateX(a, cursor);
    ++q;
  }
  if (own_cursor) a->freeTransX(a, cursor);
  return q > p && a->stateType(a, state) != 0 ? q : -1;
}

// A byte at a time: the string's end stops the comparison at its NUL.
template <size_t N>
bool starts_with(const uchar *s, const char (&prefix)[N]) {
  for (size_t k = 0; k + 1 < N; ++k)
    if (s[k] != static_cast<uchar>(prefix[k])) return false;
  return true;
}

template <class W>
bool web_byte(const W &w, int32_t q) {
  uchar c = w.s[q];
  if (w.alpha(q) || w.digit(q)) return true;
  if (std::strchr("#%&+-/:=?_", c) && c) return true;
  return (c == '.' || c == ';') && w.s[q + 1] && w.alpha(q + 1);
}

template <class W>
Found word(const W &w, Span *t, int32_t p) {
  const uchar *s = w.s;
  const gram_tokenizer *g = w.g;
  int32_t q = p;
  // Dotted words: the alphabetic run, then '.' and a letter.
  const int32_t limit = w.limit;
  const bool glue = g->glue_dashes != 0;
  if (!w.classes.alpha(0)) {
    // The NUL is no letter: the run's own test stops at the text's end.
    for (;;) {
      // Four letters a limit test; a byte is read only after a letter (no
      // NUL) before it.
      for (; q + 4 <= limit; q += 4) {
        if (!w.classes.alpha(s[q])) goto run_ended;
        if (!w.classes.alpha(s[q + 1])) {
          q += 1;
          goto run_ended;
        }
        if (!w.classes.alpha(s[q + 2])) {
          q += 2;
          goto run_ended;
        }
        if (!w.classes.alpha(s[q + 3])) {
          q += 3;
          goto run_ended;
        }
      }
      while (q < limit && w.classes.alpha(s[q])) ++q;
    run_ended:
      if (glue && q < limit && s[q] == '-' && s[q + 1] && w.alpha(q + 1)) {
        ++q;
        continue;
      }
      break;
    }
  } else {
    for (uchar c; (c = s[q]) != 0 && q < limit; ++q)
      if (!w.classes.alpha(c) && !(glue && c == '-' && s[q + 1] && w.alpha(q + 1))) break;
  }
  const int32_t run_end = q;
  // Whether the run holds a dash, asked where it matters: only a letter or
  // a joining dash can be one.
  auto run_dash = [&] {
    return (g->glue_dashes || w.classes.alpha('-')) &&
           std::memchr(s + p, '-', static_cast<size_t>(run_end - p)) != nullptr;
  };
  int32_t past = -1;
  // Most words: letters up to a blank that no rule below looks at (no '.',
  // '/' or '\''), not a web address: the run, unless an abbreviation starts
  // there, as the rules below find.
  if (q > p && w.classes.word_end(s[q]) &&
      !((s[p] == 'w' || s[p] == 'h') && (starts_with(s + p, "www") || starts_with(s + p, "http")))) {
    if ((past = abbreviation_end(w, p)) < 0) {
      if (run_dash()) t->hyphen = 1;
      past = run_end;
    }
    return finish(t, p, past, Found::word);
  }
  if (q > p && s[q] == '.' && s[q + 1] && w.alpha(q + 1)) {
    while (s[q] == '.' || (s[q] && w.alpha(q))) ++q;
    past = q;
  } else if ((past = abbreviation_end(w, p)) < 0) {
    q = p;
    if (s[p] && w.alpha(p)) {
      if ((s[p] == 'w' || s[p] == 'h') && (starts_with(s + p, "www") || starts_with(s + p, "http")))
        t->type = GRAM_TYPE_WEB;
      if (s[p] == 'w' && s[p + 1] == '/') {
        past = p + 2;
      } else {
        // The alphabetic run already read continues every kind of word.
        q = std::max(p + 1, run_end);
        if (t->type == GRAM_TYPE_WORD && run_dash()) t->hyphen = 1;
      }
    }
    if (past < 0) {
      const bool web = t->type == GRAM_TYPE_WEB;
      for (uchar c; (c = s[q]) != 0 && q < limit; ++q) {
        if (web) {
          if (!web_byte(w, q)) break;
        } else if (w.classes.alpha(c) || w.classes.digit(c) || c == '/') {
          if (c == '-') t->hyphen = 1;
        } else if (glue && c == '-' && s[q + 1] && (w.alpha(q + 1) || w.digit(q + 1))) {
          t->hyphen = 1;
        } else {
          break;
        }
      }
      if (s[q] == '\'' && t->type == GRAM_TYPE_WORD && (g->language == 2 || g->language == 4)) {
        static const char *const endings[] = {"'nt", "'t", "'T", "'d", "'re", "'ve", "'VE", "'ll"};
        for (const char *e : endings) {
          if (std::strncmp(reinterpret_cast<const char *>(s + q), e, std::strlen(e)) == 0) {
            ++q;
            while (s[q] && q < w.limit && w.alpha(q)) ++q;
            break;
          }
        }
      }
      past = q;
    }
  }
  if (past <= p) return Found::none;
  return finish(t, p, past, Found::word);
}

template <class W>
Found number(const W &w, Span *t, int32_t p) {
  const uchar *s = w.s;
  int32_t q = p;
  while (s[q] && q < w.limit) {
    if (w.digit(q) || s[q] == '\'') {
      ++q;
    } else if ((s[q] == ',' || s[q] == '.' || s[q] == '/') && s[q + 1] && w.digit(q + 1)) {
      ++q;
    } else {
      break;
    }
  }
  if (q <= p) return Found::none;
  t->case_class = CASE_STR_DIGIT;
  return finish(t, p, q, Found::other);
}

template <class W>
Found punctuation(const W &w, Span *t, int32_t p) {
  const uchar *s = w.s;
  t->case_class = CASE_STR_SEPARATOR;
  int32_t q = p + 1;
  if (s[p] == '!' || s[p] == '?') {
    t->sentence_end = 1;
  } else if (s[p] == '.') {
    while (s[q] == '.') ++q;
    t->sentence_end = 1;
  } else if (s[p] == '\'' && (s[p + 1] == 's' || s[p + 1] == 'S') && !w.alpha(p + 2)) {
    q = p + 2;
  }
  return finish(t, p, q, Found::other);
}

// The token at or after the position: skips bytes of no class, a run of
// '-' is a token of its own.
template <class W>
Found scan(const W &w, int32_t position, Span *t) {
  const uchar *s = w.s;
  const int32_t limit = w.limit;
  int32_t p = position;
  while (p < limit && w.classes.blank(s[p])) ++p;
  // A letter that starts no number and no dash run: a word, as below.
  if (p < limit && w.classes.word_start(s[p])) return word(w, t, p);
  while (s[p]) {
    if (s[p] == '-') {
      int32_t q = p;
      while (s[q] == '-') ++q;
      t->case_class = CASE_STR_SEPARATOR;
      return finish(t, p, q, Found::other);
    }
    if (w.any(p) || p >= limit) break;
    ++p;
  }
  if (!s[p]) return Found::none;
  if (p < limit) {
    if (w.digit(p) || w.apostrophe_digit(p)) return number(w, t, p);
    if (w.alpha(p) && !w.sep(p)) return word(w, t, p);
    return punctuation(w, t, p);
  }
  if (p == limit) return Found::none;
  if (w.digit(p) || w.apostrophe_digit(p)) return number(w, t, p);
  return word(w, t, p);
}

void *cursor_of(const token *t) {
  return t->kind_data ? *static_cast<void **>(t->kind_data) : nullptr;
}

// A step from the position: the word counter moves on (from 0 at the
// text's start) whether or not a token is found.
template <class W>
bool step_at(gram_step *x, const W &w, int32_t position) {
  x->word_start = position == 0 ? 0 : x->word_start + 1;
  Span span;
  Found found = scan(w, position, &span);
  x->sentence_end = span.sentence_end;
  if (found == Found::none) {
    x->start = x->end = 0;
    return false;
  }
  x->start = span.start;
  x->end = span.past - 1;
  x->first = w.s[span.start];
  return true;
}

// The abbreviation automaton's tables when it has the direct-access layout
// and can be walked (states, a check table and values).
const AT_DIR_13 *tables_of(const FSOBJECT *a) {
  if (a == nullptr || a->type != FSO_TYPE_AT_DIR_13 || a->nb_states == 0) return nullptr;
  const auto *d = static_cast<const AT_DIR_13 *>(a->fso_object);
  if (d == nullptr || d->length == 0 || d->check == nullptr || (d->wide == nullptr && d->narrow == nullptr))
    return nullptr;
  return d;
}

// The record's abbreviation automaton unfolded, with the walk over it.
struct gram_walk_tables {
  bool usable;  // false: the automaton could not be unfolded
  unfolded abbreviations;
  unfolded_walk walk;
};

void free_gram_walk_tables(gram_walk_tables *w) {
  if (w == nullptr) return;
  kx_free(w->abbreviations.cells);
  kx_free(w);
}

// The walk over the record's unfolded abbreviations, or null (the walk
// reads the automaton's tables). Made at the first look; a walk in another
// thread that makes it at the same time keeps the first made.
const unfolded_walk *abbreviation_walk_of(const gram_tokenizer *g) {
  void **slot = &const_cast<gram_tokenizer *>(g)->walk_tables;
  auto *w = static_cast<gram_walk_tables *>(__atomic_load_n(slot, __ATOMIC_ACQUIRE));
  if (w == nullptr) {
    if (!can_unfold_automaton(g->abbreviations)) return nullptr;
    auto *made = static_cast<gram_walk_tables *>(kx_alloc0(sizeof(gram_walk_tables)));
    if (made == nullptr) return nullptr;
    made->usable = unfold_automaton(g->abbreviations, &made->abbreviations, true, false);
    made->walk = unfolded_walk(made->abbreviations);
    void *expected = nullptr;
    if (__atomic_compare_exchange_n(slot, &expected, made, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
      w = made;
    } else {
      free_gram_walk_tables(made);
      w = static_cast<gram_walk_tables *>(expected);
    }
  }
  if (!w->usable || !unfolded_from(w->abbreviations, g->abbreviations)) return nullptr;
  return &w->walk;
}

}  // namespace

void drop_walk_tables_gram_tokenizer(gram_tokenizer *g) {
  if (g == nullptr) return;
  free_gram_walk_tables(static_cast<gram_walk_tables *>(g->walk_tables));
  g->walk_tables = nullptr;
}

token *find_token_from_pos_gram_tokenizer(token *t, int32_t position, const char *text,
                                          int32_t limit, gram_tokenizer *g, void *) {
  Walk<RecordClasses> w{g, {g}, reinterpret_cast<const uchar *>(text), limit, cursor_of(t), true,
                        tables_of(g->abbreviations), nullptr};
  t->word_start = t->word_end = position == 0 ? 0 : t->word_start + 1;
  t->length_is_variable = 0;
  t->nb_subtokens = 0;
  Span span;
  Found found = scan(w, position, &span);
  t->case_class = span.case_class;
  t->type = span.type;
  t->sentence_end = span.sentence_end;
  t->hyphen = span.hyphen;
  if (found == Found::none) {
    t->start = t->end = 0;
    return nullptr;
  }
  t->start = span.start;
  t->end = span.past - 1;
  set_text_token(t, text + span.start, static_cast<uint64_t>(span.past - span.start));
  if (found == Found::word && g->cs) t->case_class = get_case_str_case_semantic(t->word->buffer, g->cs);
  return t;
}

token *first_token_length_gram_tokenizer(token *t, gram_tokenizer *g, const char *text,
                                         int32_t limit) {
  token *r = find_token_from_pos_gram_tokenizer(t, 0, text, limit, g, nullptr);
  t->ordinal = 0;
  return r;
}

token *next_token_length_gram_tokenizer(token *t, gram_tokenizer *g, const char *text,
                                        int32_t limit) {
  if (!text[0]) return nullptr;
  token *r = find_token_from_pos_gram_tokenizer(t, t->end + 1, text, limit, g, nullptr);
  t->ordinal++;
  return r;
}

token *first_token_gram_tokenizer(token *t, gram_tokenizer *g, const char *text) {
  return first_token_length_gram_tokenizer(t, g, text, 100000000);
}

token *next_token_gram_tokenizer(token *t, gram_tokenizer *g, const char *text) {
  return next_token_length_gram_tokenizer(t, g, text, 100000000);
}

// ---------------------------------------------------------------------------
// Steps

bool can_abbreviate_gram_tokenizer(const gram_tokenizer *g, void *cursor) {
  // An automaton without a transition from its start never gives an
  // abbreviation; asked once per walk rather than at every word.
  FSOBJECT *a = g->abbreviations;
  if (!a || a->nb_states == 0) return false;
  void *c = cursor ? cursor : a->getTransX(a);
  bool can = a->firstTransX(a, c, 0) != nullptr;
  if (!cursor) a->freeTransX(a, c);
  return can;
}

gram_walk start_walk_gram_tokenizer(const gram_tokenizer *g, const char *text, token *t) {
  gram_walk w;
  w.g = g;
  w.text = text;
  w.cursor = cursor_of(t);
  w.abbreviations = false;
  // Written so that the compiler makes whole vectors of them.
  for (int c = 0; c < 256; ++c)
    w.classes[c] = static_cast<uchar>((g->alpha[c] != 0 ? CLASS_ALPHA : 0) |
                                      (g->separator[c] != 0 ? CLASS_SEP : 0) |
                                      (g->digit[c] != 0 ? CLASS_DIGIT : 0));
  w.classes[int{'|'}] |= CLASS_SEP;
  // 1: a blank that ends a word; 2: one the word rules look at.
  for (int c = 0; c < 256; ++c) w.blank[c] = w.classes[c] == 0 ? 1 : 0;
  w.blank[0] = w.blank[int{'-'}] = 0;
  for (uchar c : {'.', '/', '\''})
    if (w.blank[c] != 0) w.blank[c] = 2;
  for (int c = 0; c < 256; ++c) w.word_start[c] = w.classes[c] == CLASS_ALPHA ? 1 : 0;
  w.word_start[0] = w.word_start[int{'-'}] = w.word_start[int{'\''}] = 0;
  w.abbreviations = can_abbreviate_gram_tokenizer(g, w.cursor);
  w.abbreviation_tables = w.abbreviations ? tables_of(g->abbreviations) : nullptr;
  w.abbreviation_walk = w.abbreviation_tables != nullptr ? abbreviation_walk_of(g) : nullptr;
  // Plain letters and blanks: where only they occur, the tokens are the runs
  // of letters. Letters: alphabetic bytes of no other class; blanks: bytes
  // of no class. Bytes the word rules look at (dotted words, web addresses,
  // joined words, contractions, quotes) are neither. An abbreviation may
  // start at any letter, so with abbreviations nothing is plain.
  for (int c = 0; c < 256; ++c)
    w.plain[c] = static_cast<uchar>(w.classes[c] == CLASS_ALPHA ? GRAM_PLAIN_LETTER
                                    : w.classes[c] == 0         ? GRAM_PLAIN_BLANK
                                                                : 0);
  for (uchar c : {'\0', '-', '.', ';', '/', '\'', '"', '`', '#', '%', '&', '+', ':', '=', '?', '_'})
    w.plain[c] = 0;
  if (w.abbreviations) std::memset(w.plain, 0, sizeof w.plain);
  return w;
}

bool skip_plain_words_gram_tokenizer(gram_step *x, const gram_walk &w, int32_t stop) {
  const auto *s = reinterpret_cast<const uchar *>(w.text);
  const uchar *plain = w.plain;
  stop = std::min(stop, int32_t{100000000});
  int32_t q = x->end + 1;
  uint32_t previous = GRAM_PLAIN_BLANK;
  int32_t runs = 0;
  int32_t last_end = -1;  // the blank after the last run that one ends
  // Counts the runs of letters that a blank ends (a letter then a blank);
  // the updates are arithmetic and a selection, so that only the end of the
  // plain stretch is a branch. A run must start before the stop.
  for (; q < stop; ++q) {
    const uint32_t c = plain[s[q]];
    if (c == 0) break;
    const bool ends = (previous << 2 | c) == (GRAM_PLAIN_LETTER << 2 | GRAM_PLAIN_BLANK);
    runs += ends ? 1 : 0;
    last_end = ends ? q : last_end;
    previous = c;
  }
  // A run still open at the stop is left to the steps.
  if (runs == 0) return false;
  int32_t start = last_end - 1;
  while (start > x->end + 1 && plain[s[start - 1]] == GRAM_PLAIN_LETTER) --start;
  x->start = start;
  x->end = last_end - 1;
  x->word_start += runs;
  x->ordinal += runs;
  x->sentence_end = 0;
  x->first = s[start];
  return true;
}

namespace {

Walk<TableClasses> walk_of(const gram_walk &w) {
  return Walk<TableClasses>{w.g, {w.classes, w.blank, w.word_start}, reinterpret_cast<const uchar *>(w.text), 100000000,
                            w.cursor, w.abbreviations, w.abbreviation_tables, w.abbreviation_walk};
}

}  // namespace

bool first_step_gram_tokenizer(gram_step *x, const gram_walk &w) {
  bool found = step_at(x, walk_of(w), 0);
  x->ordinal = 0;
  return found;
}

[[gnu::flatten]] bool next_step_gram_tokenizer(gram_step *x, const gram_walk &w) {
  if (!w.text[0]) return false;
  bool found = step_at(x, walk_of(w), x->end + 1);
  x->ordinal++;
  return found;
}

// The steps inlined here, their calls being a good part of a step's work.
[[gnu::flatten]] bool next_notable_step_gram_tokenizer(gram_step *x, const gram_walk &w, int32_t stop,
                                                       gram_step *passed, bool *any_passed) {
  *any_passed = false;
  if (!w.text[0]) return false;
  const Walk<TableClasses> walk = walk_of(w);
  for (;;) {
    const bool found = step_at(x, walk, x->end + 1);
    x->ordinal++;
    if (!found) return false;
    const unsigned char c = x->first;
    if (x->sentence_end || x->start >= stop || c == '"' || c == '\'' || c == '`') return true;
    *passed = *x;
    *any_passed = true;
  }
}

gram_step step_of_token_gram_tokenizer(const token *t) {
  gram_step x;
  x.start = t->start;
  x.end = t->end;
  x.word_start = t->word_start;
  x.ordinal = t->ordinal;
  x.sentence_end = t->sentence_end;
  x.first = static_cast<unsigned char>(t->word->buffer[0]);
  return x;
}

token *token_of_step_gram_tokenizer(token *t, const gram_step &x, const gram_walk &w) {
  // The scan from the step's own start finds the same token; the counter
  // is set back by one so that the look moves it to the step's.
  t->word_start = x.word_start - 1;
  token *r = find_token_from_pos_gram_tokenizer(t, x.start, w.text, 100000000,
                                                const_cast<gram_tokenizer *>(w.g), nullptr);
  t->ordinal = x.ordinal;
  return r;
}
