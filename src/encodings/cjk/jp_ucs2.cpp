#include "encodings/cjk/jp_ucs2.h"

#include <cstring>
#include <string>

#include "encodings/cjk/cjk_internal.h"
#include "encodings/cjk/jis_decoder.h"
#include "foundation/d_string.h"

namespace {

using cjk::ByteSink;
using cjk::UnitSink;

using cjk::euc_single;
using cjk::text_length;

// True when some character of the Shift-JIS text is mapped only by the
// CP932 table.
bool needs_cp932(const unsigned char *s, size_t n, const jp_map_table table,
                 const jp_map_table cp932) {
  size_t i = 0;
  while (i < n) {
    const unsigned b = s[i];
    uint32_t code;
    if (b < 0x80 || HalfWidthKatakana(b)) {
      code = b;
      ++i;
    } else {
      if (i + 1 >= n) return false;
      code = b << 8 | s[i + 1];
      i += 2;
    }
    if (jp_map_cell(table, code) == 0 && jp_map_cell(cp932, code) != 0) return true;
  }
  return false;
}

// The lead byte at s[i]: the mapping of its pair, or the geta mark. A lead
// byte cut by a 0 byte inside the count is replaced and the 0 byte read on
// its own. Returns the bytes consumed; 0 when nothing follows the lead.
inline size_t decode_pair(UnitSink &sink, const unsigned char *s, size_t i, size_t n,
                          uint16_t *const *rows) {
  if (i + 1 >= n) return 0;
  const unsigned t = s[i + 1];
  if (t == 0) {
    sink.put(JP_GETA_MARK);
    return 1;
  }
  const uint16_t m = rows[s[i]][t];
  sink.put(m != 0 ? m : JP_GETA_MARK);
  return 2;
}

// Shift-JIS or CP932 through one table; a 0 byte gives no unit.
void sjis_through(UnitSink &sink, const unsigned char *s, size_t n, const jp_map_table table) {
  uint16_t *const *rows = table;
  const uint16_t *row0 = rows[0];
  size_t i = 0;
  while (i < n) {
    const unsigned b = s[i];
    if (b < 0x80) {
      const uint16_t m = row0[b];
      if (m != 0)
        sink.put(m);
      else if (b != 0)
        sink.put(static_cast<uint16_t>(b));
      ++i;
    } else if (b >= 0xA1 && b <= 0xDF) {
      const uint16_t m = row0[b];
      sink.put(m != 0 ? m : JP_GETA_MARK);
      ++i;
    } else {
      const size_t used = decode_pair(sink, s, i, n, rows);
      if (used == 0) break;  // a lead byte with nothing after it
      i += used;
    }
  }
}

// --- From UCS-2 ----------------------------------------------------------------

using Target = cjk::JpTarget;

size_t unit_count(const uint16_t *units, int64_t count) {
  if (count < 0 || units == nullptr) return 0;
  if (count > 0) return static_cast<size_t>(count);
  size_t n = 0;
  while (units[n] != 0 && units[n] != 0xFFFF) ++n;
  return n;
}

// A unit without mapping that is written as its own byte, since that byte
// reads back as the same unit.
bool raw_byte(Target target, uint32_t u) {
  switch (target) {
    case Target::kSjis: return u < 0x80;
    case Target::kEuc: return euc_single(u) && u <= 0xFF;
    case Target::kJis: return u < 0x80 && u != 0x1B && u != 0x0E && u != 0x0F;
  }
  return false;
}

// Shift-JIS and EUC-JP: at most two bytes a unit, written straight into
// the output.
template <Target T>
void uni_to_two_byte_code(ByteSink &sink, const uint16_t *units, size_t n, const jp_map_table table) {
  if (!sink.reserve(2 * n)) return;
  unsigned char *w = reinterpret_cast<unsigned char *>(sink.end());
  const unsigned char *const start = w;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t u = units[i];
    if (u == 0xFEFF || u == 0xFFFE) continue;
    const uint16_t v = jp_map_cell(table, u);
    if (v != 0) {
      if (v >> 8) *w++ = static_cast<unsigned char>(v >> 8);
      if (v & 0xFF) *w++ = static_cast<unsigned char>(v);
    } else if (raw_byte(T, u)) {
      *w++ = static_cast<unsigned char>(u);
    } else {
      // One replacement for a whole surrogate pair.
      if (cjk::is_high_surrogate(u) && i + 1 < n && cjk::is_low_surrogate(units[i + 1])) ++i;
      *w++ = T == Target::kSjis ? 0x81 : 0xA2;
      *w++ = T == Target::kSjis ? 0xAC : 0xAE;
    }
  }
  sink.commit(static_cast<uint64_t>(w - start));
}

template <Target T>
int uni_to_jp(d_string *out, const uint16_t *units, int64_t count, const jp_maptb *tb) {
  const size_t n = unit_count(units, count);
  ByteSink sink(out, n * 2 + (T == Target::kJis ? 8 : 0));
  const jp_map_table table = tb->table;
  if (T != Target::kJis) {
    uni_to_two_byte_code<T>(sink, units, n, table);
    sink.finish();
    return 1;
  }
  cjk::JpWriter<T> writer(sink);
  // At most two bytes a unit, and three more for an escape sequence.
  for (size_t i = 0; i < n && sink.reserve(5); ++i) {
    const uint32_t u = units[i];
    if (u == 0xFEFF || u == 0xFFFE) continue;
    const uint16_t v = jp_map_cell(table, u);
    if (v != 0) {
      writer.value(v);
    } else if (u == 0xA5 || u == 0x203E) {
      // The yen sign and the overline of JIS X 0201 Roman.
      writer.roman_mode();
      sink.put(u == 0xA5 ? 0x5C : 0x7E);
    } else if (raw_byte(T, u)) {
      writer.one_byte_mode();
      sink.put(u);
    } else {
      // One replacement for a whole surrogate pair.
      if (cjk::is_high_surrogate(u) && i + 1 < n && cjk::is_low_surrogate(units[i + 1])) ++i;
      writer.replacement();
    }
  }
  sink.finish();
  return 1;
}

// --- Guess scores ----------------------------------------------------------------

// Walks pairs of a text that ends with two 0 bytes: a lead byte (by
// `is_lead`) takes the next byte with it unless that is 0; `count` judges a
// pair. A single 0 byte is stepped over.
template <class IsLead, class Count>
int32_t pair_score(const unsigned char *s, IsLead is_lead, Count count) {
  int32_t score = 0;
  size_t i = 0;
  while (!(s[i] == 0 && s[i + 1] == 0)) {
    const unsigned b = s[i];
    if (is_lead(b) && s[i + 1] != 0) {
      if (count(b, s[i + 1])) ++score;
      i += 2;
    } else {
      ++i;
    }
  }
  return score;
}

bool sjis_lead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }
bool sjis_counts(unsigned l, unsigned t) {
  if (l == 0x82) return t >= 0x9F && t <= 0xF1;
  if (l == 0x83) return t >= 0x40 && t <= 0x96;
  return (t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC);
}
bool euc_lead(unsigned b) { return b >= 0xA1 && b <= 0xFE; }
bool euc_counts(unsigned l, unsigned t) {
  if (l == 0xA4) return t >= 0xA1 && t <= 0xF3;
  if (l == 0xA5) return t >= 0xA1 && t <= 0xF6;
  if (l == 0xA3) return t >= 0xB0 && t <= 0xFA;
  return t >= 0xA1 && t <= 0xFE;
}

struct JisPairCounter {
  int32_t score = 0;
  void single(unsigned, cjk::JisSet) {}
  void cut() {}
  void pair(unsigned l, unsigned t) {
    if ((l == 0x24 && t >= 0x21 && t <= 0x73) || (l == 0x25 && t >= 0x21 && t <= 0x76) ||
        (l == 0x23 && t >= 0x30 && t <= 0x7A))
      ++score;
  }
};

}  // namespace

// --- Towards UCS-2 ------------------------------------------------------------

int jp_cp932_to_uni_with_len(d_ustring *out, const char *text, int64_t length,
                             const jp_maptb *tb) {
  const size_t n = text_length(text, length);
  UnitSink sink(out, n);
  if (sink.ok() && n > 0)
    sjis_through(sink, reinterpret_cast<const unsigned char *>(text), n,
                 tb->cp932_table != nullptr ? tb->cp932_table : tb->table);
  sink.finish();
  return 1;
}

int jp_cp932_to_uni(d_ustring *out, const char *text, const jp_maptb *tb) {
  return jp_cp932_to_uni_with_len(out, text, 0, tb);
}

int jp_sjs_to_uni_with_len(d_ustring *out, const char *text, int64_t length, const jp_maptb *tb) {
  const size_t n = text_length(text, length);
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  if (tb->cp932_table != nullptr && needs_cp932(s, n, tb->table, tb->cp932_table))
    return jp_cp932_to_uni_with_len(out, text, static_cast<int64_t>(n), tb);
  UnitSink sink(out, n);
  if (sink.ok() && n > 0) sjis_through(sink, s, n, tb->table);
  sink.finish();
  return 1;
}

int jp_sjs_to_uni(d_ustring *out, const char *text, const jp_maptb *tb) {
  return jp_sjs_to_uni_with_len(out, text, 0, tb);
}

int jp_euc_to_uni_with_len(d_ustring *out, const char *text, int64_t length, const jp_maptb *tb) {
  const size_t n = text_length(text, length);
  UnitSink sink(out, n);
  if (!sink.ok() || n == 0) {
    sink.finish();
    return 1;
  }
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  uint16_t *const *rows = tb->table;
  const uint16_t *row0 = rows[0];
  size_t i = 0;
  while (i < n) {
    const unsigned b = s[i];
    if (euc_single(b)) {
      const uint16_t m = row0[b];
      sink.put(m != 0 ? m : static_cast<uint16_t>(b));
      ++i;
      continue;
    }
    const size_t used = decode_pair(sink, s, i, n, rows);
    if (used == 0) break;
    i += used;
  }
  sink.finish();
  return 1;
}

int jp_euc_to_uni(d_ustring *out, const char *text, const jp_maptb *tb) {
  return jp_euc_to_uni_with_len(out, text, 0, tb);
}

namespace {

// Units into a sink sized for one unit per input byte, which JIS never
// exceeds.
struct JisToUnits {
  UnitSink &sink;
  uint16_t *const *rows;
  void single(unsigned b, cjk::JisSet set) {
    uint16_t m = rows[0][b];
    if (set != cjk::JisSet::kAscii) {
      if (set == cjk::JisSet::kRoman && (b == 0x5C || b == 0x7E))
        m = b == 0x5C ? 0x00A5 : 0x203E;
      else if (set == cjk::JisSet::kKatakana && b >= 0x21 && b <= 0x5F)
        m = static_cast<uint16_t>(0xFF61 + b - 0x21);
    }
    sink.put(m != 0 ? m : static_cast<uint16_t>(b));
  }
  void pair(unsigned l, unsigned t) {
    const uint16_t m = rows[l][t];
    sink.put(m != 0 ? m : JP_GETA_MARK);
  }
  void cut() { sink.put(JP_GETA_MARK); }
  void zero() { sink.put(0); }
};

}  // namespace

int jp_jis_to_uni_with_len(d_ustring *out, const char *text, int64_t length, const jp_maptb *tb) {
  const size_t n = text_length(text, length);
  UnitSink sink(out, n);
  JisToUnits emit{sink, tb->table};
  if (n > 0 && sink.ok()) cjk::decode_jis_runs(reinterpret_cast<const unsigned char *>(text), n, emit);
  sink.finish();
  return 1;
}

int jp_jis_to_uni(d_ustring *out, const char *text, const jp_maptb *tb) {
  return jp_jis_to_uni_with_len(out, text, 0, tb);
}

void jp_ascii_to_uni(d_ustring *out, const char *text) {
  const size_t n = text_length(text, 0);
  UnitSink sink(out, n);
  if (sink.ok())
    for (size_t i = 0; i < n; ++i) sink.put(static_cast<unsigned char>(text[i]));
  sink.finish();
}

void jp_sej_to_uni(d_ustring *out, const char *text, int32_t kind, const jp_maptb *tb) {
  switch (kind) {
    case SJS_TO_UNI: jp_sjs_to_uni_with_len(out, text, 0, tb); break;
    case EUC_TO_UNI: jp_euc_to_uni_with_len(out, text, 0, tb); break;
    case JIS_TO_UNI: jp_jis_to_uni(out, text, tb); break;
    default: fputs("Invalid conversion type.\n", stderr);
  }
}

void jp_sej_to_uni_text(d_ustring *out, const char *text, int32_t kind, const char *directory) {
  clear_d_ustring(out);
  if (kind == JP_GUESS_ENCODING) {
    // The guess reads up to two 0 bytes: give it a copy that has them.
    std::string copy(text != nullptr ? text : "");
    copy.push_back('\0');
    switch (which_encoding_buff_to_uni(copy.c_str())) {
      case JP_GUESS_SJIS: kind = SJS_TO_UNI; break;
      case JP_GUESS_EUC: kind = EUC_TO_UNI; break;
      case JP_GUESS_JIS: kind = JIS_TO_UNI; break;
      case JP_GUESS_ASCII:
        jp_ascii_to_uni(out, text);
        kind = -1;
        break;
      case JP_GUESS_UCS2:
        fputs("This input is already Unicode.\n", stderr);
        fputs("Invalid conversion type.\n", stderr);
        kind = -1;
        break;
      default:
        fputs("Invalid encoding.\n", stderr);
        kind = -1;
        break;
    }
  } else if (kind != SJS_TO_UNI && kind != EUC_TO_UNI && kind != JIS_TO_UNI) {
    fputs("Invalid conversion type.\n", stderr);
    fputs("Invalid encoding.\n", stderr);
    kind = -1;
  }
  if (kind >= 0) {
    jp_maptb *tb = load_jp_maptb(directory, kind);
    if (tb != nullptr) {
      jp_sej_to_uni(out, text, kind, tb);
      rm_jp_maptb(tb);
    }
  }
  d_ustring_add_char(out, 0);
}

// --- Encoding guess -----------------------------------------------------------

int32_t sjs_match_number_to_uni(const char *text) {
  return pair_score(reinterpret_cast<const unsigned char *>(text), sjis_lead, sjis_counts);
}

int32_t euc_match_number_to_uni(const char *text) {
  return pair_score(reinterpret_cast<const unsigned char *>(text), euc_lead, euc_counts);
}

int32_t jis_match_number_to_uni(const char *text) {
  const size_t n = strlen(text);
  if (memchr(text, 0x1B, n) == nullptr) return 0;
  JisPairCounter counter;
  cjk::decode_jis_run(reinterpret_cast<const unsigned char *>(text), n, counter);
  return counter.score;
}

int32_t jpuni_match_number(const char *text) {
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  int32_t score = 0;
  for (size_t i = 0; !(s[i] == 0 && s[i + 1] == 0); ++i)
    if (s[i] == 0x30 && s[i + 1] >= 0x40 && s[i + 1] <= 0xFE) ++score;
  return score;
}

int32_t ascii_match_to_uni(const char *text) {
  for (const auto *s = reinterpret_cast<const unsigned char *>(text); *s != 0; ++s)
    if (*s >= 0x80) return 0;
  return 1;
}

int32_t which_encoding_buff_to_uni(const char *text) {
  int32_t result = JP_GUESS_NONE, best = 0;
  const int32_t sjis = sjs_match_number_to_uni(text);
  if (sjis > 0) result = JP_GUESS_SJIS, best = sjis;
  const int32_t euc = euc_match_number_to_uni(text);
  if (euc > best) result = JP_GUESS_EUC, best = euc;
  const int32_t jis = jis_match_number_to_uni(text);
  if (jis > best) result = JP_GUESS_JIS, best = jis;
  const int32_t uni = jpuni_match_number(text);
  if (uni > best) result = JP_GUESS_UCS2, best = uni;
  if (best == 0 && ascii_match_to_uni(text)) result = JP_GUESS_ASCII;
  return result;
}

// --- From UCS-2 ----------------------------------------------------------------

int jp_uni_to_sjs_with_len(d_string *out, const uint16_t *units, int64_t count,
                           const jp_maptb *tb) {
  return uni_to_jp<Target::kSjis>(out, units, count, tb);
}
int jp_uni_to_euc_with_len(d_string *out, const uint16_t *units, int64_t count,
                           const jp_maptb *tb) {
  return uni_to_jp<Target::kEuc>(out, units, count, tb);
}
int jp_uni_to_jis_with_len(d_string *out, const uint16_t *units, int64_t count,
                           const jp_maptb *tb) {
  return uni_to_jp<Target::kJis>(out, units, count, tb);
}
int jp_uni_to_sjs(d_string *out, const uint16_t *units, const jp_maptb *tb) {
  return jp_uni_to_sjs_with_len(out, units, 0, tb);
}
int jp_uni_to_euc(d_string *out, const uint16_t *units, const jp_maptb *tb) {
  return jp_uni_to_euc_with_len(out, units, 0, tb);
}
int jp_uni_to_jis(d_string *out, const uint16_t *units, const jp_maptb *tb) {
  return jp_uni_to_jis_with_len(out, units, 0, tb);
}

int jp_uni_str_to_sej_with_len(d_string *out, const uint16_t *units, int64_t count, int32_t kind,
                               const jp_maptb *tb) {
  switch (kind) {
    case UNI_TO_SJS: return jp_uni_to_sjs_with_len(out, units, count, tb);
    case UNI_TO_EUC: return jp_uni_to_euc_with_len(out, units, count, tb);
    case UNI_TO_JIS: return jp_uni_to_jis_with_len(out, units, count, tb);
    default: clear_d_string(out); return 0;
  }
}

int jp_uni_str_to_sej(d_string *out, const uint16_t *units, int32_t kind, const jp_maptb *tb) {
  return jp_uni_str_to_sej_with_len(out, units, 0, kind, tb);
}

void jp_uni_to_sej(d_string *out, const d_ustring *units, int32_t kind, const jp_maptb *tb) {
  // Up to the first 0 unit of the string.
  uint64_t n = 0;
  while (n < units->length && units->units[n] != 0) ++n;
  if (n == 0) {
    clear_d_string(out);
    return;
  }
  jp_uni_str_to_sej_with_len(out, units->units, static_cast<int64_t>(n), kind, tb);
}
