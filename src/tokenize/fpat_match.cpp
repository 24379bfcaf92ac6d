// Finding the patterns of a set in a byte string, prefix tests, look-up and
// the information of pattern values.
#include <cctype>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/dir_table.h"
#include "fst/layouts/tr_d143.h"
#include "fst/props.h"
#include "tokenize/fpat.h"
#include "tokenize/fpat_walker.h"
#include "tokenize/fpat_words.h"
#include "tokenize/sent_info.h"
#include "tokenize/token.h"

namespace {

constexpr uint32_t NONE = 100000000;

using fpat_walk::Walker;
using fpat_walk::step_or_default;

// A direct-access automaton with its tables fetched once, for the matching
// loop: the same answers as Walker's dir and numbering kinds, without the
// kind test and the slot calls at every byte.
template <bool Numbering>
struct DirWalker {
  const uint8_t *check;
  const int32_t *wide;
  const uint16_t *narrow;
  const int32_t *outputs;
  uint8_t empty_mark;
  uint8_t final_mark;
  uint32_t default_label;
  int32_t sum = 0;
  template <class Table>
  DirWalker(const Table *t, const int32_t *outs, uint32_t default_label_of)
      : check(t->check), wide(t->wide), narrow(t->narrow), outputs(outs),
        empty_mark(t->empty_mark), final_mark(t->final_mark), default_label(default_label_of) {}
  HOT uint32_t value_at(uint32_t i) const {
    return wide != nullptr ? static_cast<uint32_t>(wide[i]) : narrow[i];
  }
  HOT int64_t step(uint32_t state, uint32_t label) {
    if (label > 255 || label == empty_mark || label == final_mark || check[state + label] != label)
      return -1;
    if (Numbering)
      sum = static_cast<int32_t>(static_cast<uint32_t>(sum) +
                                 static_cast<uint32_t>(outputs[state + label]));
    return value_at(state + label);
  }
  HOT bool is_final(uint32_t state) const { return check[state + final_mark] == final_mark; }
  HOT int32_t value(uint32_t state) const {
    return is_final(state) ? static_cast<int32_t>(value_at(state + final_mark)) : 0;
  }
  int32_t pattern_value(uint32_t state) const { return Numbering ? sum : value(state); }
};

uint32_t default_label_of(const props *p) {
  return p && p->default_band == 0 && p->defaults && p->defaults[0] != NONE ? p->defaults[0]
                                                                             : NONE;
}

uint32_t default_label_of(FSOBJECT *f) { return default_label_of(f->props(f)); }

// An automaton the walks can start in: it has its start state.
bool usable(const FSOBJECT *fso) { return fso && fso->nb_states > 0; }

using fpat_walk::Anchored;

void put_match(dl_tab *positions, dl_tab *values, int32_t k, int32_t start, int32_t end,
               int32_t value) {
  const auto at = static_cast<uint32_t>(k);
  if (2 * at + 1 < positions->size && at < values->size) {
    positions->cells[2 * at] = start;
    positions->cells[2 * at + 1] = end;
    values->cells[at] = value;
    return;
  }
  set_at_dl_tab(positions, static_cast<uint32_t>(2 * k), start);
  set_at_dl_tab(positions, static_cast<uint32_t>(2 * k + 1), end);
  set_at_dl_tab(values, static_cast<uint32_t>(k), value);
}

int32_t start_of(const dl_tab *positions, int32_t k) { return positions->cells[2 * k]; }
int32_t end_of(const dl_tab *positions, int32_t k) { return positions->cells[2 * k + 1]; }

// A multiple set answers by its first sub-set that answers 1.
template <typename One>
int32_t first_subset_answer(fpat *f, One one) {
  if (f->subset_count == 0) return one(f);
  for (uint32_t i = 0; i < f->subset_count; ++i)
    if (one(f->subsets[i])) return 1;
  return 0;
}

using fpat_walk::advance;

// Reads the text backwards from position i through the reverse automaton;
// every final state reached at position j is a pattern from j to i, given
// with its value.
template <class Reverse, typename Found>
HOT void scan_back(Reverse &reverse, const unsigned char *s, int32_t i, Found found) {
  uint32_t r = 0;
  reverse.sum = 0;
  for (int32_t j = i; j >= 0; --j) {
    int64_t to = step_or_default(reverse, r, s[j]);
    if (to < 0) return;
    r = static_cast<uint32_t>(to);
    if (reverse.is_final(r)) found(j, reverse.pattern_value(r));
  }
}

}  // namespace

namespace {

// What the matching loop does where the forward automaton reaches a state
// whose value says that some pattern ends: read back through the reverse
// automaton and record the matches the type keeps.
template <class Reverse>
struct EndRecorder {
  Reverse &reverse;
  dl_tab *positions;
  dl_tab *values;
  int32_t shift;
  int32_t match_type;
  int32_t count;
  // `scan(found)` reads back from the end at i, calling found(j, value) for
  // each pattern from j to i.
  template <typename Scan>
  HOT void at(int32_t i, Scan scan) {
    // Backward from the end: each final state of the reverse automaton is
    // the start of a pattern ending here.
    bool have_candidate = false;
    int32_t candidate_start = 0;
    int32_t candidate_value = 0;
    scan([&](int32_t j, int32_t value) {
      int32_t start = j - shift;
      if (match_type == 0) {
        put_match(positions, values, count++, start, i - shift, value);
      } else if (match_type == 2) {
        put_match(positions, values, count++, start, 1 - shift, value);
      } else if (match_type == 1) {
        have_candidate = true;
        candidate_start = start;
        candidate_value = value;
      } else {
        bool overlapped = false;
        for (int32_t k = count - 1; k >= 0 && start <= end_of(positions, k); --k)
          if (start_of(positions, k) < start) {
            overlapped = true;
            break;
          }
        if (!overlapped) {
          have_candidate = true;
          candidate_start = start;
          candidate_value = value;
        }
      }
    });
    if (!have_candidate) return;
    // The candidate replaces the recorded matches that start at or after it.
    int32_t k = count;
    while (k > 0 && start_of(positions, k - 1) >= candidate_start) --k;
    put_match(positions, values, k, candidate_start, i - shift, candidate_value);
    count = k + 1;
  }
  // The same over a byte string.
  HOT void at(const unsigned char *s, int32_t i) {
    at(i, [&](auto found) { scan_back(reverse, s, i, found); });
  }
};

// The matching loop over the text, for each pair of walker kinds.
template <class Forward, class Reverse>
int32_t match_loop(Forward &forward, Reverse &reverse, const int32_t *fail, dl_tab *positions,
                   dl_tab *values, const unsigned char *s, int32_t shift, int32_t max_positions,
                   int32_t match_type, int32_t count) {
  EndRecorder<Reverse> ends{reverse, positions, values, shift, match_type, count};
  uint32_t state = 0;
  for (int32_t i = 0; s[i] && i < max_positions; ++i) {
    state = advance(forward, fail, state, s[i]);
    if (forward.value(state) != 0) ends.at(s, i);
  }
  return ends.count;
}

// A pattern ending at byte i of the string. Out of line, so that the walk
// keeps its registers.
template <class Reverse>
[[gnu::noinline]] void string_end_at(EndRecorder<Reverse> &ends, const unsigned char *s, int32_t i) {
  ends.at(s, i);
}

// The same loop over a direct-access forward automaton without a default
// label, its tables read in place (`Value` the width of its value table).
// The transition on the byte, else the failure chain's first state that
// reads it, else the start (a byte equal to a mark reads nothing).
template <class Value>
[[gnu::always_inline]] inline uint32_t fail_step(uint32_t state, uint32_t c, const uint8_t *check,
                                                 const Value *next, const int32_t *fail,
                                                 uint32_t empty_mark, uint32_t final_mark) {
  for (;;) {
    const uint32_t cell = state + c;
    if (check[cell] == c && c != empty_mark && c != final_mark) return static_cast<uint32_t>(next[cell]);
    if (state == 0) return 0;
    state = static_cast<uint32_t>(fail[state]);
  }
}

// Whether a pattern of a value other than 0 ends in the state.
template <class Value>
[[gnu::always_inline]] inline bool ends_pattern(uint32_t state, const uint8_t *check,
                                                const Value *next, uint32_t final_mark) {
  return check[state + final_mark] == final_mark && next[state + final_mark] != 0;
}

// Where the walk is back at the start state, the bytes on which the start
// has no transition leave it there and end no pattern (its value being 0),
// so they are passed over in a tight scan: most of a text's bytes start no
// pattern. Out of line, so that the walk keeps its registers.
template <class Value, class Reverse>
[[gnu::noinline]] int32_t match_loop_dir(const AT_DIR_13 *t, const Value *next,
                                         Reverse &reverse, const int32_t *fail,
                                         dl_tab *positions, dl_tab *values,
                                         const unsigned char *s, int32_t shift,
                                         int32_t max_positions, int32_t match_type,
                                         int32_t count) {
  EndRecorder<Reverse> ends{reverse, positions, values, shift, match_type, count};
  const uint8_t *check = t->check;
  const uint32_t empty_mark = t->empty_mark;
  const uint32_t final_mark = t->final_mark;
  // A final start state of a value other than 0 ends a pattern at every
  // byte that leads back to it: nothing may be passed over.
  const bool skip = !ends_pattern(0, check, next, final_mark);
  const bool stops_at_end = check[0] == 0;
  uint32_t state = 0;
  int32_t i = 0;
  for (;;) {
    uint32_t c = s[i];
    // A byte equal to a mark can pass the check of an empty or final cell;
    // the scan stops on it and the step below refuses it. The scan may run
    // past the position limit (it records nothing); it stops at the end of
    // the text, on its own where the start's cell 0 holds 0 (the empty mark
    // 0: no transition reads byte 0).
    if (state == 0 && skip) {
      const unsigned char *p = s + i;
      if (stops_at_end)
        while (check[c] != c) c = *++p;
      else
        while (c != 0 && check[c] != c) c = *++p;
      i = static_cast<int32_t>(p - s);
    }
    if (__builtin_expect(c == 0, 0)) break;
    if (__builtin_expect(i >= max_positions, 0)) break;
    state = fail_step(state, c, check, next, fail, empty_mark, final_mark);
    if (ends_pattern(state, check, next, final_mark)) string_end_at(ends, s, i);
    ++i;
  }
  return ends.count;
}

// The forward loop for a given reverse walker: the direct-access one where
// it applies, else the walkers'.
template <class Reverse>
int32_t match_forward(Reverse &reverse, fpat *f, uint32_t default_label, const int32_t *fail,
                      dl_tab *positions, dl_tab *values, const unsigned char *s, int32_t shift,
                      int32_t max_positions, int32_t match_type, int32_t count) {
  FSOBJECT *fw = f->forward_fso;
  if (fw->type == FSO_TYPE_AT_DIR_13) {
    const auto *t = static_cast<const AT_DIR_13 *>(fw->fso_object);
    if (default_label == NONE && t->check != nullptr) {
      if (t->wide != nullptr)
        return match_loop_dir(t, t->wide, reverse, fail, positions, values, s, shift,
                              max_positions, match_type, count);
      if (t->narrow != nullptr)
        return match_loop_dir(t, t->narrow, reverse, fail, positions, values, s, shift,
                              max_positions, match_type, count);
    }
    DirWalker<false> forward(t, nullptr, default_label);
    return match_loop(forward, reverse, fail, positions, values, s, shift, max_positions,
                      match_type, count);
  }
  Walker forward(fw);
  return match_loop(forward, reverse, fail, positions, values, s, shift, max_positions,
                    match_type, count);
}

// The reverse automaton's walker; `default_label` the forward automaton's.
int32_t match_with(fpat *f, uint32_t default_label, const int32_t *fail, dl_tab *positions,
                   dl_tab *values, const unsigned char *s, int32_t shift, int32_t max_positions,
                   int32_t match_type, int32_t count) {
  FSOBJECT *r = f->reverse_aut;
  if (r->type == FSO_TYPE_AT_DIR_13) {
    DirWalker<false> reverse(static_cast<const AT_DIR_13 *>(r->fso_object), nullptr,
                             default_label_of(r));
    return match_forward(reverse, f, default_label, fail, positions, values, s, shift,
                         max_positions, match_type, count);
  }
  if (r->type == FSO_TYPE_TR_D143) {
    const auto *tr = static_cast<const TR_D143 *>(r->fso_object);
    DirWalker<true> reverse(tr, tr->outputs, default_label_of(r));
    return match_forward(reverse, f, default_label, fail, positions, values, s, shift,
                         max_positions, match_type, count);
  }
  Walker reverse(r);
  return match_forward(reverse, f, default_label, fail, positions, values, s, shift,
                       max_positions, match_type, count);
}

// The words of a record read as the string "/w1/w2/.../wn/" without the
// string being made. Each separator is the '/' "before" its word; the last
// one comes before the word past the end.
struct WordText {
  const sent_info *si;
  uint32_t nb_words;
  const unsigned char *bytes(uint32_t w) const {
    return reinterpret_cast<const unsigned char *>(si_token(si, w)->word->buffer);
  }
  int32_t length(uint32_t w) const { return static_cast<int32_t>(si_token(si, w)->word->length); }
};

// Reads back from position i, at byte k of word w (k -1 for the separator
// before it), through the reverse automaton, as scan_back does over the
// string. A word byte '/' or 0, which the string would hold otherwise (or
// end at), sets `refused`.
template <class Reverse, typename Found>
HOT void scan_back_words(Reverse &reverse, const WordText &text, int32_t i, uint32_t w, int32_t k,
                         bool &refused, Found found) {
  uint32_t r = 0;
  reverse.sum = 0;
  const unsigned char *b = k >= 0 ? text.bytes(w) : nullptr;
  for (int32_t j = i; j >= 0; --j) {
    uint32_t c = '/';
    if (k >= 0) {
      c = b[k];
      if (c == '/' || c == 0) {
        refused = true;
        return;
      }
    }
    int64_t to = step_or_default(reverse, r, c);
    if (to < 0) return;
    r = static_cast<uint32_t>(to);
    if (reverse.is_final(r)) found(j, reverse.pattern_value(r));
    if (k >= 0) {
      --k;
    } else if (w > 0) {
      --w;
      b = text.bytes(w);
      k = text.length(w) - 1;
    }
  }
}

// A pattern ending at position i, byte k of word w (k -1 for the separator
// before it); false when the walk back read a byte the string would not
// hold. Out of line: ends are rare, and the walk keeps its registers.
template <class Reverse>
[[gnu::noinline]] bool words_end_at(EndRecorder<Reverse> &ends, const WordText &text, int32_t i, uint32_t w,
                                    int32_t k) {
  bool refused = false;
  ends.at(i, [&](auto found) { scan_back_words(ends.reverse, text, i, w, k, refused, found); });
  return !refused;
}

// match_loop_dir over the words, for a forward automaton whose start state
// reads '/' alone and is not a final state of a value other than 0: where
// the walk is back at the start inside a word, nothing can start before the
// next separator, so the rest of the word is passed over unread. -1 where
// a word byte read is '/' or 0 (the string would differ), or the string
// would reach the position limit.
template <class Value, class Reverse>
[[gnu::noinline]] int32_t match_words_dir(const AT_DIR_13 *t, const Value *next, Reverse &reverse,
                                          const int32_t *fail, dl_tab *positions, dl_tab *values,
                                          int32_t *word_starts, const WordText &text,
                                          int32_t match_type) {
  EndRecorder<Reverse> ends{reverse, positions, values, 0, match_type, 0};
  const uint8_t *check = t->check;
  const uint32_t empty_mark = t->empty_mark;
  const uint32_t final_mark = t->final_mark;
  uint32_t state = 0;
  // One step, and whether a pattern ends there.
  auto step = [&](uint32_t c) {
    state = fail_step(state, c, check, next, fail, empty_mark, final_mark);
    return ends_pattern(state, check, next, final_mark);
  };
  // The separator read at the start, where most words begin.
  const bool slash_ends = step('/');
  const uint32_t after_slash = state;
  state = 0;
  const uint32_t nb_words = text.nb_words;
  int32_t pos = 0;
  for (uint32_t w = 0;; ++w) {
    word_starts[w] = pos;
    bool ends_here = slash_ends;
    if (state == 0)
      state = after_slash;
    else
      ends_here = step('/');
    if (ends_here && !words_end_at(ends, text, pos, w, -1)) return -1;
    ++pos;
    if (w == nb_words) break;
    const d_string *word = si_token(text.si, w)->word;
    const auto length = static_cast<int32_t>(word->length);
    if (length >= 100000000 - 2 - pos) return -1;
    if (state != 0) {
      const auto *b = reinterpret_cast<const unsigned char *>(word->buffer);
      for (int32_t k = 0; k < length; ++k) {
        const uint32_t c = b[k];
        if (c == '/' || c == 0) return -1;
        // The failure chain ends at the start, which reads no word byte.
        for (;;) {
          const uint32_t cell = state + c;
          if (check[cell] == c && c != empty_mark && c != final_mark) {
            state = static_cast<uint32_t>(next[cell]);
            break;
          }
          state = static_cast<uint32_t>(fail[state]);
          if (state == 0) break;
        }
        if (state == 0) break;
        if (ends_pattern(state, check, next, final_mark) &&
            !words_end_at(ends, text, pos + k, w, k))
          return -1;
      }
    }
    pos += length;
  }
  return ends.count;
}

// Whether the start state of a direct-access automaton reads no byte but
// '/' (a byte equal to a mark is never read).
bool starts_on_slash_only(const AT_DIR_13 *t) {
  const uint8_t *check = t->check;
  // The bytes allowed to pass the check: 0 (it ends the text), '/' and the
  // marks (never read); the count of the start's cells that pass must be
  // theirs alone.
  const uint32_t exempt[4] = {0, '/', t->empty_mark, t->final_mark};
  uint32_t allowed = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    bool repeated = false;
    for (uint32_t j = 0; j < i; ++j) repeated |= exempt[j] == exempt[i];
    if (!repeated && check[exempt[i]] == exempt[i]) ++allowed;
  }
  uint32_t passing = 0;
#if defined(__SSE2__)
  // Each lane counts the chunks whose byte passes (at most 16).
  __m128i label = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i sixteen = _mm_set1_epi8(16);
  __m128i counts = _mm_setzero_si128();
  for (uint32_t k = 0; k < 16; ++k) {
    const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i *>(check + 16 * k));
    counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(cells, label));
    label = _mm_add_epi8(label, sixteen);
  }
  const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  passing = static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
#else
  for (uint32_t c = 0; c < 256; ++c) passing += check[c] == c ? 1 : 0;
#endif
  return passing == allowed;
}

template <class Reverse>
int32_t match_words_with(Reverse &reverse, const AT_DIR_13 *t, const int32_t *fail, dl_tab *positions,
                         dl_tab *values, int32_t *word_starts, const WordText &text, int32_t match_type) {
  const uint32_t final_mark = t->final_mark;
  const bool final_start = t->check[final_mark] == final_mark &&
                           (t->wide != nullptr ? t->wide[final_mark] != 0 : t->narrow[final_mark] != 0);
  if (final_start || !starts_on_slash_only(t)) return -1;
  if (t->wide != nullptr)
    return match_words_dir(t, t->wide, reverse, fail, positions, values, word_starts, text, match_type);
  return match_words_dir(t, t->narrow, reverse, fail, positions, values, word_starts, text, match_type);
}

}  // namespace

int32_t match_words_fpat(dl_tab *positions, dl_tab *values, int32_t *word_starts, const sent_info *si,
                         fpat *f, int32_t match_type) {
  if (si == nullptr || si->nb_words == 0 || f->subset_count != 0 || match_type < 0 || match_type > 3 ||
      !usable(f->reverse_aut) || !f->failure_tab || !usable(f->forward_fso) ||
      f->forward_fso->type != FSO_TYPE_AT_DIR_13)
    return -1;
  const auto *t = static_cast<const AT_DIR_13 *>(f->forward_fso->fso_object);
  if (t->check == nullptr || (t->wide == nullptr && t->narrow == nullptr)) return -1;
  const props *fp = f->forward_fso->props(f->forward_fso);
  if (default_label_of(fp) != NONE || (fp && (fp->start_anchor || fp->end_anchor))) return -1;
  const WordText text{si, si->nb_words};
  const int32_t *fail = f->failure_tab->cells;
  FSOBJECT *r = f->reverse_aut;
  if (r->type == FSO_TYPE_AT_DIR_13) {
    DirWalker<false> reverse(static_cast<const AT_DIR_13 *>(r->fso_object), nullptr, default_label_of(r));
    return match_words_with(reverse, t, fail, positions, values, word_starts, text, match_type);
  }
  if (r->type == FSO_TYPE_TR_D143) {
    const auto *tr = static_cast<const TR_D143 *>(r->fso_object);
    DirWalker<true> reverse(tr, tr->outputs, default_label_of(r));
    return match_words_with(reverse, t, fail, positions, values, word_starts, text, match_type);
  }
  return -1;
}

int32_t match_string_fpat_internal(dl_tab *positions, d_string *, dl_tab *values, const char *str,
                                   int32_t max_positions, fpat *f, int32_t match_type,
                                   int32_t count) {
  if (!usable(f->reverse_aut) || !f->failure_tab || !usable(f->forward_fso)) return count;
  if (match_type < 0 || match_type > 3) {
    pup_exeption(KX_LEVEL_ERROR, "Unknown match_type");
    match_type = 0;
  }
  // The forward automaton's properties, read once: its anchors and its
  // default label.
  const props *fp = f->forward_fso->props(f->forward_fso);
  Anchored a(fp, str);
  return match_with(f, default_label_of(fp), f->failure_tab->cells, positions, values, a.text,
                    a.shift, max_positions, match_type, count);
}

int32_t match_string_fpat(dl_tab *positions, d_string *scratch, dl_tab *values, const char *text,
                          fpat *f, int32_t match_type) {
  return fpat_walk::over_subsets(f, [&](fpat *one, int32_t count) {
    return match_string_fpat_internal(positions, scratch, values, text, 100000000, one, match_type,
                                      count);
  });
}

int32_t match_string_fpat_insensitive(dl_tab *positions, d_string *scratch, dl_tab *values,
                                      const char *text, fpat *f, int32_t match_type) {
  std::string lower(text);
  for (char &c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return match_string_fpat(positions, scratch, values, lower.c_str(), f, match_type);
}

// The earlier matcher, kept for comparison: no anchors, no limit, no running
// count, types 0 to 2; a direct-access reverse acceptor gives value 0.
int32_t match_string_fpat_old(dl_tab *positions, void *, dl_tab *values, const char *str,
                              fpat *f, int32_t match_type) {
  if (!usable(f->reverse_aut) || !f->failure_tab || !usable(f->forward_fso)) return 0;
  if (match_type < 0 || match_type > 2) {
    pup_exeption(KX_LEVEL_ERROR, "Unknown match_type");
    match_type = 0;
  }
  const auto *s = reinterpret_cast<const unsigned char *>(str);
  Walker forward(f->forward_fso);
  Walker reverse(f->reverse_aut);
  const bool zero_values = f->reverse_aut->type == FSO_TYPE_AT_DIR_13;
  const int32_t *fail = f->failure_tab->cells;
  int32_t count = 0;
  uint32_t state = 0;
  for (int32_t i = 0; s[i]; ++i) {
    state = advance(forward, fail, state, s[i]);
    if (forward.value(state) == 0) continue;
    bool have_candidate = false;
    int32_t candidate_start = 0;
    int32_t candidate_value = 0;
    scan_back(reverse, s, i, [&](int32_t j, int32_t value) {
      if (zero_values) value = 0;
      if (match_type == 1) {
        have_candidate = true;
        candidate_start = j;
        candidate_value = value;
      } else {
        put_match(positions, values, count++, j, match_type == 0 ? i : 1, value);
      }
    });
    if (!have_candidate) continue;
    // The candidate replaces the last match unless it starts after it.
    if (count > 0 && candidate_start <= start_of(positions, count - 1))
      put_match(positions, values, count - 1, candidate_start, i, candidate_value);
    else
      put_match(positions, values, count++, candidate_start, i, candidate_value);
  }
  return count;
}

int32_t first_match_fpat() { return 0; }
int32_t str_match_fpat() { return 0; }

int32_t string_is_prefix_fpat_internal(int32_t *value, const char *text, fpat *f) {
  if (!usable(f->forward_fso)) return 0;
  Anchored a(f->forward_fso, text);
  Walker forward(f->forward_fso);
  uint32_t state = 0;
  for (const unsigned char *p = a.text; *p; ++p) {
    int64_t to = forward.step(state, *p);
    if (to < 0) return 0;
    state = static_cast<uint32_t>(to);
  }
  *value = forward.value(state);
  return 1;
}

int32_t string_is_prefix_fpat(int32_t *value, const char *text, fpat *f) {
  return first_subset_answer(f, [&](fpat *one) { return string_is_prefix_fpat_internal(value, text, one); });
}

int32_t string_has_prefix_fpat_internal(int32_t *value, const char *text, fpat *f) {
  if (!usable(f->forward_fso)) return 0;
  Anchored a(f->forward_fso, text);
  Walker forward(f->forward_fso);
  uint32_t state = 0;
  for (const unsigned char *p = a.text; *p; ++p) {
    int64_t to = forward.step(state, *p);
    if (to < 0) break;
    state = static_cast<uint32_t>(to);
  }
  *value = forward.value(state);
  return *value != 0 ? 1 : 0;
}

int32_t string_has_prefix_fpat(int32_t *value, const char *text, fpat *f) {
  return first_subset_answer(f, [&](fpat *one) { return string_has_prefix_fpat_internal(value, text, one); });
}

namespace {

bool compact(const FSOBJECT *fso) {
  return fso && (fso->type == FSO_TYPE_AT_DIR_13 || fso->type == FSO_TYPE_TR_D143);
}

// Reads the string forwards through the forward automaton: 1 when it ends
// in a final state, with its value (the output sum of a numbering
// transducer); else 0 and value 0.
int32_t lookup_forwards(int32_t *value, const unsigned char *text, size_t n, FSOBJECT *fso) {
  *value = 0;
  if (!usable(fso)) return 0;
  Walker forward(fso);
  uint32_t state = 0;
  for (size_t k = 0; k < n; ++k) {
    int64_t to = forward.step(state, text[k]);
    if (to < 0) return 0;
    state = static_cast<uint32_t>(to);
  }
  if (!forward.is_final(state)) return 0;
  *value = forward.pattern_value(state);
  return 1;
}

}  // namespace

int32_t lookup_string_fpat_internal(int32_t *value, void *, const char *text, fpat *f) {
  FSOBJECT *forward_fso = f->forward_fso;
  Anchored a(forward_fso, text);
  size_t n = std::strlen(reinterpret_cast<const char *>(a.text));
  if (!f->reverse_aut || (!compact(f->reverse_aut) && compact(forward_fso)))
    return lookup_forwards(value, a.text, n, forward_fso);
  if (!usable(f->reverse_aut)) return 0;
  Walker reverse(f->reverse_aut);
  // The generic layouts store values plus 1 where they may be 0, and answer
  // the value less 1 (so -1 when not found); the compact ones answer 0.
  const int32_t absent = compact(f->reverse_aut) ? 0 : -1;
  uint32_t r = 0;
  for (size_t k = n; k > 0; --k) {
    int64_t to = reverse.step(r, a.text[k - 1]);
    if (to < 0) {
      *value = absent;
      return 0;
    }
    r = static_cast<uint32_t>(to);
  }
  if (!reverse.is_final(r)) {
    *value = absent;
    return 0;
  }
  *value = compact(f->reverse_aut) ? reverse.pattern_value(r) : reverse.value(r) - 1;
  return 1;
}

int32_t lookup_string_fpat(int32_t *value, void *unused, const char *text, fpat *f) {
  return first_subset_answer(f, [&](fpat *one) { return lookup_string_fpat_internal(value, unused, text, one); });
}

namespace {

bool has_texts(const fpat_info *info) { return info && info->text_count > 0; }
bool has_numbers(const fpat_info *info) { return info && info->num_count > 0; }

}  // namespace

int32_t has_string_info_fpat(const fpat *f) {
  if (has_texts(f->info)) return 1;
  for (uint32_t i = 0; i < f->subset_count; ++i)
    if (has_texts(f->subsets[i]->info)) return 1;
  return 0;
}

int32_t has_num_info_fpat(const fpat *f) {
  if (has_numbers(f->info)) return 1;
  for (uint32_t i = 0; i < f->subset_count; ++i)
    if (has_numbers(f->subsets[i]->info)) return 1;
  return 0;
}

int32_t get_num_info_fpat(int32_t n, const fpat *f) {
  if (has_numbers(f->info)) return get_num_info_fpat_info(n, f->info);
  for (uint32_t i = 0; i < f->subset_count; ++i)
    if (has_numbers(f->subsets[i]->info)) return get_num_info_fpat_info(n, f->subsets[i]->info);
  return 100000000;
}

int32_t get_info_fpat(d_string *out, int32_t n, const fpat *f) {
  if (has_texts(f->info)) return get_info_fpat_info(out, n, f->info);
  for (uint32_t i = 0; i < f->subset_count; ++i)
    if (has_texts(f->subsets[i]->info)) return get_info_fpat_info(out, n, f->subsets[i]->info);
  return 0;
}

int32_t is_case_insensitive_fpat(const fpat *f) {
  if (f->case_insensitive) return f->case_insensitive;
  for (uint32_t i = 0; i < f->subset_count; ++i)
    if (f->subsets[i]->case_insensitive) return 1;
  return 0;
}

tokenizer_o *get_tkzo_fpat(const fpat *f) { return f->tkzo; }

int32_t should_call_match_word_string_fpat(const fpat *f) {
  if (f->tkzo) return 1;
  for (uint32_t i = 0; i < f->subset_count; ++i)
    if (f->subsets[i]->tkzo) return 1;
  return 0;
}
