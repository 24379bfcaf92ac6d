#include "morphology/hntagger_run.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "encodings/case_semantic_ext.h"
#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_dic.h"
#include "morphology/hntagger_lexical.h"
#include "morphology/hntagger_run_internal.h"
#include "morphology/hntagger_switches.h"
#include "tokenize/fpat.h"
#include "tokenize/ltk_engine.h"
#include "tokenize/sent_info.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t NONE = HNTAGGER_NONE;

int32_t at(const dl_tab *t, uint32_t i) { return get_at_dl_tab(t, i); }

// A word's row of a two-dimensional table read in place: the row, or null
// when it was never made (get_at_dl2_tab's none).
inline const dl_tab *row_at(const dl2_tab *t, uint32_t row) {
  return t != nullptr ? static_cast<const dl_tab *>(get_at_dp_tab(t->rows, row)) : nullptr;
}
inline int32_t cell(const dl_tab *row, uint32_t column) {
  return row == nullptr ? NONE : get_at_dl_tab(row, column);
}
inline int32_t cell(const dl2_tab *t, uint32_t row, uint32_t column) {
  return cell(row_at(t, row), column);
}
// A run's per-word table with room made once for its first n cells, then
// written in place (set_at_dl_tab's check on every write is the cost of a
// word's bookkeeping). Nothing is stored when the room cannot be made. The
// table must not grow while the column is used.
struct column {
  int32_t *cells;
  column(dl_tab *t, uint32_t n)
      : cells(t == nullptr || (n > t->size && grow_set_at_dl_tab(t, n - 1, 0) == nullptr) ? nullptr : t->cells) {}
  void set(uint32_t i, int32_t value) const {
    if (cells != nullptr) cells[i] = value;
  }
  int32_t get(uint32_t i) const { return cells != nullptr ? cells[i] : 0; }
};
// A column whose room was made, read and written without the check: a
// stage's loop is made once for columns that all have their room and
// once, with the checks, for when one has not.
struct made_column {
  int32_t *cells;
  explicit made_column(const column &c) : cells(c.cells) {}
  void set(uint32_t i, int32_t value) const { cells[i] = value; }
  int32_t get(uint32_t i) const { return cells[i]; }
};
template <typename... Columns>
bool all_made(const Columns &...c) {
  return ((c.cells != nullptr) && ...);
}
// set_at_dl2_tab, with the row found in place when it is there; the row is
// made out of line the first time.
inline int32_t *put_cell(dl2_tab *t, uint32_t row, uint32_t column, int32_t value) {
  if (auto *r = const_cast<dl_tab *>(row_at(t, row)); r != nullptr) {
    if (row > t->highest) t->highest = row;
    return set_at_dl_tab(r, column, value);
  }
  return set_at_dl2_tab(t, row, column, value);
}

}  // namespace

// ---------------------------------------------------------------------------
// Engine

namespace {

// Releases the engine's own sentence cursor. Its tokens go back to the word
// tokenizer it holds, so the sentence tokenizer itself may already be gone.
void drop_kept_cursor(hntagger_engine *e) {
  if (e->kept_cursor == nullptr) return;
  rm_token_sentence_tkzo(e->kept_cursor, nullptr, e->kept_cursor->owner);
  if (tokenizer_o *tk = e->kept_cursor_tokenizer; tk != nullptr && tk->rm != nullptr) tk->rm(tk, tk->owner);
  e->kept_cursor = nullptr;
  e->kept_cursor_tkzo = nullptr;
  e->kept_cursor_tokenizer = nullptr;
}

// The engine's own cursor over `stk`, made anew when it was made for another.
sentence_token *kept_cursor(hntagger_engine *e, sentence_tkzo *stk) {
  if (e->kept_cursor != nullptr && e->kept_cursor_tkzo == stk) return e->kept_cursor;
  drop_kept_cursor(e);
  e->kept_cursor = get_token_sentence_tkzo(stk);
  if (e->kept_cursor == nullptr) return nullptr;
  e->kept_cursor_tkzo = stk;
  e->kept_cursor_tokenizer = stk->tkzo;
  if (stk->tkzo != nullptr) hold_shared_tokenizer(stk->tkzo);
  return e->kept_cursor;
}

}  // namespace

hntagger_engine *init_hntagger_engine() {
  auto *e = static_cast<hntagger_engine *>(kx_alloc0(sizeof(hntagger_engine)));
  if (e == nullptr) return nullptr;
  e->lower = init_d_string(100);
  e->first_lower = init_d_string(100);
  e->conversion = init_d_string(1000);
  e->scratch = init_d_string(100);
  e->positions = init_dl_tab(100);
  e->values = init_dl_tab(100);
  e->tags = init_dl_tab(100);
  e->map = init_dl_tab(1000);
  e->state = init_hntagger_internal();
  ++e->state->ref_count;
  e->ltk = init_ltk_engine();
  e->strings = init_d_strings(100);
  e->work = new hntagger_engine_scratch();
  return e;
}

void rm_hntagger_engine(hntagger_engine *e, int32_t tag) {
  if (e == nullptr || e->owner != tag) return;
  if (e->ref_count > 1) {
    --e->ref_count;
    return;
  }
  free_d_string(e->lower);
  free_d_string(e->first_lower);
  free_d_string(e->conversion);
  free_d_string(e->scratch);
  free_dl_tab(e->positions);
  free_dl_tab(e->values);
  free_dl_tab(e->tags);
  free_dl_tab(e->map);
  rm_hntagger_internal(e->state, e->state->owner);
  if (e->whole != nullptr) rm_hntagger_internal(e->whole, e->whole->owner);
  rm_ltk_engine(e->ltk, e->ltk->owner);
  rm_d_strings(e->strings, 0);
  if (e->sentence_result != nullptr) rm_hntagger_result(e->sentence_result, e->sentence_result->owner);
  delete e->work;
  drop_kept_cursor(e);
  if (e->walk_token != nullptr) {
    e->walk_tokenizer->rmToken(e->walk_tokenizer, e->walk_token, e->walk_token->owner);
    e->walk_tokenizer->rm(e->walk_tokenizer, e->walk_tokenizer->owner);
  }
  kx_free(e);
}

void set_case_insensitive_hntagger_engine(hntagger_engine *e, int32_t flag) {
  e->case_insensitive = flag;
}

// ---------------------------------------------------------------------------
// Stages

namespace {

// The engine's walk token for the tokenizer, made on the first run with it.
token *walk_token(hntagger_engine *e, tokenizer_o *tk) {
  if (e->walk_token != nullptr && e->walk_tokenizer == tk) return e->walk_token;
  if (e->walk_token != nullptr) {
    e->walk_tokenizer->rmToken(e->walk_tokenizer, e->walk_token, e->walk_token->owner);
    e->walk_tokenizer->rm(e->walk_tokenizer, e->walk_tokenizer->owner);
  }
  e->walk_token = tk->getToken(tk);
  e->walk_tokenizer = tk;
  hold_shared_tokenizer(tk);
  return e->walk_token;
}

// Appends '/' and the word, lower-cased byte by byte (ASCII only, so that
// the bytes of UTF-8 letters stay as they are), to a joined string: one
// growth check for both.
void add_joined(d_string *joined, const char *word, uint32_t bytes) {
  // The room is there most times: the call only to grow.
  if (joined->length + bytes + 2 > joined->capacity && d_string_additional_space(joined, bytes + 2) == 0) return;
  char *b = joined->buffer + joined->length;
  *b++ = '/';
  for (uint32_t k = 0; k < bytes; ++k) {
    const char c = word[k];
    b[k] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  joined->length += bytes + 1;
  joined->buffer[joined->length] = 0;
}

}  // namespace

int32_t tokenize_hntagger(hntagger_result *result, hntagger_internal *state, const char *text,
                          hntagger *tagger, hntagger_engine *e, tokenizer_o *given) {
  tokenizer_o *tk = given != nullptr ? given : tagger->tokenizer;
  strcpy_d_string(result->text, text);
  d_string *joined = state->joined;
  clear_d_string(joined);
  uint32_t n = 0, pos = 0;
  token *t = walk_token(e, tk);
  // A sentence's records go straight to the whole text's result, made as
  // that result's own are.
  sent_info *records = result->run_words != nullptr ? result->run_words : result->words;
  tokenizer_o *maker = result->run_words != nullptr && result->tokenizer != nullptr ? result->tokenizer : tk;
  for (token *r = tk->first_token(tk, t, text); r != nullptr; r = tk->next_token(tk, t, text)) {
    add_token_si(records, t, maker);
    // The '/' and every byte of the word belong to word n; the last cell
    // first, so one growth check makes room for them all.
    const uint32_t bytes = static_cast<uint32_t>(t->word->length);
    if (set_at_dl_tab(state->char_words, pos + bytes, static_cast<int32_t>(n)) != nullptr)
      std::fill_n(state->char_words->cells + pos, bytes, static_cast<int32_t>(n));
    pos += bytes + 1;
    add_joined(joined, t->word->buffer, bytes);
    ++n;
  }
  set_at_dl_tab(state->char_words, pos, static_cast<int32_t>(n));
  d_string_add_char(joined, '/');
  result->nb_words = n;
  return 1;
}

namespace {

inline void set_single(hntagger_internal *s, uint32_t i, int32_t tag, int32_t weight) {
  set_at_dl_tab(s->nb_candidates, i, 1);
  put_cell(s->cand_tags, i, 0, tag);
  put_cell(s->cand_weights, i, 0, weight);
  set_at_dl_tab(s->default_tag, i, tag);
}

bool single_separator_byte(const char *w) {
  if (w[0] == 0 || w[1] != 0) return false;
  unsigned char c = static_cast<unsigned char>(w[0]);
  return c == 0x21 || c == 0x22 || c == 0x24 || (c >= 0x26 && c <= 0x2F) ||
         (c >= 0x3A && c <= 0x3C) || c == 0x3E || c == 0x3F || c == 0x60 || c == 0x7B || c == 0x7D;
}

// The single candidate of a word the dictionary does not know, its
// weight, and whether the next word starts a sentence.
struct shape {
  int32_t tag;
  int32_t weight;
  bool next_starts;
};
template <typename Lower>
[[gnu::always_inline]] inline shape shape_candidate(const token *t, const char *W, Lower &lowered, const hntagger_dic *d) {
  const int32_t type = t->type;
  constexpr auto kForce = static_cast<int32_t>(HNTAGGER_FORCE_WEIGHT);
  if (type == 4 && d->number_class != NONE) return {d->number_class, 0, false};
  if ((type == 5 || type == 13 || type == 14) && d->sep_class != NONE) return {d->sep_class, 0, type == 13};
  if (type == 7 && d->file_class != NONE) return {d->file_class, 0, false};
  if (type == 8 && d->url_class != NONE) return {d->url_class, kForce, false};
  if (type == 9 && d->date_class != NONE) return {d->date_class, kForce, false};
  if (type == 10 && d->time_class != NONE) return {d->time_class, 0, false};
  if (type == 6 && d->newline_class != NONE) return {d->newline_class, 0, false};
  if (single_separator_byte(W)) return {d->sep_class, 0, false};
  if (const char *L = lowered.L(); W[0] == L[0] && (W[0] == 0 || W[1] == L[1])) {
    bool number = isdigit(static_cast<unsigned char>(W[0])) != 0;
    for (const char *p = W + 1; number && *p; ++p)
      number = isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == ',';
    return {number ? d->number_class : d->inc_class, 0, false};
  }
  return {d->pn_class, 0, false};
}

}  // namespace

namespace {

using word_memo = hntagger_engine_scratch::word_memo;

// A word's lowered form L and its form with the first letter lowered F,
// made in the engine's strings when first asked for: a word the memo knows
// needs neither.
struct lowered_word {
  hntagger_engine *e;
  const hntagger *tagger;
  const char *W;
  bool made = false;
  void make() {
    made = true;
    const hntagger_dic *d = tagger->dic;
    if (d->cs != nullptr) {
      tolower_case_semantic_ext(e->lower, W, d->cs, e->scratch);
      strcpy_d_string(e->first_lower, get_buff_d_string(e->lower));
    } else if (tagger->internal_encoding == 85) {
      // UTF-8 text without a case semantic: ASCII only, so that the bytes of
      // other letters stay whole.
      strcpy_d_string(e->lower, W);
      char *l = get_buff_d_string(e->lower);
      for (uint64_t k = 0; k < e->lower->length; ++k)
        if (l[k] >= 'A' && l[k] <= 'Z') l[k] = static_cast<char>(l[k] - 'A' + 'a');
      strcpy_d_string(e->first_lower, W);
      char *f = get_buff_d_string(e->first_lower);
      if (f[0] >= 'A' && f[0] <= 'Z') f[0] = static_cast<char>(f[0] - 'A' + 'a');
    } else {
      tolower_all_brute_std(e->lower, W);
      strcpy_d_string(e->first_lower, W);
      char *f = get_buff_d_string(e->first_lower);
      if (f[0] >= 'A' && f[0] <= 'Z') f[0] = static_cast<char>(f[0] - 'A' + 'a');
    }
  }
  const char *L() {
    if (!made) make();
    return get_buff_d_string(e->lower);
  }
  const char *F() {
    if (!made) make();
    return get_buff_d_string(e->first_lower);
  }
};

// Readies the engine's memo for the tagger's dictionary (emptied when it
// was filled from another); false while runs keep nothing in it (tracing,
// the reverse compound switch).
bool memo_ready(hntagger_engine *e, const hntagger_dic *d, uint64_t serial) {
  hntagger_engine_scratch *w = e->work;
  if (trace_hntagger || reverse_compound_only) return false;
  if (w->memo_serial != serial || w->memo_of != d || w->memo_table != d->word_table || w->memo_pool != d->pool ||
      w->memo_entries != d->entry_count || w->memo_case_insensitive != e->case_insensitive ||
      w->memo.empty()) {
    w->memo.assign(hntagger_engine_scratch::kMemoSlots, word_memo{});
    w->memo_serial = serial;
    w->memo_of = d;
    w->memo_table = d->word_table;
    w->memo_pool = d->pool;
    w->memo_entries = d->entry_count;
    w->memo_case_insensitive = e->case_insensitive;
  }
  return true;
}

inline uint32_t fnv_hash(const char *bytes, size_t length) {
  uint32_t h = 2166136261u;
  for (size_t k = 0; k < length; ++k) h = (h ^ static_cast<unsigned char>(bytes[k])) * 16777619u;
  return h;
}

// The engine's table of the tags' codes by name, read from the alphabet:
// each name is given the code the alphabet itself answers for it, so that
// a probe of the table answers what the alphabet would.
void make_code_table(hntagger_engine_scratch *w, ALPH_O *alph, uint32_t count, uint64_t serial) {
  using scratch = hntagger_engine_scratch;
  // The key is set last: a table left half made is made again.
  w->codes_serial = 0;
  w->codes_of = nullptr;
  w->codes_made = false;
  w->code_cells.clear();
  w->code_bytes.clear();
  if (count <= scratch::kMaxCodeNames) {
    uint32_t cells = 16;
    while (cells < 2 * count) cells *= 2;
    w->code_cells.assign(cells, scratch::code_cell{});
    d_string *name = init_d_string(64);
    if (name == nullptr) return;
    for (uint32_t c = 0; c < count; ++c) {
      clear_d_string(name);
      getDString_alph_o(alph, name, c);
      const char *text = get_buff_d_string(name);
      const size_t length = strlen(text);
      if (length == 0 || length > 0xFFFFFFu) continue;
      const uint32_t code = inString_alph_o(alph, text, nullptr);
      if (code == static_cast<uint32_t>(NONE)) continue;
      const uint32_t h = fnv_hash(text, length);
      uint32_t k = h & (cells - 1);
      bool there = false;
      for (; w->code_cells[k].length != 0; k = (k + 1) & (cells - 1)) {
        const scratch::code_cell &cell = w->code_cells[k];
        if (cell.hash == h && cell.length == length && std::memcmp(w->code_bytes.data() + cell.offset, text, length) == 0) {
          there = true;
          break;
        }
      }
      if (there) continue;
      w->code_cells[k] = {h, static_cast<uint32_t>(length), static_cast<uint32_t>(w->code_bytes.size()),
                          static_cast<int32_t>(code)};
      w->code_bytes.append(text, length);
    }
    free_d_string(name);
    w->codes_made = true;
  }
  w->codes_serial = serial;
  w->codes_of = alph;
  w->codes_count = count;
}

// The code of a word's lowered form among the tags, as inString_alph_o
// answers it, through the engine's table of the alphabet's names.
[[gnu::noinline]] int32_t word_code_of(hntagger_engine *e, const hntagger_dic *d, uint64_t serial, const char *L) {
  hntagger_engine_scratch *w = e->work;
  ALPH_O *alph = d->tags_alph;
  const size_t length = alph != nullptr ? strlen(L) : 0;
  if (length == 0) return static_cast<int32_t>(inString_alph_o(alph, L, nullptr));
  const uint32_t count = alph->nbStrings(alph);
  if (w->codes_serial != serial || w->codes_of != alph || w->codes_count != count) make_code_table(w, alph, count, serial);
  if (!w->codes_made || w->codes_serial != serial) return static_cast<int32_t>(inString_alph_o(alph, L, nullptr));
  const uint32_t h = fnv_hash(L, length);
  const auto mask = static_cast<uint32_t>(w->code_cells.size() - 1);
  for (uint32_t k = h & mask; w->code_cells[k].length != 0; k = (k + 1) & mask) {
    const hntagger_engine_scratch::code_cell &cell = w->code_cells[k];
    if (cell.hash == h && cell.length == length && std::memcmp(w->code_bytes.data() + cell.offset, L, length) == 0)
      return cell.code;
  }
  return NONE;
}

// A word the memo set does not hold takes its first slot (the word there
// moves to the second), filled with its lowered form's code.
template <typename Lower>
[[gnu::noinline]] word_memo *memo_take(word_memo *set, uint32_t h, const char *W, size_t length, Lower &lowered,
                                       const hntagger_dic *d, uint64_t serial) {
  set[1] = set[0];
  word_memo &slot = set[0];
  slot.hash = h;
  slot.length = static_cast<uint8_t>(length);
  slot.known = 0;
  slot.code = word_code_of(lowered.e, d, serial, lowered.L());
  std::memcpy(slot.word, W, length);
  return &slot;
}

// The memo slot of a word (memo_ready said yes), filled with its lowered
// form's code on a miss; null for a word too long for a slot.
template <typename Lower>
inline word_memo *memo_slot(hntagger_engine_scratch *w, const char *W, size_t length, Lower &lowered,
                            const hntagger_dic *d, uint64_t serial) {
  if (length == 0 || length >= sizeof w->memo[0].word) return nullptr;
  const uint32_t h = fnv_hash(W, length);
  word_memo *set = &w->memo[2 * (h & (hntagger_engine_scratch::kMemoSets - 1))];
  for (int way = 0; way < 2; ++way)
    if (set[way].length == length && set[way].hash == h && std::memcmp(set[way].word, W, length) == 0)
      return &set[way];
  return memo_take(set, h, W, length, lowered, d, serial);
}

// lookup_g_word_hntagger_dic of the word when its slot does not hold the
// answer yet, kept in the slot when it fits.
template <typename Lower>
[[gnu::noinline]] int32_t memo_fill(hntagger_engine *e, word_memo *slot, int32_t *cls, const int32_t **tags,
                                    const char *W, int32_t merge, Lower &lowered, const hntagger_dic *d) {
  const char *L = lowered.L();
  const int32_t n = lookup_g_word_hntagger_dic(e->tags, cls, W, merge, L, lowered.F(), e->case_insensitive, d);
  *tags = e->tags->cells;
  if (slot != nullptr && n >= 0 && n <= 4) {
    // A word the dictionary does not take for a capitalised one gets the
    // same answer with either merge flag: both are kept at once.
    const bool capitalised = (W[0] != 0 || L[0] != 0) && (W[0] != L[0] || (W[0] != 0 && W[1] != L[1]));
    for (int32_t m = 0; m < 2; ++m) {
      if (m != merge && capitalised) continue;
      slot->known = static_cast<uint8_t>(slot->known | (1u << m));
      slot->nb_tags[m] = static_cast<uint8_t>(n);
      slot->cls[m] = *cls;
      for (int32_t k = 0; k < n; ++k) slot->tags[m][k] = e->tags->cells[k];
    }
  }
  return n;
}

// lookup_g_word_hntagger_dic of the word (L and F its lowered forms),
// through its memo slot when it has one; *tags is set to the answer's tags
// (the slot's, or the engine's table).
template <typename Lower>
inline int32_t memo_lookup(hntagger_engine *e, word_memo *slot, int32_t *cls, const int32_t **tags, const char *W,
                           int32_t merge, Lower &lowered, const hntagger_dic *d) {
  if (slot != nullptr && (slot->known >> merge) & 1) {
    *tags = slot->tags[merge];
    *cls = slot->cls[merge];
    return slot->nb_tags[merge];
  }
  return memo_fill(e, slot, cls, tags, W, merge, lowered, d);
}

// Writes n > 0 values to cells 0 .. n - 1 of a row: the last cell first, so
// that one growth check makes room for them all.
// put_row's way when the row is missing or short: the row made or grown.
[[gnu::noinline]] void put_new_row(dl2_tab *t, uint32_t row, const int32_t *values, int32_t n) {
  int32_t *last = put_cell(t, row, static_cast<uint32_t>(n - 1), values[n - 1]);
  // A few values: a plain loop rather than a call to copy them.
  if (last != nullptr)
    for (int32_t k = 0; k < n - 1; ++k) last[k - (n - 1)] = values[k];
}

// The row is there with room most times (rows are kept from sentence to
// sentence): written in place, inline.
[[gnu::always_inline]] inline void put_row(dl2_tab *t, uint32_t row, const int32_t *values, int32_t n) {
  if (auto *r = const_cast<dl_tab *>(row_at(t, row)); r != nullptr && static_cast<uint32_t>(n) <= r->size) {
    if (row > t->highest) t->highest = row;
    int32_t *cells = r->cells;
    for (int32_t k = 0; k < n; ++k) cells[k] = values[k];
    return;
  }
  put_new_row(t, row, values, n);
}

}  // namespace

void morpho_hntagger(hntagger_result *result, hntagger_internal *s, hntagger *tagger,
                     hntagger_engine *e) {
  const hntagger_dic *d = tagger->dic;
  ALPH_O *alph = d->tags_alph;
  bool sentence_start = true;
  const uint32_t words = result->nb_words;
  const bool memo = words > 0 && memo_ready(e, d, tagger->serial);
  const column word_code(s->word_code, words), forced_tag(s->forced_tag, words),
      forced_weight(s->forced_weight, words), second_class(s->second_class, words),
      preassigned(s->preassigned, words), dic_class(s->dic_class, words),
      nb_candidates(s->nb_candidates, words), default_tag(s->default_tag, words);
  auto words_of = [&](const auto &word_code, const auto &forced_tag, const auto &forced_weight,
                      const auto &second_class, const auto &preassigned, const auto &dic_class,
                      const auto &nb_candidates, const auto &default_tag) {
    for (uint32_t i = 0; i < words; ++i) {
      token *t = run_token(result, i);
      const char *W = t->word->buffer;
      lowered_word lowered{e, tagger, W};
      // The memo is keyed by the word's bytes (a word made from the text
      // holds no zero byte, so its length is its string's).
      word_memo *slot = memo ? memo_slot(e->work, W, t->word->length, lowered, d, tagger->serial) : nullptr;
      word_code.set(i, slot ? slot->code : word_code_of(e, d, tagger->serial, lowered.L()));
      forced_tag.set(i, NONE);
      forced_weight.set(i, NONE);
      second_class.set(i, NONE);
      preassigned.set(i, 0);
      // Tags that came with the token (compounds).
      if (t->mapped != nullptr && t->mapped->length > 0 && t->mapped_datum > 0) {
        dic_class.set(i, NONE);
        preassigned.set(i, 1);
        const char *name = get_buff_d_string(t->mapped);
        const char *end = name + t->mapped->length;
        int32_t c = 0;
        for (; c < t->mapped_datum && name < end; ++c) {
          uint32_t code = inString_alph_o(alph, name, nullptr);
          if (code == static_cast<uint32_t>(NONE) || code > d->highest_internal_tag)
            code = static_cast<uint32_t>(d->inc_class);
          put_cell(s->cand_tags, i, static_cast<uint32_t>(c), static_cast<int32_t>(code));
          put_cell(s->cand_weights, i, static_cast<uint32_t>(c), 0);
          if (c == 0) default_tag.set(i, static_cast<int32_t>(code));
          name += strlen(name) + 1;
        }
        nb_candidates.set(i, c);
        continue;
      }
      int32_t cls = NONE;
      const int32_t *tags = nullptr;
      memo_lookup(e, slot, &cls, &tags, W, 1, lowered, d);
      second_class.set(i, cls);
      int32_t n = memo_lookup(e, slot, &cls, &tags, W, sentence_start ? 1 : 0, lowered, d);
      dic_class.set(i, cls);
      if (n == 0) {
        const char *dash = strrchr(W, '-');
        if (dash != nullptr && dash != W && dash[1] != 0) {
          const size_t wl = strlen(W);
          const size_t p = static_cast<size_t>(dash - W) + 1;
          const char *L = lowered.L(), *F = lowered.F();
          const bool aligned = strlen(L) == wl && strlen(F) == wl;
          n = lookup_g_word_hntagger_dic(e->tags, &cls, W + p, i == 0 ? 1 : 0,
                                         aligned ? L + p : W + p, aligned ? F + p : W + p,
                                         e->case_insensitive, d);
          tags = e->tags->cells;
          dic_class.set(i, cls);
        }
      }
      bool next_starts = false;
      if (n > 0) {
        static constexpr int32_t kZeros[8] = {};
        nb_candidates.set(i, n);
        put_row(s->cand_tags, i, tags, n);
        if (n <= 8) {
          put_row(s->cand_weights, i, kZeros, n);
        } else {
          for (int32_t k = 0; k < n; ++k) put_cell(s->cand_weights, i, static_cast<uint32_t>(k), 0);
        }
        default_tag.set(i, tags[0]);
      } else {
        const shape by_shape = shape_candidate(t, W, lowered, d);
        nb_candidates.set(i, 1);
        put_row(s->cand_tags, i, &by_shape.tag, 1);
        put_row(s->cand_weights, i, &by_shape.weight, 1);
        default_tag.set(i, by_shape.tag);
        next_starts = by_shape.next_starts;
      }
      sentence_start = next_starts;
    }
  };
  if (all_made(word_code, forced_tag, forced_weight, second_class, preassigned, dic_class, nb_candidates,
               default_tag))
    words_of(made_column(word_code), made_column(forced_tag), made_column(forced_weight),
             made_column(second_class), made_column(preassigned), made_column(dic_class),
             made_column(nb_candidates), made_column(default_tag));
  else
    words_of(word_code, forced_tag, forced_weight, second_class, preassigned, dic_class, nb_candidates,
             default_tag);
}

void display_hntagger_internal(FILE *stream, hntagger_result *result, hntagger_internal *s,
                               hntagger *tagger) {
  fprintf(stream, "CURRENT INTERNAL: %u words\n", result->nb_words);
  d_string *name = init_d_string(32);
  for (uint32_t i = 0; i < result->nb_words; ++i) {
    // A run's offsets are its tokens' until the wrap-up.
    const token *t = run_token(result, i);
    fprintf(stream, "[%u(%d-%d)] %s: ", i, t->start, t->end, get_buff_d_string(t->word));
    for (int32_t k = 0; k < at(s->nb_candidates, i); ++k) {
      clear_d_string(name);
      getDString_alph_o(tagger->dic->tags_alph, name,
                        static_cast<uint32_t>(cell(s->cand_tags, i, static_cast<uint32_t>(k))));
      fprintf(stream, " (%s,%d)", get_buff_d_string(name),
              cell(s->cand_weights, i, static_cast<uint32_t>(k)));
    }
    fputs("\n", stream);
  }
  fputs("END OF INTERNAL\n\n", stream);
  free_d_string(name);
}

int32_t match_lexical_rules_hntagger(hntagger_result *result, hntagger_internal *s,
                                     hntagger *tagger, hntagger_engine *e) {
  const uint32_t n = result->nb_words;
  {
    const column groups(s->group_at_word, n + 1), starting(s->lex_starting_count, n + 1),
        ending(s->lex_ending_count, n + 1);
    for (uint32_t i = 0; i <= n; ++i) {
      groups.set(i, NONE);
      starting.set(i, 0);
      ending.set(i, 0);
    }
  }
  s->nb_groups = 0;
  s->nb_lex_concepts = 0;
  const hntagger_lexical *x = tagger->lexical;
  if (x == nullptr || x->patterns == nullptr) return 0;
  // The matcher writes its matches from cell 0 and reads none past them,
  // so the tables are not zeroed for each sentence.
  int32_t matches = match_string_fpat(e->positions, nullptr, e->values, get_buff_d_string(s->joined),
                                      x->patterns, 1);
  int32_t applied = 0;
  for (int32_t m = 0; m < matches; ++m) {
    const int32_t b0 = at(e->positions, 2 * static_cast<uint32_t>(m));
    const int32_t b1 = at(e->positions, 2 * static_cast<uint32_t>(m) + 1);
    if (b0 < 0 || b1 < b0 || static_cast<uint64_t>(b1) >= s->joined->length) continue;
    const int32_t h = at(s->char_words, static_cast<uint32_t>(b0));
    const int32_t o = at(s->char_words, static_cast<uint32_t>(b1)) - 1;
    if (h < 0 || o < h || static_cast<uint32_t>(o) >= n) continue;
    uint32_t concept_index = static_cast<uint32_t>(NONE);
    uint32_t rule = rule_of_pattern_hntagger_lexical(x, at(e->values, static_cast<uint32_t>(m)),
                                                     &concept_index);
    if (rule != static_cast<uint32_t>(NONE)) {
      const uint32_t len = x->rule_lengths[rule];
      const uint32_t weight = x->rule_weights[rule];
      const uint32_t eq = x->rule_equivalents[rule];
      const bool force = eq != static_cast<uint32_t>(NONE) || weight == HNTAGGER_FORCE_WEIGHT;
      // Only the words that have an output change.
      for (uint32_t k = 0; k < len && h + static_cast<int32_t>(k) <= o; ++k) {
        const uint32_t w = static_cast<uint32_t>(h) + k;
        const int32_t out = static_cast<int32_t>(get_at_static_dl2_tab(x->rule_outputs, rule, k));
        if (force) {
          const int32_t kept_default = at(s->default_tag, w);
          set_single(s, w, out, static_cast<int32_t>(HNTAGGER_FORCE_WEIGHT));
          set_at_dl_tab(s->default_tag, w, kept_default);
          set_at_dl_tab(s->forced_tag, w, out);
          set_at_dl_tab(s->forced_weight, w, static_cast<int32_t>(HNTAGGER_FORCE_WEIGHT));
          continue;
        }
        const int32_t count = at(s->nb_candidates, w);
        int32_t found = -1;
        for (int32_t c = 0; c < count && found < 0; ++c)
          if (cell(s->cand_tags, w, static_cast<uint32_t>(c)) == out) found = c;
        if (found >= 0) {
          if (cell(s->cand_weights, w, static_cast<uint32_t>(found)) < static_cast<int32_t>(weight))
            put_cell(s->cand_weights, w, static_cast<uint32_t>(found), static_cast<int32_t>(weight));
        } else {
          put_cell(s->cand_tags, w, static_cast<uint32_t>(count), out);
          put_cell(s->cand_weights, w, static_cast<uint32_t>(count), static_cast<int32_t>(weight));
          set_at_dl_tab(s->nb_candidates, w, count + 1);
        }
      }
      if (eq != static_cast<uint32_t>(NONE)) {
        const uint32_t g = static_cast<uint32_t>(s->nb_groups++);
        set_at_dl_tab(s->group_at_word, static_cast<uint32_t>(h), static_cast<int32_t>(g));
        set_at_dl_tab(s->group_tag, g, static_cast<int32_t>(eq));
        set_at_dl_tab(s->group_end, g, o);
      }
      ++applied;
      if (trace_hntagger) {
        printf("APPLIED LEXICAL RULES:\n<%d-%d>:\n", h, o);
        display_rule_hntagger_lexical(stdout, rule, x, tagger);
        printf("END OF APPLIED LEXICAL RULE\n");
      }
    }
    if (concept_index != static_cast<uint32_t>(NONE) && concept_index < x->nb_concepts) {
      const uint32_t c = static_cast<uint32_t>(s->nb_lex_concepts++);
      set_at_dl_tab(s->lex_concept_tag, c, x->concept_tags[concept_index]);
      set_at_dl_tab(s->lex_concept_first, c, h);
      set_at_dl_tab(s->lex_concept_last, c, o);
      int32_t sc = at(s->lex_starting_count, static_cast<uint32_t>(h));
      put_cell(s->lex_starting, static_cast<uint32_t>(h), static_cast<uint32_t>(sc), static_cast<int32_t>(c));
      set_at_dl_tab(s->lex_starting_count, static_cast<uint32_t>(h), sc + 1);
      int32_t ec = at(s->lex_ending_count, static_cast<uint32_t>(o));
      put_cell(s->lex_ending, static_cast<uint32_t>(o), static_cast<uint32_t>(ec), static_cast<int32_t>(c));
      set_at_dl_tab(s->lex_ending_count, static_cast<uint32_t>(o), ec + 1);
    }
  }
  return applied;
}

namespace {

// The flat copy of a list automaton's transitions, made when the scratch
// holds another automaton's or the automaton has changed since.
// The tables by label of the flat states with at least kDenseFrom
// transitions, over their labels below kDenseLabels (a greater label is
// still searched in the list), while all tables stay below kDenseCells
// cells. Not for lists that a walk stops in at a greater label without
// their being sorted: a table would find what the walk does not.
constexpr uint32_t kDenseFrom = 16, kDenseLabels = 65536, kDenseCells = 1u << 20;

void dense_tables(hntagger_engine_scratch *w, uint32_t nb_states) {
  using scratch = hntagger_engine_scratch;
  w->dense_at.assign(nb_states, scratch::kNoDense);
  w->dense_size.assign(nb_states, 0);
  w->dense.clear();
  if (w->flat_mode == 1) return;
  for (uint32_t s = 0; s < nb_states; ++s) {
    const uint32_t first = w->flat_first[s], last = w->flat_first[s + 1];
    if (last - first < kDenseFrom) continue;
    uint32_t top = 0;
    bool any = false;
    for (uint32_t k = first; k < last; ++k)
      if (w->flat_labels[k] < kDenseLabels) top = std::max(top, w->flat_labels[k]), any = true;
    if (!any || w->dense.size() + top + 1 > kDenseCells) continue;
    const auto base = static_cast<uint32_t>(w->dense.size());
    w->dense.resize(w->dense.size() + top + 1, static_cast<uint32_t>(NONE));
    // Backwards, so that the first transition of a label in list order is
    // the one kept.
    for (uint32_t k = last; k-- > first;)
      if (w->flat_labels[k] <= top) w->dense[base + w->flat_labels[k]] = w->flat_arrivals[k];
    w->dense_at[s] = base;
    w->dense_size[s] = top + 1;
  }
}

void flatten(hntagger_engine_scratch *w, const AT_L44 *a, uint64_t serial) {
  if (w->flat_serial == serial && w->flat_of == a && w->flat_state_table == a->state && w->flat_states == a->nb_states &&
      w->flat_trans == a->nb_trans &&
      w->flat_nodes == a->nb_nodes && w->flat_unsorted == a->unsorted)
    return;
  bool ascending = true;
  w->flat_first.assign(a->nb_states + 1, 0);
  w->flat_labels.clear();
  w->flat_arrivals.clear();
  for (uint32_t s = 0; s < a->nb_states; ++s) {
    w->flat_first[s] = static_cast<uint32_t>(w->flat_labels.size());
    for (uint32_t n = a->state[s].first; n != 0;) {
      const node_at_l44 *node = node_at_l44_of(a, n);
      if (w->flat_labels.size() > w->flat_first[s] && w->flat_labels.back() > node->label) ascending = false;
      w->flat_labels.push_back(node->label);
      w->flat_arrivals.push_back(node->arrival);
      n = node->next;
    }
  }
  w->flat_first[a->nb_states] = static_cast<uint32_t>(w->flat_labels.size());
  w->flat_mode = a->unsorted ? 0 : ascending ? 2 : 1;
  dense_tables(w, a->nb_states);
  // What a step from each state reads, side by side.
  w->flat_rows.resize(a->nb_states);
  for (uint32_t st = 0; st < a->nb_states; ++st)
    w->flat_rows[st] = {w->dense_size[st], w->dense_at[st], w->flat_first[st], w->flat_first[st + 1]};
  w->flat_serial = serial;
  w->flat_of = a;
  w->flat_state_table = a->state;
  w->flat_states = a->nb_states;
  w->flat_trans = a->nb_trans;
  w->flat_nodes = a->nb_nodes;
  w->flat_unsorted = a->unsorted;
}

// The target of the rule automaton from a state on a symbol, or none,
// through the automaton's own transition calls.
inline uint32_t rule_step(FSOBJECT *aut, hntagger_engine_scratch *w, uint32_t state, uint32_t symbol) {
  if (w->cursor == nullptr || w->cursor_owner != aut) {
    if (w->cursor != nullptr) w->cursor_owner->freeTransX(w->cursor_owner, w->cursor);
    w->cursor = aut->getTransX(aut);
    w->cursor_owner = aut;
  }
  void *c = aut->firstTransLetX(aut, w->cursor, state, symbol, 0);
  return c == nullptr ? static_cast<uint32_t>(NONE) : aut->arrStateX(aut, c);
}

void apply_rule(hntagger_result *result, hntagger_internal *s, hntagger *tagger,
                hntagger_engine_scratch *w, uint32_t entry, uint32_t rule) {
  const uint32_t weight = tagger->rule_weights[rule];
  const uint32_t len = tagger->rule_lengths[rule];
  if (trace_hntagger) {
    printf("TRACE: match rule %u\n", rule);
    display_rule_hntagger(stdout, rule, tagger);
  }
  std::vector<int32_t> &words = w->trace_words;
  words.clear();
  uint32_t e = entry;
  bool ended = false;
  for (uint32_t p = len; p-- > 0;) {
    const chart_entry &en = w->chart[e];
    if (en.word != NONE && !ended) {
      words.push_back(en.word);
      if (en.unit) {
        if (trace_hntagger) printf("compound: no output\n");
      } else if (weight != HNTAGGER_FORCE_WEIGHT) {
        const int32_t out = static_cast<int32_t>(get_at_static_dl2_tab(tagger->rule_outputs, rule, p));
        const uint32_t wi = static_cast<uint32_t>(en.word);
        // A consumed candidate changes only when it is the position's output.
        int32_t c = en.cand;
        if (c != NONE && cell(s->cand_tags, wi, static_cast<uint32_t>(c)) != out) c = NONE;
        if (c == NONE && en.cand == NONE) {
          const int32_t count = at(s->nb_candidates, wi);
          for (int32_t k = 0; k < count; ++k)
            if (cell(s->cand_tags, wi, static_cast<uint32_t>(k)) == out) {
              c = k;
              break;
            }
        }
        if (c != NONE && cell(s->cand_weights, wi, static_cast<uint32_t>(c)) < static_cast<int32_t>(weight))
          put_cell(s->cand_weights, wi, static_cast<uint32_t>(c), static_cast<int32_t>(weight));
      }
      if (en.prev == NONE) ended = true;
      else e = static_cast<uint32_t>(en.prev);
    }
  }
  if (trace_hntagger) {
    printf("INPUT:");
    for (size_t k = words.size(); k-- > 0;)
      printf("%s(%d)", get_buff_d_string(run_token(result, static_cast<uint32_t>(words[k]))->word), words[k]);
    printf("\nEND OF RULE MATCH\n\n");
  }
}

}  // namespace

namespace {

// The chart over the sentence's words: at each word, every entry alive
// (the rule automaton's state after the words it consumed) is fed the
// word's own code and each candidate tag, or its lexical group's tag as one
// symbol; an entry in a final state applies its rule. `from(state)` gives
// the step from a state (its arrival on a symbol, or none), `type_of` a
// state's final value. The chart and the two lists keep their room from
// run to run (their sizes are their room, grown only), so a word makes
// room once for all it may add and then writes in place.
template <typename From, typename Type>
void run_chart(hntagger_result *result, hntagger_internal *s, hntagger *tagger, hntagger_engine_scratch *w,
               From from, Type type_of) {
  std::vector<chart_entry> &chart = w->chart;
  std::vector<uint32_t> *lists[2] = {&w->current, &w->next};
  std::vector<std::pair<int32_t, int32_t>> &symbols = w->symbols;
  auto room = [](auto &v, size_t n) {
    if (v.size() < n) v.resize(std::max(n, 2 * v.size()));
  };
  room(chart, 2);
  room(*lists[0], 2);
  room(symbols, 1);
  chart_entry *C = chart.data();
  size_t chart_room = chart.size();
  std::pair<int32_t, int32_t> *sym = symbols.data();
  size_t symbol_room = symbols.size();
  int side = 0;  // the list of the live entries
  uint32_t *cur = lists[0]->data();
  uint32_t used = 0;  // chart entries
  size_t live = 0;    // entries in cur
  C[used] = {0, NONE, NONE, NONE, false};
  cur[live++] = used++;
  if (const int32_t sep = tagger->dic->sep_class; sep != NONE) {
    const uint32_t to = from(0)(static_cast<uint32_t>(sep));
    if (to != static_cast<uint32_t>(NONE)) {
      C[used] = {to, NONE, NONE, NONE, false};
      cur[live++] = used++;
    }
  }
  const uint32_t n = result->nb_words;
  const uint32_t nb_rules = tagger->nb_rules;
  // The earlier stages' tables, made room for the same words.
  const column groups(s->group_at_word, n + 1), codes(s->word_code, n), counts(s->nb_candidates, n);
  for (uint32_t i = 0; i <= n;) {
    const int32_t group = i < n ? groups.get(i) : NONE;
    // The symbols every entry is fed at this word, with the candidate each
    // stands for (none for the word's code); none of them is none.
    size_t nb_symbols = 0;
    bool unit = false;
    if (i < n) {
      if (group == NONE) {
        const int32_t count = counts.get(i);
        if (const size_t most = static_cast<size_t>(count > 0 ? count : 0) + 1; most > symbol_room) {
          room(symbols, most);
          sym = symbols.data();
          symbol_room = symbols.size();
        }
        if (const int32_t code = codes.get(i); code != NONE) sym[nb_symbols++] = {code, NONE};
        // The row read as cell() reads it: a cell beyond it is 0.
        if (const dl_tab *tags = row_at(s->cand_tags, i); tags != nullptr) {
          const int32_t *cells = tags->cells;
          const uint32_t size = tags->size;
          for (int32_t c = 0; c < count; ++c)
            if (const int32_t tag = static_cast<uint32_t>(c) < size ? cells[c] : 0; tag != NONE)
              sym[nb_symbols++] = {tag, c};
        }
      } else {
        if (const int32_t tag = at(s->group_tag, static_cast<uint32_t>(group)); tag != NONE)
          sym[nb_symbols++] = {tag, NONE};
        unit = true;
      }
    }
    // Room for the fresh entry and every feed.
    const size_t most = 1 + live * nb_symbols;
    if (used + most > chart_room) {
      room(chart, used + most);
      C = chart.data();
      chart_room = chart.size();
    }
    std::vector<uint32_t> &out = *lists[1 - side];
    room(out, most);
    uint32_t *N = out.data();
    C[used] = {0, NONE, NONE, NONE, false};
    size_t nn = 0;
    N[nn++] = used++;
    for (size_t k = 0; k < live; ++k) {
      const uint32_t en = cur[k];
      const uint32_t state = C[en].state;
      const int32_t type = type_of(state);
      if (type > 0 && static_cast<uint32_t>(type) <= nb_rules)
        apply_rule(result, s, tagger, w, en, static_cast<uint32_t>(type - 1));
      if (nb_symbols == 0) continue;
      const auto step = from(state);
      for (size_t y = 0; y < nb_symbols; ++y) {
        const uint32_t to = step(static_cast<uint32_t>(sym[y].first));
        if (to == static_cast<uint32_t>(NONE)) continue;
        C[used] = {to, static_cast<int32_t>(en), static_cast<int32_t>(i), sym[y].second, unit};
        N[nn++] = used++;
      }
    }
    side = 1 - side;
    cur = N;
    live = nn;
    i = group == NONE ? i + 1 : static_cast<uint32_t>(at(s->group_end, static_cast<uint32_t>(group))) + 1;
  }
}

// The steps from one state of a flat automaton: the arrival of the first
// transition in list order with the label, as the automaton's own list
// walk finds it: from the state's table when it has one and the label is
// within it, else from its list.
struct flat_from {
  const hntagger_engine_scratch::flat_row *row;
  const uint32_t *dense, *labels, *arrivals;
  int32_t mode;
  uint32_t operator()(uint32_t symbol) const {
    // A state without a table has dense_size 0.
    if (symbol < row->dense_size) return dense[row->dense_at + symbol];
    uint32_t k = row->first;
    const uint32_t last = row->last;
    if (mode == 2) {
      k = static_cast<uint32_t>(std::lower_bound(labels + k, labels + last, symbol) - labels);
      return k < last && labels[k] == symbol ? arrivals[k] : static_cast<uint32_t>(NONE);
    }
    for (; k < last; ++k) {
      if (labels[k] == symbol) return arrivals[k];
      if (mode == 1 && labels[k] > symbol) break;
    }
    return static_cast<uint32_t>(NONE);
  }
};

}  // namespace

void match_grammatical_rules_hntagger(hntagger_result *result, hntagger_internal *s,
                                      hntagger *tagger, hntagger_engine *e) {
  FSOBJECT *aut = tagger->rule_aut;
  if (aut == nullptr || tagger->nb_rules == 0) return;
  hntagger_engine_scratch *w = e->work;
  if (aut->type == 649345) {
    const AT_L44 *a = static_cast<const AT_L44 *>(aut->fso_object);
    flatten(w, a, tagger->serial);
    const uint32_t flat_states = a->nb_states;
    // The flat tables read in place: the chart's writes do not move them.
    // A state beyond them has no transition.
    static constexpr hntagger_engine_scratch::flat_row kNoRow{};
    const hntagger_engine_scratch::flat_row *rows = w->flat_rows.data();
    const uint32_t *dense = w->dense.data(), *labels = w->flat_labels.data(), *arrivals = w->flat_arrivals.data();
    const int32_t mode = w->flat_mode;
    auto from = [=](uint32_t state) {
      return flat_from{state < flat_states ? rows + state : &kNoRow, dense, labels, arrivals, mode};
    };
    // A flat automaton's state types are read from its state table, as its
    // stateType reads them.
    auto type_of = [=](uint32_t state) { return state < flat_states ? a->state[state].type : aut->stateType(aut, state); };
    run_chart(result, s, tagger, w, from, type_of);
    return;
  }
  auto from = [=](uint32_t state) { return [=](uint32_t symbol) { return rule_step(aut, w, state, symbol); }; };
  auto type_of = [=](uint32_t state) { return aut->stateType(aut, state); };
  run_chart(result, s, tagger, w, from, type_of);
  // The cursor belongs to this tagger's automaton: it does not outlive the
  // stage.
  if (w->cursor != nullptr) w->cursor_owner->freeTransX(w->cursor_owner, w->cursor);
  w->cursor = nullptr;
  w->cursor_owner = nullptr;
}

namespace {

// The name of a tag code as the wrap-up writes it: read from the tags'
// alphabet the first time the engine meets the code with this tagger, then
// kept (a tagger's tags repeat from word to word). `scratch` holds a name
// that is not kept.
const char *tag_name(hntagger_engine *e, const hntagger_dic *d, uint64_t serial, int32_t tag,
                     d_string *scratch) {
  hntagger_engine_scratch *w = e->work;
  const uint32_t count = d->tags_alph != nullptr ? d->tags_alph->nbStrings(d->tags_alph) : 0;
  if (w->names_serial != serial || w->names_of != d->tags_alph || w->names_count != count) {
    // The key is set once both tables have their room: when memory runs
    // out in between, the next run makes them again instead of reading a
    // table shorter than the key says.
    w->names_serial = 0;
    w->names_of = nullptr;
    w->tag_names.assign(count, std::string());
    w->tag_named.assign(count, 0);
    w->names_serial = serial;
    w->names_of = d->tags_alph;
    w->names_count = count;
  }
  clear_d_string(scratch);
  if (tag < 0 || static_cast<uint32_t>(tag) >= count) {
    getDString_alph_o(d->tags_alph, scratch, static_cast<uint32_t>(mapped_tag_hntagger_dic(d, tag)));
    return get_buff_d_string(scratch);
  }
  const auto c = static_cast<uint32_t>(tag);
  if (w->tag_named[c] == 0) {
    getDString_alph_o(d->tags_alph, scratch, static_cast<uint32_t>(mapped_tag_hntagger_dic(d, tag)));
    w->tag_names[c].assign(get_buff_d_string(scratch), scratch->length);
    w->tag_named[c] = 1;
  }
  return w->tag_names[c].c_str();
}

using root_memo = hntagger_engine_scratch::root_memo;

// The engine's root entries for the dictionary, emptied when they were
// found in another or it changed since.
root_memo *root_memos(hntagger_engine *e, const hntagger_dic *d, uint64_t serial) {
  hntagger_engine_scratch *w = e->work;
  if (w->roots_serial != serial || w->roots_of != d || w->roots_pool != d->pool ||
      w->roots_starts != d->class_starts || w->roots_entries != d->entry_count || w->root_memos.empty()) {
    w->root_memos.assign(hntagger_engine_scratch::kRootSlots, root_memo{});
    w->roots_serial = serial;
    w->roots_of = d;
    w->roots_pool = d->pool;
    w->roots_starts = d->class_starts;
    w->roots_entries = d->entry_count;
  }
  return w->root_memos.data();
}

// The memo's entry for a class, second class and tag, found in the
// dictionary the first time.
[[gnu::noinline]] void fill_root_memo(root_memo &m, int32_t cls, int32_t second, int32_t tag, const hntagger_dic *d) {
  uint32_t cut = 0;
  const char *appendix = nullptr;
  m.found = root_entry_hntagger_dic(&cut, &appendix, cls, tag, d) != 0 ||
            root_entry_hntagger_dic(&cut, &appendix, second, tag, d) != 0;
  m.cut = cut;
  m.appendix = appendix;
  m.appendix_length = appendix != nullptr ? strlen(appendix) : 0;
  m.cls = cls, m.second = second, m.tag = tag;
  m.filled = true;
}

// The root the entry makes of the word into `root`, and true; false when
// the word is too short for its cut.
[[gnu::noinline]] bool make_root(d_string *root, const char *W, const root_memo &m) {
  const uint32_t cut = m.cut;
  const char *appendix = m.appendix;
  const size_t len = strlen(W);
  if (cut > len) return false;
  // The kept bytes and the appendix written at once when the room is there
  // (no temporary copy: runs allocate nothing once warm).
  const size_t kept = len - cut, total = kept + m.appendix_length;
  if (total < root->capacity) {
    std::memcpy(root->buffer, W, kept);
    std::memcpy(root->buffer + kept, appendix, m.appendix_length);
    root->buffer[total] = 0;
    root->length = total;
    return true;
  }
  strncpy_d_string(root, W, kept);
  strcat_d_string(root, appendix);
  return true;
}

// The root the dictionary gives the word for its tag into `root`, and
// true; false when it is the word itself (no entry of either class has the
// tag, or an entry leaves the word as it is). The entry is read through
// the engine's root memos; most words are answered inline.
inline bool root_apart(d_string *root, const char *W, int32_t cls, int32_t second, int32_t tag,
                       const hntagger_dic *d, root_memo *memos) {
  const uint32_t h = (static_cast<uint32_t>(cls) * 2654435761u ^ static_cast<uint32_t>(second) * 40503u ^
                      static_cast<uint32_t>(tag) * 2246822519u) &
                     (hntagger_engine_scratch::kRootSlots - 1);
  root_memo &m = memos[h];
  if (!m.filled || m.cls != cls || m.second != second || m.tag != tag) fill_root_memo(m, cls, second, tag, d);
  if (!m.found || (m.cut == 0 && m.appendix[0] == 0)) return false;
  return make_root(root, W, m);
}

// Where a sentence's words go in the whole text's run: the whole run's
// state, and the sentence's number.
struct sentence_place {
  hntagger_internal *whole;
  int32_t number;
};

// The wrap-up of a run's words into `into` from its word `first` on, their
// offsets moved by `offset`: the run's own result when it is tagged alone,
// the whole text's when a sentence is, so that a sentence's words, tags and
// roots are written once rather than written and copied. A word's text is
// its token record's; its tag name is its code's, kept once per code in
// `into`, or the token's mapped name; only a root that differs from the
// word is written. With a place, each word also takes its place in the
// whole text (its token record's offsets and numbers) and in the whole
// run's state (its word code and tag code, no lexical concept yet), in the
// same pass.
void wrap_up_into(hntagger_result *result, hntagger_internal *s, hntagger *tagger,
                  hntagger_engine *e, hntagger_result *into, uint32_t first, int32_t offset,
                  const sentence_place *place = nullptr) {
  const hntagger_dic *d = tagger->dic;
  d_string *root = e->scratch;
  d_string *name = e->first_lower;
  const uint32_t codes = d->tags_alph != nullptr ? d->tags_alph->nbStrings(d->tags_alph) : 0;
  const uint32_t words = result->nb_words;
  root_memo *memos = root_memos(e, d, tagger->serial);
  const column tag_codes(result->tag_codes, words), kept_at(into->kept, first + words),
      offsets(into->offsets, 2 * (first + words));
  // The dictionary stage's tables, made room for the same words.
  const column preassigned(s->preassigned, words), nb_candidates(s->nb_candidates, words),
      forced_tag(s->forced_tag, words), default_tag(s->default_tag, words), dic_class(s->dic_class, words),
      second_class(s->second_class, words), word_code(s->word_code, words);
  hntagger_internal *whole = place != nullptr ? place->whole : nullptr;
  const uint32_t last = first + words;
  const column whole_code(whole != nullptr ? whole->word_code : nullptr, last),
      whole_tags(whole != nullptr ? into->tag_codes : nullptr, last),
      starting(whole != nullptr ? whole->lex_starting_count : nullptr, last + 1),
      ending(whole != nullptr ? whole->lex_ending_count : nullptr, last + 1);
  auto words_of = [&](const auto &tag_codes, const auto &kept_at, const auto &offsets, const auto &preassigned,
                      const auto &nb_candidates, const auto &forced_tag, const auto &default_tag,
                      const auto &dic_class, const auto &second_class, const auto &word_code,
                      const auto &whole_code, const auto &whole_tags, const auto &starting, const auto &ending) {
    for (uint32_t i = 0; i < words; ++i) {
      token *t = run_token(result, i);
      const char *W = t->word->buffer;
      const uint32_t o = first + i;
      int32_t kept = 0;
      if (preassigned.get(i) != 0) {
        const int32_t tag = cell(s->cand_tags, i, 0);
        tag_codes.set(i, tag);
        whole_tags.set(o, tag);
        kept = HNTAGGER_KEPT_MAPPED_NAME;
      } else {
        const int32_t count = nb_candidates.get(i);
        int32_t best = -1, best_weight = 0;
        // The word's row of weights read in place (as get_at_dl2_tab reads it:
        // a missing row is none, a cell beyond it 0).
        const auto *weights = static_cast<const dl_tab *>(get_at_dp_tab(s->cand_weights->rows, i));
        for (int32_t c = 0; c < count; ++c) {
          const int32_t wgt = weights == nullptr ? NONE : get_at_dl_tab(weights, static_cast<uint32_t>(c));
          if (best < 0 || wgt > best_weight) best = c, best_weight = wgt;
        }
        if (best >= 0 && best_weight > 0) forced_tag.set(i, cell(s->cand_tags, i, static_cast<uint32_t>(best)));
        const int32_t forced = forced_tag.get(i);
        const int32_t tag = forced != NONE ? forced : default_tag.get(i);
        tag_codes.set(i, tag);
        whole_tags.set(o, tag);
        if (root_apart(root, W, dic_class.get(i), second_class.get(i), tag, d, memos)) {
          set_at_d_strings(into->roots, o, get_buff_d_string(root));
          kept |= HNTAGGER_KEPT_ROOT;
        }
        if (tag >= 0 && static_cast<uint32_t>(tag) < codes) {
          const auto c = static_cast<uint32_t>(tag);
          if (at(into->code_named, c) != into->names_generation) {
            set_at_d_strings(into->code_names, c, tag_name(e, d, tagger->serial, tag, name));
            set_at_dl_tab(into->code_named, c, into->names_generation);
          }
        } else {
          set_at_d_strings(into->tag_names, o, tag_name(e, d, tagger->serial, tag, name));
          kept |= HNTAGGER_KEPT_NAME;
        }
      }
      kept_at.set(o, kept);
      offsets.set(2 * o, t->start + offset);
      offsets.set(2 * o + 1, t->end + offset);
      if (place != nullptr) {
        t->word_start = static_cast<int32_t>(o);
        t->word_end = static_cast<int32_t>(o) + 1;
        t->start += offset;
        t->end += offset;
        t->sent_id = place->number;
        whole_code.set(o, word_code.get(i));
        starting.set(o, 0);
        ending.set(o, 0);
      }
    }
  };
  // A sentence's columns have their room most times: its words are
  // written without the checks.
  if (place != nullptr && all_made(tag_codes, kept_at, offsets, preassigned, nb_candidates, forced_tag, default_tag,
                                   dic_class, second_class, word_code, whole_code, whole_tags, starting, ending))
    words_of(made_column(tag_codes), made_column(kept_at), made_column(offsets), made_column(preassigned),
             made_column(nb_candidates), made_column(forced_tag), made_column(default_tag), made_column(dic_class),
             made_column(second_class), made_column(word_code), made_column(whole_code), made_column(whole_tags),
             made_column(starting), made_column(ending));
  else
    words_of(tag_codes, kept_at, offsets, preassigned, nb_candidates, forced_tag, default_tag, dic_class,
             second_class, word_code, whole_code, whole_tags, starting, ending);
  if (place != nullptr) {
    starting.set(last, 0);
    ending.set(last, 0);
    into->nb_words = last;
  }
}

}  // namespace

void wrap_up_hntagger_internal(hntagger_result *result, hntagger_internal *s, hntagger *tagger,
                               hntagger_engine *e) {
  wrap_up_into(result, s, tagger, e, result, 0, 0);
}

// ---------------------------------------------------------------------------
// Runs

namespace {

// A run's stages up to the wrap-up.
void run_stages(hntagger_result *result, const char *text, hntagger *tagger, hntagger_engine *e,
                tokenizer_o *tk) {
  // A sentence's result holds only its count and tag codes: its words,
  // names and roots are the whole text's result's, so there is nothing
  // else to empty.
  if (result->run_words == nullptr) clear_hntagger_result(result);
  else result->nb_words = 0;
  clear_hntagger_internal(e->state);
  e->by_sentence = 0;
  tokenize_hntagger(result, e->state, text, tagger, e, tk);
  morpho_hntagger(result, e->state, tagger, e);
  if (trace_hntagger) {
    printf("AFTER MORPHO:\n");
    display_hntagger_internal(stdout, result, e->state, tagger);
  }
  if (!disable_lexical) {
    match_lexical_rules_hntagger(result, e->state, tagger, e);
    if (trace_hntagger) {
      printf("AFTER LEXICAL:\n");
      display_hntagger_internal(stdout, result, e->state, tagger);
    }
  } else {
    // No groups and no lexical concepts from an earlier run.
    for (uint32_t i = 0; i <= result->nb_words; ++i) {
      set_at_dl_tab(e->state->group_at_word, i, NONE);
      set_at_dl_tab(e->state->lex_starting_count, i, 0);
      set_at_dl_tab(e->state->lex_ending_count, i, 0);
    }
    e->state->nb_groups = 0;
    e->state->nb_lex_concepts = 0;
  }
  if (!disable_rules && tagger->nb_rules > 0) {
    match_grammatical_rules_hntagger(result, e->state, tagger, e);
    if (trace_hntagger) {
      printf("AFTER GRAMMATICAL RULES:\n");
      display_hntagger_internal(stdout, result, e->state, tagger);
    }
  }
}

}  // namespace

uint32_t tag_string_hntagger_internal(hntagger_result *result, const char *text, hntagger *tagger,
                                      hntagger_engine *e, tokenizer_o *tk) {
  run_stages(result, text, tagger, e, tk);
  wrap_up_hntagger_internal(result, e->state, tagger, e);
  return result->nb_words;
}

namespace {

// Appends the sentence's lexical concepts to the whole run's state,
// shifted to the whole run's word numbers (the wrap-up placed its words).
void append_concepts(hntagger_internal *whole, const hntagger_internal *s, uint32_t first) {
  for (int32_t c = 0; c < s->nb_lex_concepts; ++c) {
    const uint32_t k = static_cast<uint32_t>(whole->nb_lex_concepts++);
    const uint32_t h = first + static_cast<uint32_t>(at(s->lex_concept_first, static_cast<uint32_t>(c)));
    const uint32_t o = first + static_cast<uint32_t>(at(s->lex_concept_last, static_cast<uint32_t>(c)));
    set_at_dl_tab(whole->lex_concept_tag, k, at(s->lex_concept_tag, static_cast<uint32_t>(c)));
    set_at_dl_tab(whole->lex_concept_first, k, static_cast<int32_t>(h));
    set_at_dl_tab(whole->lex_concept_last, k, static_cast<int32_t>(o));
    int32_t sc = at(whole->lex_starting_count, h);
    put_cell(whole->lex_starting, h, static_cast<uint32_t>(sc), static_cast<int32_t>(k));
    set_at_dl_tab(whole->lex_starting_count, h, sc + 1);
    int32_t ec = at(whole->lex_ending_count, o);
    put_cell(whole->lex_ending, o, static_cast<uint32_t>(ec), static_cast<int32_t>(k));
    set_at_dl_tab(whole->lex_ending_count, o, ec + 1);
  }
}

// The joined string of every word of the result, for the string patterns.
void join_words(hntagger_internal *whole, const hntagger_result *r) {
  d_string *joined = whole->joined;
  clear_d_string(joined);
  uint32_t pos = 0;
  for (uint32_t i = 0; i < r->nb_words; ++i) {
    d_string *text = si_token(r->words, i)->word;
    const char *word = get_buff_d_string(text);
    const auto bytes = static_cast<uint32_t>(text->length);
    // The '/' and every byte of the word belong to word i; the last cell
    // first, so one growth check makes room for them all.
    if (set_at_dl_tab(whole->char_words, pos + bytes, static_cast<int32_t>(i)) != nullptr)
      std::fill_n(whole->char_words->cells + pos, bytes, static_cast<int32_t>(i));
    pos += bytes + 1;
    add_joined(joined, word, bytes);
  }
  set_at_dl_tab(whole->char_words, pos, static_cast<int32_t>(r->nb_words));
  d_string_add_char(joined, '/');
}

}  // namespace

uint32_t tag_string_hntagger_with_stkzo(hntagger_result *result, const char *text,
                                        hntagger *tagger, hntagger_engine *e, tokenizer_o *tk,
                                        sentence_tkzo *stk) {
  clear_hntagger_result(result);
  if (e->sentence_result == nullptr) {
    e->sentence_result = init_hntagger_result(tagger);
    ++e->sentence_result->ref_count;
  }
  if (e->whole == nullptr) {
    e->whole = init_hntagger_internal();
    ++e->whole->ref_count;
  }
  e->whole->nb_lex_concepts = 0;
  e->whole->nb_groups = 0;
  // The whole text is kept, so that concept texts can be cut from it.
  strcpy_d_string(result->text, text);
  const bool given = e->sentence_cursor != nullptr && e->cursor_tkzo == stk;
  sentence_token *cursor = given ? e->sentence_cursor : kept_cursor(e, stk);
  if (cursor == nullptr) return 0;
  int32_t number = 0;
  hntagger_result *sentence = e->sentence_result;
  for (sentence_token *s = first_token_sentence_tkzo(cursor, text, stk, e->ltk); s != nullptr;
       s = next_token_sentence_tkzo(cursor, text, stk, e->ltk)) {
    const uint32_t first = result->nb_words;
    const int32_t offset = get_start_sentence_token(s);
    sentence->run_words = result->words;
    sentence->run_base = first;
    run_stages(sentence, get_buff_sentence_token(s), tagger, e, tk);
    const sentence_place place{e->whole, number++};
    wrap_up_into(sentence, e->state, tagger, e, result, first, offset, &place);
    append_concepts(e->whole, e->state, first);
  }
  sentence->run_words = nullptr;
  e->whole_joined = 0;
  e->by_sentence = 1;
  return result->nb_words;
}

void join_whole_run_hntagger(hntagger_engine *e, const hntagger_result *result) {
  if (!e->by_sentence || e->whole == nullptr || e->whole_joined) return;
  join_words(e->whole, result);
  e->whole_joined = 1;
}

void set_sentence_cursor_hntagger_engine(hntagger_engine *e, sentence_tkzo *stk,
                                         sentence_token *cursor) {
  e->sentence_cursor = cursor;
  e->cursor_tkzo = cursor != nullptr ? stk : nullptr;
}

void share_hntagger(hntagger *tagger) {
  if (tagger != nullptr && tagger->rule_aut != nullptr && tagger->rule_aut->type == FSO_TYPE_AT_L44)
    share_at_l44(static_cast<AT_L44 *>(tagger->rule_aut->fso_object));
}

uint32_t tag_string_hntagger(hntagger_result *result, const char *text, hntagger *tagger,
                             hntagger_engine *e, tokenizer_o *tk, sentence_tkzo *stk) {
  sentence_tkzo *sentences = stk != nullptr ? stk : tagger->stkzo;
  if (sentences != nullptr) return tag_string_hntagger_with_stkzo(result, text, tagger, e, tk, sentences);
  return tag_string_hntagger_internal(result, text, tagger, e, tk);
}

uint32_t tag_string_with_encoding_hntagger(hntagger_result *result, const char *text,
                                           hntagger *tagger, hntagger_engine *e, tokenizer_o *tk,
                                           void *, sentence_tkzo *stk) {
  utf8_to_iso_8859_1_map_d_string(e->conversion, e->map, text);
  // The converted text is tagged from a copy: the run reuses the scratch.
  std::string latin(get_buff_d_string(e->conversion), e->conversion->length);
  const uint32_t n = tag_string_hntagger(result, latin.c_str(), tagger, e, tk, stk);
  // Concepts are matched over the words as tagged, before they become the
  // caller's bytes.
  join_whole_run_hntagger(e, result);
  strcpy_d_string(result->text, text);
  const uint32_t map_size = e->map->size;
  const char *utf8 = text;
  for (uint32_t i = 0; i < n; ++i) {
    const int32_t s = get_start_hntagger_result(result, i);
    const int32_t end = get_end_hntagger_result(result, i);
    if (s < 0 || end + 1 < 0 || static_cast<uint32_t>(end) + 1 >= map_size) continue;
    const int32_t us = at(e->map, static_cast<uint32_t>(s));
    const int32_t ue = at(e->map, static_cast<uint32_t>(end) + 1) - 1;
    set_at_dl_tab(result->offsets, 2 * i, us);
    set_at_dl_tab(result->offsets, 2 * i + 1, ue);
    if (ue >= us) {
      token *t = si_token(result->words, i);
      // The root stays as tagged: one that was the word is written apart
      // before the word becomes the caller's bytes.
      if ((at(result->kept, i) & HNTAGGER_KEPT_ROOT) == 0) {
        set_at_d_strings(result->roots, i, get_buff_d_string(t->word));
        set_at_dl_tab(result->kept, i, at(result->kept, i) | HNTAGGER_KEPT_ROOT);
      }
      strncpy_d_string(t->word, utf8 + us, static_cast<uint64_t>(ue - us + 1));
      t->start = us;
      t->end = ue;
    }
  }
  return n;
}

int32_t lookup_single_word_hntagger(d_string *out, const char *word, hntagger *tagger,
                                    hntagger_result *result, hntagger_engine *e, tokenizer_o *tk) {
  clear_hntagger_result(result);
  clear_hntagger_internal(e->state);
  tokenize_hntagger(result, e->state, word, tagger, e, tk);
  clear_d_string(out);
  int32_t cls = NONE;
  int32_t n = lookup_g_word_hntagger_dic(e->tags, &cls, word, 0, word, word, e->case_insensitive,
                                         tagger->dic);
  d_string *root = e->scratch;
  d_string *name = e->first_lower;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t tag = e->tags->cells[k];
    get_root_from_code_hntagger_dic(root, 0, cls, tag, result, e->state, tagger);
    clear_d_string(name);
    getDString_alph_o(tagger->dic->tags_alph, name, static_cast<uint32_t>(tag));
    strcat_d_string(out, get_buff_d_string(root));
    strcat_d_string(out, ":");
    strcat_d_string(out, get_buff_d_string(name) + (name->length > 0 ? 1 : 0));
    strcat_d_string(out, ",");
  }
  return n > 0 ? 1 : 0;
}

hntagger_engine_scratch::~hntagger_engine_scratch() {
  if (cursor != nullptr && cursor_owner != nullptr) cursor_owner->freeTransX(cursor_owner, cursor);
}

// ---------------------------------------------------------------------------
// Words without their tags

namespace {

// A tag's name as the result reports it: the stored name past its mark.
bool reported_as(const char *stored, const std::string &name) {
  const char *reported = stored[0] != 0 ? stored + 1 : stored;
  return name == reported;
}

// Whether the tagger gives the name only through its tokens (1) or may
// give it otherwise (0), and whether its newline class has it; read once
// for the tagger and the name, as the wrap-up names tags.
bool named_only_by_tokens(hntagger_engine *e, hntagger *tagger, const std::string &name) {
  hntagger_engine_scratch *w = e->work;
  const hntagger_dic *d = tagger->dic;
  const hntagger_lexical *x = tagger->lexical;
  const uint32_t tags = d->tags_alph != nullptr ? d->tags_alph->nbStrings(d->tags_alph) : 0;
  if (w->named_made && w->named_serial == tagger->serial && w->named_dic == d &&
      w->named_lexical == x && w->named_entries == d->entry_count && w->named_tags == tags &&
      w->named_name == name)
    return w->named_by_tokens != 0;
  w->named_made = false;
  d_string *scratch = e->first_lower;
  std::vector<int8_t> known(tags, -1);  // per code: unknown, no, yes
  auto has_name = [&](int32_t tag) {
    if (tag >= 0 && static_cast<uint32_t>(tag) < tags && known[static_cast<uint32_t>(tag)] >= 0)
      return known[static_cast<uint32_t>(tag)] == 1;
    const bool yes = reported_as(tag_name(e, d, tagger->serial, tag, scratch), name);
    if (tag >= 0 && static_cast<uint32_t>(tag) < tags) known[static_cast<uint32_t>(tag)] = yes ? 1 : 0;
    return yes;
  };
  bool by_tokens = true;
  for (int32_t c : {d->inc_class, d->pn_class, d->sep_class, d->number_class, d->file_class, d->url_class,
                    d->date_class, d->time_class})
    by_tokens = by_tokens && !has_name(c);
  for (uint32_t k = 0; by_tokens && k < d->entry_count; ++k)
    if (d->entry_tags[k] != HNTAGGER_END) by_tokens = !has_name(d->entry_tags[k]);
  for (uint32_t r = 0; by_tokens && x != nullptr && x->rule_outputs != nullptr && r < x->nb_rules; ++r)
    for (uint32_t k = 0; by_tokens && k < x->rule_lengths[r]; ++k)
      by_tokens = !has_name(static_cast<int32_t>(get_at_static_dl2_tab(x->rule_outputs, r, k)));
  w->named_newline = d->newline_class != NONE && has_name(d->newline_class);
  w->named_by_tokens = by_tokens ? 1 : 0;
  w->named_serial = tagger->serial;
  w->named_dic = d;
  w->named_lexical = x;
  w->named_entries = d->entry_count;
  w->named_tags = tags;
  w->named_name = name;
  w->named_made = true;
  return by_tokens;
}

}  // namespace

int32_t words_named_hntagger(const char *text, hntagger *tagger, hntagger_engine *e, const char *name,
                             hntagger_word_fn each, void *data) {
  if (text == nullptr || tagger == nullptr || e == nullptr || name == nullptr || tagger->dic == nullptr ||
      tagger->tokenizer == nullptr || tagger->stkzo != nullptr || trace_hntagger)
    return -1;
  hntagger_engine_scratch *w = e->work;
  const std::string wanted(name);
  if (!named_only_by_tokens(e, tagger, wanted)) return -1;
  tokenizer_o *tk = tagger->tokenizer;
  token *t = walk_token(e, tk);
  if (t == nullptr) return -1;
  w->plain_words.clear();
  w->plain_bytes.clear();
  for (token *r = tk->first_token(tk, t, text); r != nullptr; r = tk->next_token(tk, t, text)) {
    // A newline token's class may be the name, and the rules may tag it
    // otherwise.
    if (t->type == 6 && w->named_newline) return -1;
    // Tags that came with the token (compounds): the first one is the word's.
    const bool named = t->mapped != nullptr && t->mapped->length > 0 && t->mapped_datum > 0 &&
                       reported_as(get_buff_d_string(t->mapped), wanted);
    const auto length = static_cast<uint32_t>(t->word->length);
    w->plain_words.push_back({t->start, t->end, static_cast<uint32_t>(w->plain_bytes.size()), length, named});
    w->plain_bytes.append(t->word->buffer, length);
  }
  for (const hntagger_engine_scratch::plain_word &p : w->plain_words)
    each(data, p.start, p.end, w->plain_bytes.data() + p.offset, p.length, p.named);
  return static_cast<int32_t>(w->plain_words.size());
}
