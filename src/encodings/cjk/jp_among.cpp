#include "encodings/cjk/jp_among.h"

#include <cstring>

#include "encodings/cjk/cjk_internal.h"
#include "encodings/cjk/jis_decoder.h"
#include "foundation/d_string.h"

namespace {

using cjk::ByteSink;

using cjk::euc_single;
using cjk::text_length;

// A mapped value: its high byte when not 0, then its low byte when not 0.
inline void put_value(ByteSink &sink, uint16_t v) {
  if (v >> 8) sink.put(static_cast<unsigned char>(v >> 8));
  if (v & 0xFF) sink.put(static_cast<unsigned char>(v));
}

enum class Source { kSjis, kEuc };
using Target = cjk::JpTarget;

// One pass over Shift-JIS or EUC-JP text towards another of the three.
template <Source S, Target T>
int convert(d_string *out, const char *text, int64_t length, const jp_maptb *tb) {
  const size_t n = text_length(text, length);
  ByteSink sink(out, T == Target::kJis ? n + n / 2 + 8 : n + 8);
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  uint16_t *const *rows = tb->table;
  cjk::JpWriter<T> writer(sink);
  size_t i = 0;
  while (i < n) {
    if (!sink.reserve(8)) break;
    const unsigned b = s[i];
    if (b < 0x80) {
      // Shift-JIS 0x5C and 0x7E are the yen sign and the overline, which
      // JIS writes in JIS X 0201 Roman.
      if (S == Source::kSjis && (b == 0x5C || b == 0x7E))
        writer.roman_mode();
      else
        writer.one_byte_mode();
      const uint16_t m = rows[0][b];
      const unsigned char c = static_cast<unsigned char>(m != 0 ? m : b);
      if (c != 0) sink.put(c);
      ++i;
      continue;
    }
    if (S == Source::kEuc && euc_single(b)) {
      // A C1 control: no Shift-JIS or JIS character stands for it.
      writer.replacement();
      ++i;
      continue;
    }
    if (S == Source::kSjis && HalfWidthKatakana(b)) {
      const uint16_t m = rows[0][b];
      if (m != 0) {
        writer.value(m);
      } else if (T == Target::kEuc) {
        sink.put(0x8E), sink.put(b);
      } else {
        writer.replacement();
      }
      ++i;
      continue;
    }
    // A lead byte.
    if (i + 1 >= n) break;
    const unsigned t = s[i + 1];
    if (t == 0) {
      writer.replacement();
      ++i;
      continue;
    }
    const uint16_t m = rows[b][t];
    if (m != 0)
      writer.value(m);
    else if (S == Source::kEuc && T == Target::kSjis && b == 0x8E && HalfWidthKatakana(t))
      sink.put(t);
    else
      writer.replacement();
    i += 2;
  }
  sink.finish();
  return 1;
}

struct JisToBytes {
  ByteSink &sink;
  uint16_t *const *rows;
  uint16_t replacement;
  bool euc;  // the target is EUC-JP (else Shift-JIS)
  void single(unsigned b, cjk::JisSet set) {
    if (!sink.reserve(2)) return;
    if (set == cjk::JisSet::kKatakana && b >= 0x21 && b <= 0x5F) {
      // Half-width katakana: EUC-JP 8E xx, Shift-JIS xx.
      if (euc) sink.put(0x8E);
      sink.put(b + 0x80);
      return;
    }
    const uint16_t m = rows[0][b];
    sink.put(static_cast<unsigned char>(m != 0 ? m : b));
  }
  void pair(unsigned l, unsigned t) {
    const uint16_t m = rows[l][t];
    if (sink.reserve(2)) put_value(sink, m != 0 ? m : replacement);
  }
  void cut() {
    if (sink.reserve(2)) put_value(sink, replacement);
  }
  void zero() { sink.put_checked(0); }
};

}  // namespace

int jp_sjs_to_euc_with_len(d_string *out, const char *text, int64_t length, const jp_maptb *tb) {
  return convert<Source::kSjis, Target::kEuc>(out, text, length, tb);
}
int jp_sjs_to_euc(d_string *out, const char *text, const jp_maptb *tb) {
  return jp_sjs_to_euc_with_len(out, text, 0, tb);
}
int jp_sjs_to_jis_with_len(d_string *out, const char *text, int64_t length, const jp_maptb *tb) {
  return convert<Source::kSjis, Target::kJis>(out, text, length, tb);
}
int jp_sjs_to_jis(d_string *out, const char *text, const jp_maptb *tb) {
  return jp_sjs_to_jis_with_len(out, text, 0, tb);
}
int jp_euc_to_sjs_with_len(d_string *out, const char *text, int64_t length, const jp_maptb *tb) {
  return convert<Source::kEuc, Target::kSjis>(out, text, length, tb);
}
int jp_euc_to_sjs(d_string *out, const char *text, const jp_maptb *tb) {
  return jp_euc_to_sjs_with_len(out, text, 0, tb);
}
int jp_euc_to_jis_with_len(d_string *out, const char *text, int64_t length, const jp_maptb *tb) {
  return convert<Source::kEuc, Target::kJis>(out, text, length, tb);
}
int jp_euc_to_jis(d_string *out, const char *text, const jp_maptb *tb) {
  return jp_euc_to_jis_with_len(out, text, 0, tb);
}

int jp_jis_to_euc_or_sjs_with_len(d_string *out, const char *text, int64_t length,
                                  const jp_maptb *tb) {
  const size_t n = text_length(text, length);
  ByteSink sink(out, n + 8);
  // The geta mark as the target writes it: the table's own mapping of its
  // JIS code.
  const uint16_t geta = jp_map_cell(tb->table, 0x222E);
  // EUC-JP codes have both bytes from 0xA1; Shift-JIS trail bytes do not.
  const bool euc = (geta >> 8) >= 0xA1 && (geta & 0xFF) >= 0xA1;
  JisToBytes emit{sink, tb->table, geta != 0 ? geta : static_cast<uint16_t>('?'), euc};
  if (n > 0) cjk::decode_jis_runs(reinterpret_cast<const unsigned char *>(text), n, emit);
  sink.finish();
  return 1;
}

int jp_jis_to_euc_or_sjs(d_string *out, const char *text, const jp_maptb *tb) {
  return jp_jis_to_euc_or_sjs_with_len(out, text, 0, tb);
}

int jp_conv_among_jpencoding_with_len(d_string *out, const char *text, int64_t length,
                                      int32_t kind, const jp_maptb *tb) {
  switch (kind) {
    case SJS_TO_EUC: return jp_sjs_to_euc_with_len(out, text, length, tb);
    case SJS_TO_JIS: return jp_sjs_to_jis_with_len(out, text, length, tb);
    case EUC_TO_SJS: return jp_euc_to_sjs_with_len(out, text, length, tb);
    case EUC_TO_JIS: return jp_euc_to_jis_with_len(out, text, length, tb);
    case JIS_TO_EUC:
    case JIS_TO_SJS: return jp_jis_to_euc_or_sjs_with_len(out, text, length, tb);
    default: clear_d_string(out); return 0;
  }
}

int jp_conv_among_jpencoding(d_string *out, const char *text, int32_t kind, const jp_maptb *tb) {
  if (kind == JIS_TO_EUC || kind == JIS_TO_SJS) {
    clear_d_string(out);
    return 0;
  }
  return jp_conv_among_jpencoding_with_len(out, text, 0, kind, tb);
}

int set_escape_sequence_d_string(d_string *out, int64_t *position, int32_t type) {
  const char *sequence = type == 1 ? "\x1B(B" : type == 3 ? "\x1B$B" : nullptr;
  if (sequence == nullptr) return 0;
  for (int k = 0; k < 3; ++k) set_at_d_string(out, static_cast<uint64_t>(*position + k), sequence[k]);
  *position += 3;
  return 1;
}

int jp_printf_sej(FILE *stream, const char *text) {
  fputs(text, stream);
  return 0;
}
