#include "tokenize/sent_info.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/short_bytes.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

sent_info *init_sent_info() {
  auto *si = static_cast<sent_info *>(kx_alloc0(sizeof(sent_info)));
  if (si) si->tokens = init_dp_tab(100);
  return si;
}

void rm_sent_info(sent_info *si, tokenizer_o *tk, int32_t owner) {
  if (!si || si->owner != owner) return;
  if (si->ref_count > 1) {
    si->ref_count--;
    return;
  }
  if (tk) {
    for (uint32_t i = 0; i < si->allocated; ++i)
      if (auto *t = static_cast<token *>(get_at_dp_tab(si->tokens, i))) tk->rmToken(tk, t, owner);
    if (si->scratch) tk->rmToken(tk, si->scratch, owner);
  }
  free_dp_tab(si->tokens);
  kx_free(si);
}

void clear_sent_info(sent_info *si) { si->nb_words = 0; }

namespace {

// The record at the next word position: reused, or a plain new record.
token *next_record(sent_info *si, const token *model) {
  if (si->nb_words < si->allocated) return si_token(si, si->nb_words);
  token *t = init_token();
  if (model && model->mapped) t->mapped = init_d_string(10);
  set_at_dp_tab(si->tokens, si->nb_words, t);
  si->allocated = si->nb_words + 1;
  return t;
}

// The byte table of a character-set tokenizer whose walk is its plain
// one, or null: a word is then a longest run of bytes of 128 or more and
// bytes the table marks (its UTF-8 mode walks an automaton instead).
const unsigned char *charset_word_table(const tokenizer_o *tk) {
  if (tk->kind != TKZ_KIND_CHARSET || tk->first_token != first_tokenO_charset_tkize ||
      tk->next_token != next_tokenO_charset_tkize || tk->cpToken != cpToken_charset_tkize)
    return nullptr;
  const auto *rec = static_cast<const charset_tkize *>(tk->impl);
  return rec && !rec->utf8_next ? rec->table : nullptr;
}

// What the walk knows of a byte table: the word kind of each byte (0
// between words, 1 in a word, 2 the end of the text) and, when the table's
// word bytes below 128 form at most kMaxRanges runs, those runs, which the
// block walk tests 16 bytes at a time. Kept for the last table seen
// (compared whole, as a table's bytes may change under the same address),
// since most callers tokenize text after text with one tokenizer.
struct table_kinds {
  static constexpr int kMaxRanges = 8;
  const unsigned char *table = nullptr;
  unsigned char seen[128];
  unsigned char kind[256];
  int nb_ranges;  // -1: too many runs for the block walk
  // Run r as the block walk tests it, each byte repeated 16 times: a byte
  // plus shift[r] is below bound[r] (both signed) when it lies in the run,
  // as the run's first byte goes to -128.
  alignas(16) signed char shift[kMaxRanges][16];
  alignas(16) signed char bound[kMaxRanges][16];
};

inline bool same_128(const unsigned char *a, const unsigned char *b) {
#if defined(__SSE2__)
  __m128i diff = _mm_setzero_si128();
  for (int i = 0; i < 128; i += 16)
    diff = _mm_or_si128(diff, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i))));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(diff, _mm_setzero_si128())) == 0xFFFF;
#else
  return std::memcmp(a, b, 128) == 0;
#endif
}

[[gnu::noinline]] const table_kinds *fill_kinds(table_kinds &k, const unsigned char *table) {
  for (int c = 0; c < 128; ++c) k.kind[c] = table[c] != 0 ? 1 : 0;
  std::memset(k.kind + 128, 1, 128);
  k.kind[0] = 2;
  k.nb_ranges = 0;
  for (int c = 1; c < 128 && k.nb_ranges >= 0;) {
    if (k.kind[c] != 1) {
      ++c;
      continue;
    }
    int e = c;
    while (e + 1 < 128 && k.kind[e + 1] == 1) ++e;
    if (k.nb_ranges == table_kinds::kMaxRanges) {
      k.nb_ranges = -1;
      break;
    }
    // From c on, e - c + 1 bytes (c is 1 or more, e at most 127).
    std::memset(k.shift[k.nb_ranges], static_cast<unsigned char>(0x80 - c), 16);
    std::memset(k.bound[k.nb_ranges], static_cast<unsigned char>(e - c - 127), 16);
    ++k.nb_ranges;
    c = e + 1;
  }
  std::memcpy(k.seen, table, 128);
  k.table = table;
  return &k;
}

inline const table_kinds *word_kinds(const unsigned char *table) {
  thread_local table_kinds k;
  if (k.table == table && same_128(k.seen, table)) return &k;
  return fill_kinds(k, table);
}

// n bytes (no NUL among them) as the record's text, as set_text_token puts
// them: a short word that fits the buffer in two loads and two stores that
// may overlap, reading nothing outside the word.
inline void put_word(token *t, const char *from, uint64_t n) {
  d_string *w = t->word;
  if (n + 1 >= w->capacity || n > 32) {
    set_text_token(t, from, n);
    return;
  }
  char *to = w->buffer;
  if (n > 16) {
    // Two 16-byte copies that overlap.
    char a[16], b[16];
    std::memcpy(a, from, 16);
    std::memcpy(b, from + n - 16, 16);
    std::memcpy(to, a, 16);
    std::memcpy(to + n - 16, b, 16);
  } else {
    copy_short_bytes(to, from, n);
  }
  to[n] = 0;
  w->length = n;
}

constexpr int64_t kWalkLimit = 100000000;

// The records of one walk: each takes what a copy of the walk's token would
// give it (the scratch token's other fields, the word's span, number and
// text), and the scratch token is left holding the last word, as after the
// walk.
class record_writer {
 public:
  explicit record_writer(sent_info *si)
      : si_(si), model_(si->scratch), cells_(si->tokens->cells), allocated_(si->allocated),
        variable_(model_->length_is_variable), ordinal_(model_->ordinal), sentence_end_(model_->sentence_end),
        case_class_(model_->case_class), hyphen_(model_->hyphen), type_(model_->type),
        sent_id_(model_->sent_id) {}

  // The word of bytes [start, end) of the text.
  void add(const char *text, int32_t start, int32_t end) {
    token *t;
    if (n_ < allocated_) {
      t = static_cast<token *>(cells_[n_]);
    } else {
      si_->nb_words = n_;
      t = next_record(si_, model_);
      // The table may have moved.
      cells_ = si_->tokens->cells;
      allocated_ = si_->allocated;
    }
    t->start = start;
    t->end = end - 1;
    t->word_start = t->word_end = static_cast<int32_t>(n_);
    t->length_is_variable = variable_;
    t->ordinal = ordinal_;
    t->sentence_end = sentence_end_;
    t->case_class = case_class_;
    t->hyphen = hyphen_;
    t->type = type_;
    t->sent_id = sent_id_;
    put_word(t, text + start, static_cast<uint64_t>(end - start));
    ++n_;
    last_ = t;
  }

  uint32_t finish() {
    si_->nb_words = n_;
    if (last_) {
      model_->start = last_->start;
      model_->end = last_->end;
      model_->word_start = last_->word_start;
      model_->word_end = last_->word_end;
      put_word(model_, last_->word->buffer, last_->word->length);
    }
    return n_;
  }

 private:
  sent_info *si_;
  token *model_;
  token *last_ = nullptr;
  // The records in hand: the walk counts its words here and tells the
  // record at the end.
  void **cells_;
  uint32_t allocated_;
  uint32_t n_ = 0;
  // The fields cp_token_fields copies from the scratch token that the walk
  // does not set.
  const int8_t variable_;
  const int32_t ordinal_, sentence_end_, case_class_, hyphen_, type_, sent_id_;
};

// The character-set walk a byte at a time. The walk stops at the length
// limit (a word reaching it is cut there).
uint32_t charset_words(sent_info *si, const char *text, const unsigned char *kind) {
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  record_writer out(si);
  for (int64_t p = 0;;) {
    unsigned char k;
    while ((k = kind[s[p]]) == 0) ++p;
    if (k == 2 || p >= kWalkLimit) break;
    const int64_t start = p;
    while (kind[s[p]] == 1) ++p;
    if (p > kWalkLimit) p = kWalkLimit;
    out.add(text, static_cast<int32_t>(start), static_cast<int32_t>(p));
    if (p >= kWalkLimit) break;
  }
  return out.finish();
}

#if defined(__SSE2__)
// The same walk over the text's bytes 64 at a time, as bit masks of word
// bytes and of the end, so that a word or a gap costs a few instructions
// whatever its length. The bytes are read in aligned blocks of 16: a block
// never crosses a page, and none is read past the one holding the text's
// end, so nothing outside the text's pages is touched; the bytes after the
// end that a block holds do not count.
template <int N>
class block_walk {
 public:
  block_walk(const char *text, const table_kinds &k)
      : text_(reinterpret_cast<const unsigned char *>(text)), k_(k),
        n_(N > 0 ? N : k.nb_ranges) {
    base_ = reinterpret_cast<const unsigned char *>(reinterpret_cast<uintptr_t>(text_) & ~uintptr_t{15});
    at_ = base_ - text_;
    // The bytes of the first block before the text do not count.
    load(~0u << -at_);
  }

  // The next word byte from bit b of the current 64 bytes on (b is 0 to
  // 63, left at the byte found), moving on while a window has none: true
  // with its offset, false at the end of the text or at the length limit.
  bool next_word(uint32_t &b, int64_t &at) {
    uint64_t m = (word_ | end_) & (~uint64_t{0} << b);
    while (m == 0) {
      advance();
      m = word_ | end_;
    }
    b = static_cast<uint32_t>(__builtin_ctzll(m));
    at = at_ + b;
    return (end_ >> b & 1) == 0;
  }
  // The same for the next byte that is not a word byte.
  int64_t next_gap(uint32_t &b) {
    uint64_t m = ~word_ & (~uint64_t{0} << b);
    while (m == 0) {
      advance();
      m = ~word_;
    }
    b = static_cast<uint32_t>(__builtin_ctzll(m));
    return at_ + b;
  }

 private:
  void advance() {
    base_ += 64;
    at_ += 64;
    load(~0u);
  }
  __m128i in_ranges(__m128i v) const {
    // Bytes of 128 and more are word bytes: their high bit is the mark.
    __m128i in = v;
    const int n = N > 0 ? N : n_;
    for (int i = 0; i < n; ++i) {
      const __m128i x = _mm_add_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i *>(k_.shift[i])));
      in = _mm_or_si128(in, _mm_cmplt_epi8(x, _mm_load_si128(reinterpret_cast<const __m128i *>(k_.bound[i]))));
    }
    return in;
  }
  // The masks of the 64 bytes at base_, up to the block with the end; of
  // the first block only the bytes that `keep` marks. The blocks are read
  // whole, some of their bytes beyond the text's end (within its last
  // block): not a fault, so not reported as one.
  [[gnu::no_sanitize_address]] void load(uint32_t keep) {
    word_ = end_ = 0;
    for (int c = 0; c < 4; ++c, keep = ~0u) {
      const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i *>(base_ + 16 * c));
      const uint32_t zero = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()))) & keep;
      const uint32_t word = static_cast<uint32_t>(_mm_movemask_epi8(in_ranges(v))) & keep;
      if (zero != 0) {
        // The bytes after the end count for nothing: the walk stops at the
        // first end, and a word ends there at the latest.
        word_ |= static_cast<uint64_t>(word) << (16 * c);
        end_ |= static_cast<uint64_t>(zero) << (16 * c);
        limit();
        return;
      }
      word_ |= static_cast<uint64_t>(word) << (16 * c);
    }
    limit();
  }
  // In the window of the length limit, the limit is an end: a word
  // reaching it is cut there, and none starts at or after it.
  [[gnu::always_inline]] void limit() {
    if (at_ + 64 <= kWalkLimit) return;
    const auto bit = static_cast<uint32_t>(kWalkLimit - at_);
    word_ &= (uint64_t{1} << bit) - 1;
    end_ |= uint64_t{1} << bit;
  }

  const unsigned char *text_;
  const table_kinds &k_;
  const int n_;
  const unsigned char *base_;
  int64_t at_;  // base_'s offset in the text (below 0 for the first window)
  uint64_t word_ = 0, end_ = 0;
};

template <int N>
uint32_t charset_words_by_blocks(sent_info *si, const char *text, const table_kinds &k) {
  record_writer out(si);
  block_walk<N> walk(text, k);
  uint32_t b = 0;
  for (int64_t start; walk.next_word(b, start);)
    out.add(text, static_cast<int32_t>(start), static_cast<int32_t>(walk.next_gap(b)));
  return out.finish();
}
#endif

uint32_t charset_walk(sent_info *si, const char *text, const unsigned char *table) {
  const table_kinds *k = word_kinds(table);
#if defined(__SSE2__)
  // The usual tables (letters; letters and digits) have their own copies.
  switch (k->nb_ranges) {
    case 1: return charset_words_by_blocks<1>(si, text, *k);
    case 2: return charset_words_by_blocks<2>(si, text, *k);
    case 3: return charset_words_by_blocks<3>(si, text, *k);
    case -1: break;
    default: return charset_words_by_blocks<0>(si, text, *k);
  }
#endif
  return charset_words(si, text, k->kind);
}

}  // namespace

uint32_t tokenize_to_sent_info(sent_info *si, const char *text, tokenizer_o *tk) {
  if (!si->scratch) {
    si->scratch = tk->getToken(tk);
    si->scratch->owner = si->owner;
  }
  si->nb_words = 0;
  if (const unsigned char *table = charset_word_table(tk)) return charset_walk(si, text, table);
  if (!tk->first_token(tk, si->scratch, text)) return 0;
  do {
    tk->cpToken(tk, next_record(si, si->scratch), si->scratch);
    si->nb_words++;
  } while (tk->next_token(tk, si->scratch, text));
  return si->nb_words;
}

token *add_token_si(sent_info *si, const token *t, tokenizer_o *tk) {
  token *r = tk->cpToken(tk, next_record(si, t), t);
  si->nb_words++;
  return r;
}

int32_t add_word_si(sent_info *si, tokenizer_o *tk, const char *word, int32_t start, int32_t end,
                    int32_t word_start, int32_t word_end) {
  token *t;
  if (si->nb_words < si->allocated) {
    t = si_token(si, si->nb_words);
  } else {
    t = tk->getToken(tk);
    set_at_dp_tab(si->tokens, si->nb_words, t);
    si->allocated = si->nb_words + 1;
  }
  strcpy_d_string(t->word, word);
  t->start = start;
  t->end = end;
  t->word_start = word_start;
  t->word_end = word_end;
  int32_t result = 0;
  if (case_semantic *cs = tk->caseSemantic ? tk->caseSemantic(tk) : nullptr) {
    t->case_class = result = get_case_str_case_semantic(word, cs);
  } else if (case_mapping *cm = tk->casemapping ? tk->casemapping(tk) : nullptr) {
    tk->set_case_type(tk, t, cm);
    result = t->case_class;
  } else {
    t->case_class = CASE_STR_UNKNOWN;
  }
  si->nb_words++;
  return result;
}

void sent_info_to_flat_string(d_string *out, const sent_info *si, int32_t unused,
                              const accentuated_char *accents) {
  sent_info_to_flat_string_map(out, nullptr, nullptr, si, unused, accents);
}

void sent_info_to_flat_string_map(d_string *out, dl_tab *offset_map, dl_tab *flat_map,
                                  const sent_info *si, int32_t, const accentuated_char *accents) {
  clear_d_string(out);
  int32_t previous_end = -1;
  for (uint32_t j = 0; j < si->nb_words; ++j) {
    const token *t = si_token(si, j);
    if (j > 0) {
      if (flat_map) set_at_dl_tab(flat_map, static_cast<uint32_t>(out->length), static_cast<int32_t>(j - 1));
      d_string_add_char(out, '/');
    }
    for (const char *p = t->word->buffer; *p; ++p) {
      auto c = static_cast<unsigned char>(*p);
      if (flat_map) set_at_dl_tab(flat_map, static_cast<uint32_t>(out->length), static_cast<int32_t>(j));
      if (c == '/') {
        d_string_add_char(out, ' ');
        if (flat_map) set_at_dl_tab(flat_map, static_cast<uint32_t>(out->length), static_cast<int32_t>(j));
        d_string_add_char(out, 's');
        continue;
      }
      if (accents && accents->lower_strings && accents->lower_strings[c] &&
          accents->lower_strings[c][0])
        c = static_cast<unsigned char>(accents->lower_strings[c][0]);
      d_string_add_char(out, static_cast<char>(c));
    }
    if (offset_map) {
      // Bytes between two words belong to the earlier one.
      for (int32_t b = previous_end + 1; b < t->start; ++b)
        set_at_dl_tab(offset_map, static_cast<uint32_t>(b), j == 0 ? 0 : static_cast<int32_t>(j - 1));
      for (int32_t b = j == 0 ? 0 : t->start; b <= t->end; ++b)
        set_at_dl_tab(offset_map, static_cast<uint32_t>(b), static_cast<int32_t>(j));
    }
    previous_end = t->end;
  }
  if (flat_map && si->nb_words > 0)
    set_at_dl_tab(flat_map, static_cast<uint32_t>(out->length), static_cast<int32_t>(si->nb_words - 1));
}

namespace {

void linear_automaton(FSOBJECT *aut, const sent_info *si, bool years) {
  aut->clear(aut);
  ALPH_O *alph = aut->getAlph(aut, 0);
  for (uint32_t i = 0; i < si->nb_words; ++i) {
    const token *t = si_token(si, i);
    aut->addState(aut);
    uint32_t labels[2] = {alph->inAddString(alph, t->word->buffer), 0};
    aut->addTrans(aut, i, labels, i + 1);
    size_t length = t->word->length;
    if (years && t->case_class == CASE_STR_DIGIT && (length == 2 || length == 4)) {
      labels[0] = alph->inAddString(alph, "_YEAR");
      aut->addTrans(aut, i, labels, i + 1);
    }
  }
  aut->addState(aut);
  aut->setStateType(aut, si->nb_words, 5);
}

}  // namespace

void to_flat_fso_sent_info(FSOBJECT *aut, const sent_info *si) { linear_automaton(aut, si, false); }
void to_fso_sent_info(FSOBJECT *aut, const sent_info *si) { linear_automaton(aut, si, true); }

int display_sent_info(FILE *stream, const sent_info *si) {
  int r = std::fprintf(stream, "SENT_INFO:\n");
  r = std::fprintf(stream, "%d words\n", static_cast<int>(si->nb_words));
  for (uint32_t i = 0; i < si->nb_words; ++i)
    r = std::fprintf(stream, "%s (%d,%d)\n", si_word(si, i), si_start(si, i), si_end(si, i));
  return r;
}

int display_sent_info_std(const sent_info *si) { return display_sent_info(stdout, si); }
int32_t is_word_spellable_sent_info(const sent_info *) { return 1; }
int32_t assert_struct_sent_info(const sent_info *) { return 1; }
