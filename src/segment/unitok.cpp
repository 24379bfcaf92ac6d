#include "segment/unitok.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/short_bytes.h"
#include "segment/thai_vi_support.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_adapter.h"
#include "tokenize/tokenizer_o.h"

namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes of the character at text[0] (left > 0): see character_length_unitok.
inline uint32_t character_length(const unsigned char *text, uint32_t left) {
  const unsigned char lead = text[0];
  uint32_t want;
  if (lead < 0x80 || is_continuation(lead) || lead >= 0xF8)
    want = 1;
  else if (lead < 0xE0)
    want = 2;
  else if (lead < 0xF0)
    want = 3;
  else
    want = 4;
  uint32_t n = 1;
  while (n < want && n < left && is_continuation(text[n])) ++n;
  return n;
}

// The bytes a lead asks for: 1 for ASCII, a continuation byte or 0xF8 to
// 0xFF, else 2, 3 or 4.
constexpr uint8_t lead_width(unsigned c) {
  return c < 0xC0 || c >= 0xF8 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}
struct lead_widths {
  uint8_t w[256];
  constexpr lead_widths() : w() {
    for (unsigned c = 0; c < 256; ++c) w[c] = lead_width(c);
  }
};
constexpr lead_widths kLeadWidths;

// character_length where text[0..3] are readable (the walk's padded copy
// of the text), without a branch: the lead's width from a table, the
// continuation bytes after it counted in one word (the padding's 0xFF, or
// any byte that does not continue the character, stops them, as the loop's
// `left` does at the text's end).
inline uint32_t character_length_in_word(const unsigned char *text) {
  uint32_t w;
  std::memcpy(&w, text, 4);
  // Bytes 1..3 of the word, zero where they continue a character; byte 3
  // of the result is never zero, so the count stops there.
  const uint32_t stops = (((w >> 8) & 0x00C0C0C0u) ^ 0x00808080u) | 0x01000000u;
  const uint32_t continued = static_cast<uint32_t>(__builtin_ctz(stops)) >> 3;
  const uint32_t extra = kLeadWidths.w[text[0]] - 1u;
  return 1 + (continued < extra ? continued : extra);
}

}  // namespace

// Runs of up to 32 bytes, keyed by their bytes in one, two or four words
// (a run holds no NUL, so the key also tells its length; a free slot has
// key 0), in three open-addressed tables by key width that double when
// half full up to 65,536, 32,768 and 16,384 slots, and are all
// emptied when one is full then or when the walk meets another English
// tokenizer. A slot carries the run's first two tokens itself, and the
// usual short run has a 16-byte slot, so that a run costs a single read of
// a table small enough to stay in the cache while the text streams past.
struct unitok_run_memo {
  static constexpr uint32_t kMaxRun = 32;
  static constexpr uint32_t kFirstBits = 10;
  struct piece {
    uint8_t start, end;  // in the run
    int32_t type;
  };
  // A run's tokens: pieces[first] on, count of them; the first two also
  // here (span: start | end << 4) unless a type does not fit 8 bits (flag
  // kOutside in count). Vietnamese runs join a syllable's tail, a blank and
  // the next syllable's head, so two tokens are the usual case.
  struct entry {
    uint32_t first_count;  // first << 8 | count
    uint8_t span[2];
    int8_t type[2];
    uint32_t first() const { return first_count >> 8; }
    uint32_t count() const { return first_count & 0x7F; }
    bool outside() const { return (first_count & kOutside) != 0; }
  };
  static constexpr uint32_t kOutside = 0x80;
  static constexpr uint32_t kMaxPieces = 1u << 24;
  static constexpr entry kNotKept = {UINT32_MAX, {0, 0}, {0, 0}};
  template <int W, uint32_t MaxBits>
  struct table {
    struct slot {
      uint64_t key[W];
      entry e;
    };
    uint32_t bits = kFirstBits;
    uint32_t used = 0;
    std::vector<slot> slots = std::vector<slot>(size_t{1} << kFirstBits);

    // The top bits of one product spread every byte of the key.
    // (Each word through its own product, so that they run side by side.)
    static uint32_t index(const uint64_t *key, uint32_t bits) {
      constexpr uint64_t kTimes[4] = {0x9E3779B97F4A7C15ULL, 0xC2B2AE3D27D4EB4FULL, 0xFF51AFD7ED558CCDULL,
                                      0xD6E8FEB86659FD93ULL};
      uint64_t k = key[0] * kTimes[0];
      for (int w = 1; w < W; ++w) k ^= key[w] * kTimes[w];
      return static_cast<uint32_t>(k >> (64 - bits));
    }
    static bool same(const slot &s, const uint64_t *key) {
      for (int w = 0; w < W; ++w)
        if (s.key[w] != key[w]) return false;
      return true;
    }
    // The key's slot, or the free one where it goes.
    slot &find(const uint64_t *key) {
      const uint32_t mask = (uint32_t{1} << bits) - 1;
      for (uint32_t i = index(key, bits);; i = (i + 1) & mask) {
        slot &s = slots[i];
        if (same(s, key) || s.key[0] == 0) return s;
      }
    }
    // Half full: few probes go past a key's own slot, and a probe that
    // does is a branch the processor guesses wrong.
    bool full() const { return 2 * used >= slots.size(); }
    bool at_largest() const { return bits >= MaxBits; }
    void clear() {
      bits = kFirstBits;
      used = 0;
      slots.assign(size_t{1} << bits, slot{});
    }
    void grow() {
      std::vector<slot> old(slots.size() * 2);
      old.swap(slots);
      ++bits;
      for (const slot &s : old)
        if (s.key[0] != 0) find(s.key) = s;
    }
  };

  const tokenizer_o *english = nullptr;
  table<1, 16> short_runs;
  table<2, 15> long_runs;
  table<4, 14> longer_runs;
  std::vector<piece> pieces;

  // Segments: an ASCII run (or none, at a text's start) with the bytes
  // outside ASCII after it, up to the next ASCII byte or the text's end, of
  // at most kMaxSegment bytes. A segment's tokens depend on its bytes alone
  // (the run's from the English tokenizer, then one a character, which
  // the next ASCII byte or the end cuts as it would in any text), so one
  // look-up gives them all: a Vietnamese syllable is one or two segments of
  // three tokens each, a third of the look-ups the runs and characters
  // take one by one. The slots' entries say where the tokens are in
  // segment_tokens (the span and type cells stay unused); those are held
  // as batch cells relative to the segment's start and copied four at a
  // time (up to kSegmentCopy with no check), so segment_tokens keeps that
  // many spare cells past its last and the batch room for as many.
  static constexpr uint32_t kMaxSegment = 31;
  static constexpr uint32_t kSegmentCopy = 8;
  static constexpr uint32_t kMaxSegmentTokens = 1u << 19;
  table<2, 16> short_segments;  // up to 16 bytes
  table<4, 14> long_segments;
  std::vector<unitok_batch_entry> segment_tokens = std::vector<unitok_batch_entry>(kSegmentCopy);
  uint32_t segment_used = 0;

  // Not part of the memo (clear leaves it): the walk's text, copied when
  // its first token is asked for, then kTextPad bytes 0xFF, so that the
  // walk reads 32 bytes from any of its positions and a token's 16 at
  // once, with no question of the text's end (0xFF ends a run and
  // continues no character).
  static constexpr uint32_t kTextPad = 32;
  std::vector<unsigned char> text;

  void clear() {
    short_runs.clear();
    long_runs.clear();
    longer_runs.clear();
    pieces.clear();
    short_segments.clear();
    long_segments.clear();
    segment_tokens.assign(kSegmentCopy, unitok_batch_entry{});
    segment_used = 0;
  }
  // Room for one more run in `t`: doubled, or everything emptied when `t`
  // is at its largest (the pieces are shared).
  template <class T>
  void make_room(T &t) {
    if (!t.full()) return;
    if (t.at_largest()) return clear();
    t.grow();
  }
};

namespace {

// The ASCII run that starts at text[0] (an ASCII byte) and ends before
// text[left]: its length, and when it is at most 32 bytes its bytes packed
// little-end first into key, the cells past it 0. Whole words are read
// where the text surely holds them.
constexpr int kKeyWords = 4;
inline uint32_t scan_run(const unsigned char *text, uint32_t left, uint64_t *key) {
  for (int w = 0; w < kKeyWords; ++w) key[w] = 0;
  uint32_t n = 0;
  for (int w = 0; w < kKeyWords; ++w) {
    if (left - n >= 8) {
      uint64_t word;
      std::memcpy(&word, text + n, 8);
      const uint64_t high_bits = word & 0x8080808080808080ULL;
      if (high_bits != 0) {
        const auto k = static_cast<uint32_t>(__builtin_ctzll(high_bits)) >> 3;
        key[w] = k == 0 ? 0 : word & (~uint64_t{0} >> (64 - 8 * k));
        return n + k;
      }
      key[w] = word;
      n += 8;
      continue;
    }
    // Near the end, fewer than 8 bytes left: the word gathered from two
    // overlapping loads of the bytes that are there (or from three single
    // bytes), the bytes past the end stopping the run as a high bit does.
    const uint32_t rest = left - n;
    const unsigned char *at = text + n;
    uint64_t word = 0;
    if (rest >= 4) {
      uint32_t a, b;
      std::memcpy(&a, at, 4);
      std::memcpy(&b, at + rest - 4, 4);
      word = a | (uint64_t{b} << (8 * (rest - 4)));
    } else if (rest > 0) {
      word = uint64_t{at[0]} | (uint64_t{at[rest / 2]} << (8 * (rest / 2))) | (uint64_t{at[rest - 1]} << (8 * (rest - 1)));
    }
    const uint64_t stops = (word & 0x8080808080808080ULL) | (uint64_t{0x80} << (8 * rest));
    const auto k = static_cast<uint32_t>(__builtin_ctzll(stops)) >> 3;
    key[w] = k == 0 ? 0 : word & (~uint64_t{0} >> (64 - 8 * k));
    return n + k;
  }
  while (n < left && text[n] < 0x80) ++n;
  return n;
}

// scan_run over 32 readable bytes at `at` (the walk's padded copy of the
// text), the text's end among them read as a byte with its high bit set; a
// run past 32 bytes goes on in the text itself.
inline uint32_t scan_run_readable(const unsigned char *at, const unsigned char *text, uint32_t left, uint64_t *key) {
  for (int w = 0; w < kKeyWords; ++w) {
    uint64_t word;
    std::memcpy(&word, at + 8 * w, 8);
    const uint64_t high_bits = word & 0x8080808080808080ULL;
    if (high_bits != 0) {
      const auto k = static_cast<uint32_t>(__builtin_ctzll(high_bits)) >> 3;
      key[w] = k == 0 ? 0 : word & (~uint64_t{0} >> (64 - 8 * k));
      for (int v = w + 1; v < kKeyWords; ++v) key[v] = 0;
      return 8 * static_cast<uint32_t>(w) + k;
    }
    key[w] = word;
  }
  uint32_t n = 8 * kKeyWords;
  while (n < left && text[n] < 0x80) ++n;
  return n;
}

// The run's tokens from the English tokenizer, as the walk would take them:
// up to the first that is missing or lies outside the run.
void english_pieces(unitok *tk, unitok_data *data, const char *run, uint32_t n,
                    std::vector<unitok_run_memo::piece> *out) {
  if (data->english_token == nullptr) data->english_token = tk->english->getToken(tk->english);
  if (data->english_token == nullptr) return;
  strncpy_d_string(data->run_text, run, n);
  const char *copy = data->run_text->buffer;
  for (token *et = tk->english->first_token(tk->english, data->english_token, copy);
       et != nullptr && et->start >= 0 && et->end >= et->start && static_cast<uint32_t>(et->end) < n;
       et = tk->english->next_token(tk->english, data->english_token, copy))
    out->push_back({static_cast<uint8_t>(et->start), static_cast<uint8_t>(et->end), et->type});
}

// A run the memo does not hold yet: its tokens from the English tokenizer,
// entered.
template <class T>
[[gnu::noinline]] unitok_run_memo::entry new_entry(unitok *tk, unitok_data *data, T &table,
                                                   const unsigned char *run, uint32_t n, const uint64_t *key) {
  unitok_run_memo &m = *data->memo;
  auto *s = &table.find(key);
  if (table.full()) {
    m.make_room(table);
    s = &table.find(key);
  }
  if (m.pieces.size() + unitok_run_memo::kOutside >= unitok_run_memo::kMaxPieces) {
    m.clear();
    s = &table.find(key);
  }
  const auto first = static_cast<uint32_t>(m.pieces.size());
  english_pieces(tk, data, reinterpret_cast<const char *>(run), n, &m.pieces);
  const auto count = static_cast<uint32_t>(m.pieces.size()) - first;
  if (count >= unitok_run_memo::kOutside) {
    // More tokens than bytes: an English tokenizer that repeats itself,
    // left to cut this run on its own.
    m.pieces.resize(first);
    return unitok_run_memo::kNotKept;
  }
  unitok_run_memo::entry e{first << 8 | count, {0, 0}, {0, 0}};
  // Spans of 4 bits each fit runs of up to 16 bytes.
  if (n > 16 && count > 0) e.first_count |= unitok_run_memo::kOutside;
  for (uint32_t k = 0; k < 2 && k < count && n <= 16; ++k) {
    const unitok_run_memo::piece &p = m.pieces[first + k];
    if (p.type < INT8_MIN || p.type > INT8_MAX) {
      e.first_count |= unitok_run_memo::kOutside;
      break;
    }
    e.span[k] = static_cast<uint8_t>(p.start | (p.end << 4));
    e.type[k] = static_cast<int8_t>(p.type);
  }
  std::memcpy(s->key, key, sizeof s->key);
  s->e = e;
  ++table.used;
  return e;
}

template <class T>
[[gnu::always_inline]] inline unitok_run_memo::entry memo_entry(unitok *tk, unitok_data *data, T &table, const unsigned char *run, uint32_t n,
                                         const uint64_t *key) {
  const auto &s = table.find(key);
  return s.key[0] != 0 ? s.e : new_entry(tk, data, table, run, n, key);
}

// The walk's memory, made when first needed.
inline unitok_run_memo &memory_of(unitok_data *data) {
  if (data->memo == nullptr) [[unlikely]]
    data->memo = new unitok_run_memo;
  return *data->memo;
}

// The walk's memo, emptied when it was filled for another English
// tokenizer.
[[gnu::always_inline]] inline unitok_run_memo &memo_of(unitok *tk, unitok_data *data) {
  unitok_run_memo &m = memory_of(data);
  if (m.english != tk->english) [[unlikely]] {
    m.clear();
    m.english = tk->english;
  }
  return m;
}

// The memo's entry for a run of at most 32 bytes (filled on a miss).
[[gnu::always_inline]] inline unitok_run_memo::entry memo_entry(unitok *tk, unitok_data *data, const unsigned char *run, uint32_t n,
                                         const uint64_t *key) {
  unitok_run_memo &m = memo_of(tk, data);
  if (n <= 8) return memo_entry(tk, data, m.short_runs, run, n, key);
  if (n <= 16) return memo_entry(tk, data, m.long_runs, run, n, key);
  return memo_entry(tk, data, m.longer_runs, run, n, key);
}

// The bytes of the 32 readable at `at` (the walk's padded copy of the
// text) whose high bit is set, one bit each, byte 0 lowest.
inline uint32_t high_bits_of_32(const unsigned char *at) {
#if defined(__SSE2__)
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 16));
  return static_cast<uint32_t>(_mm_movemask_epi8(low)) | (static_cast<uint32_t>(_mm_movemask_epi8(high)) << 16);
#else
  uint32_t bits = 0;
  for (int w = 0; w < 4; ++w) {
    uint64_t word;
    std::memcpy(&word, at + 8 * w, 8);
    // Each high bit moved to the top byte, at its byte's place.
    const uint64_t high = (word & 0x8080808080808080ULL) >> 7;
    bits |= static_cast<uint32_t>((high * 0x0102040810204080ULL) >> 56) << (8 * w);
  }
  return bits;
#endif
}

// The length of the segment that starts at `at` (32 readable bytes, the
// text's own for `left` of them): its ASCII run, then the bytes outside
// ASCII up to the next ASCII byte or the end; 0 when it is longer than the
// memo keeps. No branch on the bytes: the bits of the high bytes and of the
// end say where each part stops.
inline uint32_t segment_length(const unsigned char *at, uint32_t left) {
  const uint32_t high = high_bits_of_32(at);
  // Past the end, the copy's 0xFF bytes end the run, and the bits of
  // `past` end the bytes after it.
  const auto past = static_cast<uint32_t>(~uint64_t{0} << std::min(left, 32u));
  if (high == 0) return 0;  // a run of 32 bytes or more
  const uint32_t run = static_cast<uint32_t>(__builtin_ctz(high));
  const uint32_t stops = (~high | past) & (~uint32_t{0} << run);
  return stops == 0 ? 0 : static_cast<uint32_t>(__builtin_ctz(stops));
}

// Byte masks for keys: 8 bytes from kKeep + 32 - n + 8 * w keep the bytes
// of word w that lie below n.
struct key_masks {
  unsigned char b[64];
  constexpr key_masks() : b() {
    for (int k = 0; k < 32; ++k) b[k] = 0xFF;
  }
};
constexpr key_masks kKeep;

template <int W>
inline void segment_key(const unsigned char *at, uint32_t n, uint64_t *key) {
  for (int w = 0; w < W; ++w) {
    uint64_t word, keep;
    std::memcpy(&word, at + 8 * w, 8);
    std::memcpy(&keep, kKeep.b + 32 - n + 8 * w, 8);
    key[w] = word & keep;
  }
}

// A segment the memo does not hold yet: its tokens (the run's from the run
// memo, which may empty the whole memo first), entered; kNotKept when the
// English tokenizer gives more tokens than a batch holds.
template <int W, uint32_t MaxBits>
[[gnu::noinline]] unitok_run_memo::entry new_segment(unitok *tk, unitok_data *data,
                                                     unitok_run_memo::table<W, MaxBits> &table,
                                                     const unsigned char *at, uint32_t n, const uint64_t *key) {
  unitok_batch_entry tokens[UNITOK_BATCH];
  uint32_t count = 0;
  uint32_t run = 0;
  while (run < n && at[run] < 0x80) ++run;
  if (run > 0) {
    uint64_t run_key[kKeyWords];
    scan_run_readable(at, at, run, run_key);
    const unitok_run_memo::entry e = memo_entry(tk, data, at, run, run_key);
    if (e.first_count == unitok_run_memo::kNotKept.first_count || e.count() >= UNITOK_BATCH)
      return unitok_run_memo::kNotKept;
    for (uint32_t k = 0; k < e.count(); ++k) {
      const unitok_run_memo::piece &p = data->memo->pieces[e.first() + k];
      tokens[count++] = {p.start, p.end, p.type};
    }
    if (at[run - 1] == ' ') tokens[count++] = {run - 1, run - 1, 5};
  }
  for (uint32_t at_byte = run; at_byte < n;) {
    if (count == UNITOK_BATCH) return unitok_run_memo::kNotKept;
    const uint32_t c = character_length(at + at_byte, n - at_byte);
    tokens[count++] = {at_byte, at_byte + c - 1, 0};
    at_byte += c;
  }
  unitok_run_memo &m = *data->memo;
  auto *s = &table.find(key);
  if (table.full()) {
    m.make_room(table);
    s = &table.find(key);
  }
  if (m.segment_used + count > unitok_run_memo::kMaxSegmentTokens) {
    m.clear();
    s = &table.find(key);
  }
  const uint32_t first = m.segment_used;
  if (m.segment_tokens.size() < first + count + unitok_run_memo::kSegmentCopy)
    m.segment_tokens.resize(std::max<size_t>(2 * m.segment_tokens.size(), first + count + unitok_run_memo::kSegmentCopy));
  std::copy(tokens, tokens + count, m.segment_tokens.begin() + first);
  m.segment_used = first + count;
  std::memcpy(s->key, key, sizeof s->key);
  s->e = {first << 8 | count, {0, 0}, {0, 0}};
  ++table.used;
  return s->e;
}

template <int W, uint32_t MaxBits>
[[gnu::always_inline]] inline unitok_run_memo::entry segment_entry(unitok *tk, unitok_data *data,
                                                                   unitok_run_memo::table<W, MaxBits> &table,
                                                                   const unsigned char *at, uint32_t n) {
  uint64_t key[W];
  segment_key<W>(at, n, key);
  const auto &s = table.find(key);
  return s.key[0] != 0 ? s.e : new_segment(tk, data, table, at, n, key);
}

// The entry of memo `m` (the walk's, see memo_of) for the segment of n
// bytes (1 to kMaxSegment) at `at`.
[[gnu::always_inline]] inline unitok_run_memo::entry segment_entry(unitok *tk, unitok_data *data, unitok_run_memo &m,
                                                                   const unsigned char *at, uint32_t n) {
  if (n <= 16) return segment_entry(tk, data, m.short_segments, at, n);
  return segment_entry(tk, data, m.long_segments, at, n);
}

// A segment's first four tokens, and the next four when it has more,
// moved to its place in the text: the cells' starts and ends raised by
// `pos`, types kept, three 16-byte words for four cells (cells past
// `count` are written too, and later overwritten or left unused).
static_assert(sizeof(unitok_batch_entry) == 12);
inline void copy_segment_tokens(unitok_batch_entry *__restrict to, const unitok_batch_entry *__restrict from,
                                uint32_t pos, uint32_t count) {
  typedef uint32_t cells __attribute__((vector_size(16)));
  const cells at = {pos, pos, pos, pos};
  const cells add[3] = {at & cells{~0u, ~0u, 0, ~0u}, at & cells{~0u, 0, ~0u, ~0u}, at & cells{0, ~0u, ~0u, 0}};
  auto *out = reinterpret_cast<unsigned char *>(to);
  const auto *in = reinterpret_cast<const unsigned char *>(from);
  for (int k = 0; k < 3; ++k) {
    cells c;
    std::memcpy(&c, in + 16 * k, 16);
    c += add[k];
    std::memcpy(out + 16 * k, &c, 16);
  }
  if (count <= 4) return;
  for (int k = 3; k < 6; ++k) {
    cells c;
    std::memcpy(&c, in + 16 * k, 16);
    c += add[k - 3];
    std::memcpy(out + 16 * k, &c, 16);
  }
}

// Gives back the English token and closes the run.
void close_run(unitok_data *data, unitok *tk) {
  if (data->english_token != nullptr) {
    if (tk != nullptr && tk->english != nullptr && tk->english->rmToken != nullptr)
      tk->english->rmToken(tk->english, data->english_token, 0);
    else
      rm_token(data->english_token, 0);
    data->english_token = nullptr;
  }
  data->run_start = data->run_end = data->memo_end = UNITOK_NO_RUN;
}

// The token's text: a short one copied in a few fixed-size moves (the
// walk's usual case; 16 bytes at once where the text holds them), a long
// one through the token's own routine.
[[gnu::always_inline]] inline token *emit(token *t, const char *text, uint32_t length, uint32_t start,
                                          uint32_t end) {
  t->start = static_cast<int32_t>(start);
  t->end = static_cast<int32_t>(end);
  const uint32_t n = end - start + 1;
  d_string *w = t->word;
  if (n <= 16 && start + 16 <= length && w->capacity > 16) [[likely]] {
    uint64_t a, b;
    std::memcpy(&a, text + start, 8);
    std::memcpy(&b, text + start + 8, 8);
    std::memcpy(w->buffer, &a, 8);
    std::memcpy(w->buffer + 8, &b, 8);
    w->buffer[n] = 0;
    w->length = n;
    return t;
  }
  if (n > 16 || n + 1 >= w->capacity) {
    set_text_token(t, text + start, n);
    return t;
  }
  const char *from = text + start;
  char *to = w->buffer;
  copy_short_bytes(to, from, n);
  to[n] = 0;
  w->length = n;
  return t;
}

// Ends the open run: a blank at its end stands for the blanks the English
// tokenizer passes over, so that words on both sides stay apart. Null when
// there is no blank token.
bool finish_run(unitok_data *data, unitok_batch_entry *t, const char *text) {
  const uint32_t run_end = data->run_end;
  data->position = run_end + 1;
  data->run_start = data->run_end = data->memo_end = UNITOK_NO_RUN;
  if (text[run_end] != ' ') return false;
  *t = {run_end, run_end, 5};
  return true;
}

bool emit_piece(unitok_data *data, unitok_batch_entry *t, const unitok_run_memo::piece &p) {
  *t = {data->run_start + p.start, data->run_start + p.end, p.type};
  return true;
}

// One step of the walk at the data's position: the next token into `t`,
// false at the end.
[[gnu::always_inline]] inline bool step(unitok *tk, unitok_data *data, unitok_batch_entry *t, const char *text) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  if (data->run_start != UNITOK_NO_RUN) {
    // An open run: its next token, else its end.
    if (data->memo_end != UNITOK_NO_RUN) {
      if (data->memo_next < data->memo_end) {
        if (data->memo_second != 0) {
          // The run's second token, from its slot.
          const uint32_t span = data->memo_second & 0xFF;
          *t = {data->run_start + (span & 15u), data->run_start + (span >> 4),
                static_cast<int8_t>(data->memo_second >> 8)};
          data->memo_second = 0;
          ++data->memo_next;
          return true;
        }
        return emit_piece(data, t, data->memo->pieces[data->memo_next++]);
      }
    } else if (data->english_token != nullptr) {
      const token *et = tk->english->next_token(tk->english, data->english_token, data->run_text->buffer);
      if (et != nullptr && et->start >= 0 && et->end >= et->start &&
          static_cast<uint32_t>(et->end) <= data->run_end - data->run_start) {
        *t = {data->run_start + static_cast<uint32_t>(et->start), data->run_start + static_cast<uint32_t>(et->end),
              et->type};
        return true;
      }
    }
    if (finish_run(data, t, text)) return true;
  } else if (data->position < data->text_length && bytes[data->position] < 0x80 && tk->english != nullptr) {
    const uint32_t start = data->position;
    uint64_t key[kKeyWords];
    const uint32_t n = scan_run(bytes + start, data->text_length - start, key);
    data->run_start = start;
    data->run_end = start + n - 1;
    const unitok_run_memo::entry e =
        n <= unitok_run_memo::kMaxRun ? memo_entry(tk, data, bytes + start, n, key) : unitok_run_memo::kNotKept;
    if (e.first_count != unitok_run_memo::kNotKept.first_count) {
      const uint32_t count = e.count();
      data->memo_end = e.first() + count;
      data->memo_next = e.first() + 1;
      data->memo_second = 0;
      if (e.outside()) return emit_piece(data, t, data->memo->pieces[e.first()]);
      if (count > 0) {
        // 0 sends the next step to the pieces, which hold the same token.
        if (count > 1) data->memo_second = e.span[1] | (static_cast<uint32_t>(static_cast<uint8_t>(e.type[1])) << 8);
        *t = {start + (e.span[0] & 15u), start + (e.span[0] >> 4), e.type[0]};
        return true;
      }
    } else {
      data->memo_end = UNITOK_NO_RUN;
      strncpy_d_string(data->run_text, text + start, n);
      // One English token serves every run of the walk.
      if (data->english_token == nullptr) data->english_token = tk->english->getToken(tk->english);
      const token *et = data->english_token == nullptr
                            ? nullptr
                            : tk->english->first_token(tk->english, data->english_token, data->run_text->buffer);
      if (et != nullptr && et->start >= 0 && et->end >= et->start && static_cast<uint32_t>(et->end) < n) {
        *t = {start + static_cast<uint32_t>(et->start), start + static_cast<uint32_t>(et->end), et->type};
        return true;
      }
    }
    if (finish_run(data, t, text)) return true;
  }
  if (data->position >= data->text_length) return false;
  const uint32_t start = data->position;
  const uint32_t n = character_length(bytes + start, data->text_length - start);
  data->position = start + n;
  *t = {start, start + n - 1, 0};
  return true;
}

// The walk's next tokens into the batch, as many as it holds; the batch is
// empty at the end of the text.
// `out` is the data's batch, which nothing else reaches meanwhile: its
// stores cannot change the text, so the text's bytes stay in registers.
void fill_batch(unitok *tk, unitok_data *data, const char *text, unitok_batch_entry *__restrict out) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  const uint32_t length = data->text_length;
  const bool english = tk->english != nullptr;
  uint32_t n = 0;
  bool open = data->run_start != UNITOK_NO_RUN;
  uint32_t pos = data->position;
  unitok_run_memo *memo = english ? &memo_of(tk, data) : nullptr;
  const unsigned char *copy = memory_of(data).text.data();
  while (n < UNITOK_BATCH) {
    if (!open) {
      // The usual cases without the step's bookkeeping: a character, or a
      // run the memo knows whose tokens all fit the batch. Anything else
      // goes through the step, which gives the same tokens.
      if (pos >= length) break;
      const unsigned char *at = copy + pos;
      if (english) {
        // The usual case: the whole segment's tokens from the memo.
        const uint32_t seg = segment_length(at, length - pos);
        if (seg != 0) {
          const unitok_run_memo::entry e = segment_entry(tk, data, *memo, at, seg);
          const uint32_t count = e.count();
          if (e.first_count != unitok_run_memo::kNotKept.first_count) {
            if (n + std::max(count, unitok_run_memo::kSegmentCopy) <= UNITOK_BATCH) {
              const unitok_batch_entry *from = memo->segment_tokens.data() + e.first();
              copy_segment_tokens(out + n, from, pos, count);
              for (uint32_t k = unitok_run_memo::kSegmentCopy; k < count; ++k)
                out[n + k] = {pos + from[k].start, pos + from[k].end, from[k].type};
              n += count;
              pos += seg;
              continue;
            }
            if (n > 0) break;  // the next batch has room for it
          }
        }
      }
      if (at[0] >= 0x80 || !english) {
        const uint32_t c = character_length_in_word(at);
        out[n++] = {pos, pos + c - 1, 0};
        pos += c;
        continue;
      }
      uint64_t key[kKeyWords];
      const uint32_t r = scan_run_readable(at, bytes + pos, length - pos, key);
      if (r <= unitok_run_memo::kMaxRun) {
        const unitok_run_memo::entry e = memo_entry(tk, data, bytes + pos, r, key);
        const uint32_t count = e.count();
        // Room for the slot's two cells and the blank: the usual run
        // writes both and the count tells how many stand, with no branch on
        // one or two (runs of more are few: a branch is cheaper for them
        // than reading their pieces every time).
        if (e.first_count != unitok_run_memo::kNotKept.first_count && n + count + 2 <= UNITOK_BATCH) {
          uint32_t k = 0;
          if (!e.outside()) {
            out[n] = {pos + (e.span[0] & 15u), pos + (e.span[0] >> 4), e.type[0]};
            out[n + 1] = {pos + (e.span[1] & 15u), pos + (e.span[1] >> 4), e.type[1]};
            k = count < 2 ? count : 2;
            n += k;
          }
          for (; k < count; ++k) {
            const unitok_run_memo::piece &p = data->memo->pieces[e.first() + k];
            out[n++] = {pos + p.start, pos + p.end, p.type};
          }
          pos += r;
          out[n] = {pos - 1, pos - 1, 5};
          n += bytes[pos - 1] == ' ' ? 1 : 0;
          continue;
        }
        if (n > 0) break;  // the next batch has room for it
      }
    }
    data->position = pos;
    const bool more = step(tk, data, &out[n], text);
    pos = data->position;
    open = data->run_start != UNITOK_NO_RUN;
    if (!more) break;
    ++n;
  }
  data->position = pos;
  data->batch_count = n;
  data->batch_next = 0;
}

// Hands out the batch's next token, refilling it when used up.
[[gnu::noinline]] token *emit_out_of_line(token *t, const char *text, uint32_t length, uint32_t start, uint32_t end) {
  return emit(t, text, length, start, end);
}

// Everything is read before the token is written (their fields could
// alias), and a short token is moved in two words from the text's padded
// copy.
inline token *hand_out(token *t, unitok_data *data, const char *text) {
  const uint32_t i = data->batch_next;
  data->batch_next = i + 1;
  const uint32_t start = data->batch[i].start;
  const uint32_t end = data->batch[i].end;
  const int32_t type = data->batch[i].type;
  d_string *w = t->word;
  char *buffer = w->buffer;
  const uint64_t capacity = w->capacity;
  const uint32_t n = end - start + 1;
  t->type = type;
  t->start = static_cast<int32_t>(start);
  t->end = static_cast<int32_t>(end);
  if (n <= 16 && capacity > 16) {
    // 16 bytes from the padded copy of the text.
    const auto *from = reinterpret_cast<const char *>(data->memo->text.data()) + start;
    uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + 8, 8);
    std::memcpy(buffer, &a, 8);
    std::memcpy(buffer + 8, &b, 8);
  } else {
    return emit_out_of_line(t, text, data->text_length, start, end);
  }
  buffer[n] = 0;
  w->length = n;
  return t;
}

[[gnu::noinline]] token *refill_and_hand_out(unitok *tk, token *t, unitok_data *data, const char *text) {
  if (data->position >= data->text_length && data->run_start == UNITOK_NO_RUN) return nullptr;
  fill_batch(tk, data, text, data->batch);
  return data->batch_count == 0 ? nullptr : hand_out(t, data, text);
}

inline token *next_from_batch(unitok *tk, token *t, unitok_data *data, const char *text) {
  if (data->batch_next < data->batch_count) [[likely]]
    return hand_out(t, data, text);
  return refill_and_hand_out(tk, t, data, text);
}

}  // namespace

uint32_t character_length_unitok(const unsigned char *text, uint32_t left) {
  return left == 0 ? 0 : character_length(text, left);
}

unitok *init_unitok() { return static_cast<unitok *>(kx_alloc0(sizeof(unitok))); }

void set_english_tkzo_unitok(unitok *tk, tokenizer_o *english) {
  if (tk == nullptr || tk->english == english) return;
  if (tk->english != nullptr) rm_tokenizer_o(tk->english, tk->english->owner);
  tk->english = english;
}

void rm_unitok(unitok *tk, int32_t owner) {
  if (tk == nullptr || owner != tk->owner) return;
  if (tk->ref_count > 1) {
    tk->ref_count--;
    return;
  }
  if (tk->english != nullptr) rm_tokenizer_o(tk->english, owner);
  kx_free(tk);
}

unitok *read_unitok(FILE *stream) {
  if (stream == nullptr) return nullptr;
  const int64_t left = kx_stream_bytes_left(stream);
  if (left >= 0 && left < 16) {
    pup_exeption(KX_LEVEL_ERROR, "Bad unitok in file.");
    return nullptr;
  }
  const auto type = static_cast<uint32_t>(kx_read_int32_t(stream));
  if (type != static_cast<uint32_t>(UNITOK_KIND)) {
    report_number_thai_vi("Incorrect file type (%u)\n", type);
    return nullptr;
  }
  const auto version = static_cast<uint32_t>(kx_read_int32_t(stream));
  if (version != UNITOK_VERSION) {
    report_number_thai_vi("Unknown version (%u)\n", version);
    return nullptr;
  }
  const int32_t setting = kx_read_int32_t(stream);
  tokenizer_o *english = read_tokenizer_o(stream);
  if (english == nullptr) return nullptr;
  unitok *tk = init_unitok();
  if (tk == nullptr) {
    rm_tokenizer_o(english, english->owner);
    return nullptr;
  }
  tk->ref_count = 1;
  tk->setting = setting;
  tk->english = english;
  return tk;
}

void write_unitok(unitok *tk, FILE *stream) {
  kx_write_int32_t(stream, UNITOK_KIND);
  kx_write_int32_t(stream, UNITOK_VERSION);
  kx_write_int32_t(stream, tk->setting);
  write_tokenizer_o(tk->english, stream);
}

unitok_data *init_unitok_data() {
  auto *data = static_cast<unitok_data *>(kx_alloc0(sizeof(unitok_data)));
  if (data == nullptr) return nullptr;
  data->run_text = init_d_string(1024);
  data->run_start = data->run_end = data->memo_end = UNITOK_NO_RUN;
  return data;
}

void clear_unitok_data(unitok_data *data) {
  data->position = 0;
  data->batch_count = data->batch_next = 0;
  data->run_start = data->run_end = data->memo_end = UNITOK_NO_RUN;
  clear_d_string(data->run_text);
}

void rm_unitok_data(unitok_data *data, unitok *tk) {
  if (data == nullptr) return;
  close_run(data, tk);
  delete data->memo;
  free_d_string(data->run_text);
  kx_free(data);
}

token *get_token_unitok(unitok *) {
  token *t = init_token();
  if (t == nullptr) return nullptr;
  t->kind_data = init_unitok_data();
  if (t->kind_data == nullptr) {
    rm_token(t, 0);
    return nullptr;
  }
  return t;
}

void rm_token_unitok(unitok *tk, token *t, int32_t owner) {
  if (t == nullptr) return;
  rm_unitok_data(static_cast<unitok_data *>(t->kind_data), tk);
  t->kind_data = nullptr;
  rm_token(t, owner);
}

token *first_token_unitok(unitok *tk, token *t, const char *text) {
  if (tk == nullptr || t == nullptr || t->kind_data == nullptr || text == nullptr || text[0] == 0)
    return nullptr;
  auto *data = static_cast<unitok_data *>(t->kind_data);
  clear_unitok_data(data);
  const auto length = static_cast<uint32_t>(std::strlen(text));
  data->text_length = length;
  std::vector<unsigned char> &copy = memory_of(data).text;
  if (copy.size() < size_t{length} + unitok_run_memo::kTextPad) copy.resize(size_t{length} + unitok_run_memo::kTextPad);
  std::memcpy(copy.data(), text, length);
  std::memset(copy.data() + length, 0xFF, unitok_run_memo::kTextPad);
  return next_from_batch(tk, t, data, text);
}

token *next_token_unitok(unitok *tk, token *t, const char *text) {
  if (tk == nullptr || t == nullptr || t->kind_data == nullptr || text == nullptr || text[0] == 0)
    return nullptr;
  return next_from_batch(tk, t, static_cast<unitok_data *>(t->kind_data), text);
}

// ---------------------------------------------------------------------------
// The tokenizer_o adapter

namespace {

unitok *impl(tokenizer_o *tk) { return impl_tokenizer_o<unitok>(tk); }

struct unitok_slots {
  static constexpr int32_t kind = UNITOK_KIND;
  static constexpr tkz_walk_fn first_token = first_token_tokenizer_o_unitok;
  static constexpr tkz_walk_fn next_token = next_token_tokenizer_o_unitok;
  static constexpr tkz_write_fn write = universal_write_tokenizer_o_unitok;
  static constexpr tkz_read_fn read = read_tokenizer_o_unitok;
  static constexpr tkz_assert_fn assert_fn = nullptr;
  static constexpr tkz_rm_fn rm = rm_tokenizer_o_unitok;
  static constexpr tkz_get_token_fn getToken = get_token_tokenizer_o_unitok;
  static constexpr tkz_rm_token_fn rmToken = rm_token_tokenizer_o_unitok;
  static constexpr tkz_case_semantic_fn caseSemantic = case_semantic_tokenizer_o_unitok;
  static constexpr tkz_set_case_semantic_fn setCaseSemantic = nullptr;
  static constexpr tkz_casemapping_fn casemapping = nullptr;
  static constexpr tkz_set_case_type_fn set_case_type = nullptr;
  static constexpr tkz_acquire_thread_fn acquireThread = nullptr;
  static constexpr tkz_cp_token_fn cpToken = cp_token_tokenizer_o_unitok;
  static constexpr tkz_mem_fn mem = nullptr;
  static constexpr tkz_serialize_fn serialize = nullptr;
  static constexpr tkz_serialize_to_file_fn serialize_to_file = nullptr;
  static constexpr tkz_rm_client_shmem_fn rm_client_shmem = nullptr;
};

}  // namespace

tokenizer_o *init_tokenizer_o_unitok() {
  tokenizer_o *tk = init_tokenizer_o();
  if (tk != nullptr) fill_slots_tokenizer_o<unitok_slots>(tk);
  return tk;
}

tokenizer_o *unitok_to_tokenizer_o(unitok *rec) {
  tokenizer_o *tk = init_tokenizer_o_unitok();
  if (tk != nullptr) tk->impl = rec;
  return tk;
}

token *first_token_tokenizer_o_unitok(tokenizer_o *tk, token *t, const char *text) {
  return first_token_unitok(impl(tk), t, text);
}

token *next_token_tokenizer_o_unitok(tokenizer_o *tk, token *t, const char *text) {
  return next_token_unitok(impl(tk), t, text);
}

void universal_write_tokenizer_o_unitok(tokenizer_o *tk, FILE *stream) {
  kx_write_int32_t(stream, UNITOK_KIND);
  kx_write_int32_t(stream, tk->kind);
  write_unitok(impl(tk), stream);
}

void write_tokenizer_o_unitok(tokenizer_o *tk, FILE *stream) {
  kx_write_int32_t(stream, UNITOK_KIND);
  write_unitok(impl(tk), stream);
}

void *read_tokenizer_o_unitok(tokenizer_o *tk, FILE *stream) {
  const int64_t left = kx_stream_bytes_left(stream);
  if (left >= 0 && left < 4) {
    pup_exeption(KX_LEVEL_ERROR, "Bad unitok in file.");
    return nullptr;
  }
  tk->kind = kx_read_int32_t(stream);
  unitok *rec = read_unitok(stream);
  tk->impl = rec;
  return rec;
}

void rm_tokenizer_o_unitok(tokenizer_o *tk, int32_t owner) {
  if (tk == nullptr) return;
  if (tk->ref_count <= 1) {
    rm_unitok(impl(tk), owner);
    free_tokenizer_o_record(tk);
    return;
  }
  if (owner == tk->owner) tk->ref_count--;
}

token *get_token_tokenizer_o_unitok(tokenizer_o *tk) { return get_token_unitok(impl(tk)); }

void rm_token_tokenizer_o_unitok(tokenizer_o *tk, token *t, int32_t owner) {
  rm_token_unitok(impl(tk), t, owner);
}

case_semantic *case_semantic_tokenizer_o_unitok(tokenizer_o *) { return nullptr; }

token *cp_token_tokenizer_o_unitok(tokenizer_o *, token *dst, const token *src) {
  return cp_token(dst, src);
}

int set_english_tkzo_tokenizer_o_unitok(tokenizer_o *tk, tokenizer_o *english) {
  set_english_tkzo_unitok(impl(tk), english);
  return 0;
}
