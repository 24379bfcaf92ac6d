#include "encodings/cjk/cjk_langmap.h"

#include <cstring>
#include <string>
#include <vector>

#include "encodings/checked_read.h"
#include "encodings/cjk/cjk_internal.h"
#include "encodings/cjk/hex_digits.h"
#include "foundation/binio.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"

namespace {

constexpr int32_t kNone = 7;
constexpr int32_t kNoCode = 18;

// Membership codes as sets of languages (bit 0 Chinese, 1 Japanese, 2
// Korean) and back.
constexpr int32_t kSetOfCode[8] = {1, 2, 4, 3, 5, 6, 7, 0};
constexpr int32_t kCodeOfSet[8] = {7, 0, 1, 3, 2, 4, 5, 6};

int32_t **new_rows(int32_t initial) {
  auto **rows = static_cast<int32_t **>(kx_alloc0(256 * sizeof(int32_t *)));
  if (rows == nullptr) return nullptr;
  for (int r = 0; r < 256; ++r) {
    rows[r] = static_cast<int32_t *>(kx_alloc(256 * sizeof(int32_t)));
    if (rows[r] == nullptr) {
      for (int k = 0; k < r; ++k) kx_free(rows[k]);
      kx_free(rows);
      return nullptr;
    }
    for (int c = 0; c < 256; ++c) rows[r][c] = initial;
  }
  return rows;
}

void free_rows(int32_t **rows) {
  if (rows == nullptr) return;
  for (int r = 0; r < 256; ++r) kx_free(rows[r]);
  kx_free(rows);
}

int32_t **table_at(cjk_langmaptab *t, int k) {
  int32_t **all[5] = {t->membership, t->frequency, t->chinese, t->japanese, t->korean};
  return all[k];
}
const int32_t *const *table_at(const cjk_langmaptab *t, int k) {
  return table_at(const_cast<cjk_langmaptab *>(t), k);
}

std::string path_in(const char *directory, const char *file) {
  std::string path = directory != nullptr ? directory : "";
  if (!path.empty() && path.back() != '/') path += '/';
  return path + file;
}

// The whole file, or false after "Unable to open %s.\n".
bool read_file(const std::string &path, std::string *text) {
  FILE *fp = fopen(path.c_str(), "rb");
  if (fp == nullptr) {
    fprintf(stderr, "Unable to open %s.\n", path.c_str());
    return false;
  }
  const bool good = cjk::read_stream_text(fp, text);
  fclose(fp);
  return good;
}

void enter_code(cjk_langmaptab *t, int32_t language, int32_t value, bool jis_mode, bool gb_mode,
                uint32_t lead, uint32_t trail) {
  const uint32_t slead = lead + 0x80, strail = trail + 0x80;
  const bool shifted_ok = slead <= 0xFF && strail <= 0xFF;
  int32_t **codes = language == 0 ? t->chinese : language == 1 ? t->japanese : t->korean;
  int32_t *cell = nullptr;
  int32_t v = value;
  if (language == 0 && gb_mode) {
    if (!shifted_ok) return;
    cell = &codes[slead][strail], v = 5;
  } else if (language == 1 && jis_mode) {
    if (!shifted_ok) return;
    cell = &codes[slead][strail], v = 1;
  } else {
    cell = &codes[lead][trail];
  }
  *cell = *cell == kNoCode ? v : kNoCode;
  int32_t *member = nullptr;
  if (jis_mode || gb_mode) {
    if (!shifted_ok) return;
    member = &t->membership[slead][strail];
  } else {
    member = &t->membership[lead][trail];
  }
  const int32_t set = kSetOfCode[*member & 7] | (1 << language);
  *member = kCodeOfSet[set];
}

void enter_frequent(cjk_langmaptab *t, int32_t language, uint32_t lead, uint32_t trail) {
  int32_t &cell = t->frequency[lead][trail];
  cell = (cell == kNone || cell == language) ? language : kNone;
}

bool valid_cell(int table, int32_t v) {
  switch (table) {
    case 0: return v >= 0 && v <= 7;
    case 1: return v == 0 || v == 1 || v == 2 || v == kNone;
    case 2: return v == 4 || v == 5 || v == kNoCode;
    case 3: return v == 0 || v == 1 || v == 2 || v == kNoCode;
    default: return v == 9 || v == 10 || v == kNoCode;
  }
}

bool dominates(int32_t x, int32_t y, int32_t z) { return x > y && x > z; }

}  // namespace

cjk_langmaptab *init_cjk_langmaptab() {
  auto *t = static_cast<cjk_langmaptab *>(kx_alloc0(sizeof(cjk_langmaptab)));
  if (t == nullptr) return nullptr;
  t->membership = new_rows(kNone);
  t->frequency = new_rows(kNone);
  t->chinese = new_rows(kNoCode);
  t->japanese = new_rows(kNoCode);
  t->korean = new_rows(kNoCode);
  if (!t->membership || !t->frequency || !t->chinese || !t->japanese || !t->korean) {
    rm_cjk_langmaptab(t);
    return nullptr;
  }
  return t;
}

void rm_cjk_langmaptab(cjk_langmaptab *tables) {
  if (tables == nullptr) return;
  free_rows(tables->membership);
  free_rows(tables->frequency);
  free_rows(tables->chinese);
  free_rows(tables->japanese);
  free_rows(tables->korean);
  kx_free(tables);
}

void read_chartab(cjk_langmaptab *tables, FILE *stream, int32_t language, int32_t value) {
  if (tables == nullptr || stream == nullptr || language < 0 || language > 2) return;
  std::string text;
  if (!cjk::read_stream_text(stream, &text)) return;
  const char *s = text.c_str();
  const size_t n = text.size();
  bool jis_mode = false, gb_mode = false;
  auto line_end = [&](size_t p) {
    while (p < n && s[p] != '\n') ++p;
    return p < n ? p + 1 : n;
  };
  size_t p = 0;
  while (p < n) {
    if (s[p] == '#') {
      p = line_end(p);
    } else if (n - p >= 7 && memcmp(s + p, "JIS0208", 7) == 0) {
      jis_mode = true;
      p = line_end(p);
    } else if (n - p >= 6 && memcmp(s + p, "GB2312", 6) == 0) {
      gb_mode = true;
      p = line_end(p);
    } else if (n - p >= 2 && s[p] == '0' && s[p + 1] == 'x') {
      auto digit = [&](size_t at) {
        return at < n ? char_to_int(static_cast<unsigned char>(s[at])) : 0;
      };
      const char after = p + 4 < n ? s[p + 4] : 0;
      uint32_t lead = 0, trail = 0;
      if (after == '\t' || after == '\n' || after == '\r' || after == ' ' || after == 0) {
        trail = static_cast<uint32_t>(16 * digit(p + 2) + digit(p + 3));
      } else {
        lead = static_cast<uint32_t>(16 * digit(p + 2) + digit(p + 3));
        trail = static_cast<uint32_t>(16 * digit(p + 4) + digit(p + 5));
      }
      enter_code(tables, language, value, jis_mode, gb_mode, lead, trail);
      p = line_end(p);
    } else {
      fputs("Bad format table\n", stderr);
      ++p;
    }
  }
}

void read_freqchar(cjk_langmaptab *tables, int32_t language, const char *path1,
                   const char *path2) {
  if (tables == nullptr) return;
  if (language == 1) {
    for (uint32_t t = 0x40; t <= 0x96; ++t)
      if (t != 0x56) enter_frequent(tables, 1, 0x83, t);
    for (uint32_t t = 0xA1; t <= 0xF6; ++t) enter_frequent(tables, 1, 0xA5, t);
    return;
  }
  if (language != 0 && language != 2) return;
  for (const char *path : {path1, path2}) {
    if (path == nullptr) continue;
    std::string text;
    if (!read_file(path, &text)) continue;
    const auto *s = reinterpret_cast<const unsigned char *>(text.c_str());
    const size_t n = text.size();
    if (language == 0) {
      for (size_t i = 0; i + 1 < n && s[i] != 0 && s[i + 1] != 0; i += 2)
        enter_frequent(tables, 0, s[i], s[i + 1]);
      continue;
    }
    size_t p = 0;
    while (p < n) {
      size_t end = p;
      while (end < n && s[end] != '\n') ++end;
      if (s[p] != '#') {
        // Two decimal numbers of at most 7 characters, each followed by a
        // blank.
        uint32_t values[2] = {0, 0};
        bool good = true;
        size_t q = p;
        for (int k = 0; k < 2 && good; ++k) {
          size_t digits = 0;
          uint64_t v = 0;
          while (q < end && s[q] >= '0' && s[q] <= '9' && digits < 7) v = v * 10 + (s[q++] - '0'), ++digits;
          good = digits > 0 && q < end && s[q] == ' ';
          values[k] = static_cast<uint32_t>(v);
          ++q;
        }
        if (good) {
          if (values[0] == 0 || values[1] == 0) break;  // the end of the list
          if (values[0] <= 0xFF && values[1] <= 0xFF)
            enter_frequent(tables, 2, values[0], values[1]);
        }
      }
      p = end + 1;
    }
  }
}

cjk_langmaptab *load_cjk_langmaptab(const char *directory) {
  cjk_langmaptab *tables = init_cjk_langmaptab();
  if (tables == nullptr) return nullptr;
  static const struct {
    const char *file;
    int32_t language, value;
  } kSets[] = {{"big5enc.tab", 0, 4}, {"gb2312.tab", 0, 5}, {"jis0208.tab", 1, 2},
               {"sjs.tab", 1, 0},     {"ksc5601.tab", 2, 9}, {"ksx.tab", 2, 10}};
  for (const auto &set : kSets) {
    const std::string path = path_in(directory, set.file);
    FILE *fp = fopen(path.c_str(), "rb");
    if (fp == nullptr) {
      fprintf(stderr, "Unable to open %s.\n", path.c_str());
      continue;
    }
    read_chartab(tables, fp, set.language, set.value);
    fclose(fp);
  }
  read_freqchar(tables, 0, path_in(directory, "freq.B5").c_str(),
                path_in(directory, "freq.GB").c_str());
  read_freqchar(tables, 1, nullptr, nullptr);
  read_freqchar(tables, 2, path_in(directory, "freq.KSC").c_str(),
                path_in(directory, "freq.KSX").c_str());
  return tables;
}

void write_cjk_langmap_tab(FILE *stream, const cjk_langmaptab *tables) {
  kx_write_int32_t(stream, CJK_LANGMAP_TYPE);
  kx_write_int32_t(stream, CJK_LANGMAP_VERSION);
  for (int lead = 0; lead < 256; ++lead)
    for (int k = 0; k < 5; ++k) cjk::write_i32_cells(stream, table_at(tables, k)[lead], 256);
}

cjk_langmaptab *read_cjk_langmap_tab(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!enc_io::read_i32(stream, &type) || !enc_io::read_i32(stream, &version)) {
    pup_exeption(0, KX_BAD_CJK_LANGMAP);
    return nullptr;
  }
  if (type != CJK_LANGMAP_TYPE) {
    pup_exeption(0, "Incorrect file type");
    return nullptr;
  }
  if (version != CJK_LANGMAP_VERSION) {
    pup_exeption(0, "Unknown version");
    return nullptr;
  }
  cjk_langmaptab *tables = init_cjk_langmaptab();
  if (tables == nullptr) return nullptr;
  bool good = true;
  for (int lead = 0; lead < 256 && good; ++lead) {
    for (int k = 0; k < 5 && good; ++k) {
      int32_t *row = table_at(tables, k)[lead];
      good = enc_io::read_i32_cells(stream, row, 256);
      for (int c = 0; c < 256 && good; ++c) good = valid_cell(k, row[c]);
    }
  }
  if (!good) {
    rm_cjk_langmaptab(tables);
    pup_exeption(0, KX_BAD_CJK_LANGMAP);
    return nullptr;
  }
  return tables;
}

void read_hash_escstr(hash_string *escapes, const char *directory) {
  if (escapes == nullptr) return;
  const std::string path = path_in(directory, "cjkencdct.tab");
  std::string text;
  if (!read_file(path, &text)) return;
  const char *s = text.c_str();
  const size_t n = text.size();
  size_t p = 0;
  while (p < n) {
    if (s[p] < '0' || s[p] > '2') {
      fprintf(stderr, "Bad format, %s\n", path.c_str());
      ++p;
      continue;
    }
    const uint32_t value = static_cast<uint32_t>(s[p] - '0' + 1);
    size_t start = p + 2, end = start;
    while (end < n && s[end] != '\n' && s[end] != '\r' && s[end] != 0) ++end;
    if (start < end) add_elt_hash_string(escapes, std::string(s + start, end - start).c_str(), value);
    p = end;
    while (p < n && (s[p] == '\n' || s[p] == '\r')) ++p;
  }
}

int32_t find_escape_sequence(const d_ustring *text, const static_hash_string *escapes) {
  if (text == nullptr || text->units == nullptr || escapes == nullptr) return CJK_ENC_NOTHING_FOUND;
  const uint16_t *u = text->units;
  for (size_t i = 0; u[i] != 0;) {
    if (u[i] != 0x1B) {
      ++i;
      continue;
    }
    if (u[i + 1] == 0 || u[i + 2] == 0) break;
    char key[4] = {static_cast<char>(u[i + 1] & 0xFF), static_cast<char>(u[i + 2] & 0xFF), 0, 0};
    uint32_t value = get_info_static_hash_string(key, escapes);
    if (value == static_cast<uint32_t>(KX_ABSENT) && u[i + 3] != 0) {
      key[2] = static_cast<char>(u[i + 3] & 0xFF);
      value = get_info_static_hash_string(key, escapes);
    }
    switch (value) {
      case 1: return CJK_ENC_ESC_CHINESE;
      case 2: return CJK_ENC_ESC_JAPANESE;
      case 3: return CJK_ENC_KSC;
      default: break;
    }
    // Four units on, without passing the end.
    size_t step = 1;
    while (step < 4 && u[i + step] != 0) ++step;
    i += step;
  }
  return CJK_ENC_NOTHING_FOUND;
}

int32_t check_freq_c_uni(uint32_t code) {
  static const uint16_t kFrequent[30] = {
      0x4E00, 0x4E0A, 0x4E0D, 0x4E2D, 0x4E5F, 0x4E86, 0x4EBA, 0x4ED6, 0x4EE5, 0x5230,
      0x53BB, 0x53EF, 0x5404, 0x548C, 0x5728, 0x5730, 0x591A, 0x5927, 0x5C31, 0x5DF1,
      0x5E74, 0x6211, 0x65B0, 0x65E5, 0x662F, 0x6708, 0x6709, 0x7684, 0x7B49, 0x8981};
  for (uint16_t f : kFrequent)
    if (code == f) return 1;
  return 0;
}

int32_t find_lang_of_unicode(int32_t *encoding, const uint16_t *units) {
  int32_t kana = 0, hangul = 0, chinese = 0, wide = 0;
  for (size_t i = 0; units != nullptr && units[i] != 0 && units[i] != 0xFFFF; ++i) {
    const uint32_t u = units[i];
    const bool is_kana = (u >= 0x3041 && u <= 0x309E) || (u >= 0x30A1 && u <= 0x30FE) ||
                         (u > 0xFF60 && u <= 0xFF9F && u != 0xFF64);
    if (is_kana) ++kana;
    if ((u >= 0x3131 && u <= 0x318E) || (u >= 0xAC00 && u < 0xD601) || (u >= 0xD700 && u <= 0xD7A3))
      ++hangul;
    if (check_freq_c_uni(u)) ++chinese;
    if ((u >> 8) != 0 && (u < 0xFF00 || is_kana)) ++wide;
  }
  auto share = [wide](int32_t x) { return static_cast<float>(x) / static_cast<float>(wide) * 100.0f; };
  auto chinese_test = [&]() {
    if (chinese > kana && chinese > hangul && share(chinese) >= 10.0f) {
      *encoding = CJK_ENC_UCS2_CHINESE;
      return CJK_LANG_CHINESE;
    }
    *encoding = CJK_ENC_UCS2_UNDECIDED;
    return CJK_LANG_UNDECIDED;
  };
  *encoding = CJK_ENC_UCS2_UNDECIDED;
  if (wide == 0) return CJK_LANG_UNDECIDED;
  if (kana > hangul && kana > chinese) {
    if (share(kana) >= 10.0f) {
      *encoding = CJK_ENC_UCS2_JAPANESE;
      return CJK_LANG_JAPANESE;
    }
    return CJK_LANG_UNDECIDED;
  }
  if (kana > hangul) return chinese_test();
  if (hangul > kana && hangul > chinese) {
    if (share(hangul) >= 10.0f) {
      *encoding = CJK_ENC_UCS2_KOREAN;
      return CJK_LANG_KOREAN;
    }
    return CJK_LANG_UNDECIDED;
  }
  return chinese_test();
}

int32_t find_lang_with_charmap(int32_t *encoding, const d_ustring *text,
                               const cjk_langmaptab *tables, int32_t debug) {
  int32_t pairs = 0, high = 0, hiragana = 0;
  int32_t member[7] = {0, 0, 0, 0, 0, 0, 0};  // c j k cj ck jk cjk
  int32_t fc = 0, fj = 0, fk = 0, cgb = 0, cbig = 0, jeuc = 0, jsjs = 0, kksc = 0, kksx = 0;
  int32_t total = 0, pair_spaces = 0, singles = 0, single_spaces = 0;
  if (tables == nullptr || text == nullptr || text->units == nullptr) return CJK_LANG_UNDECIDED;
  const uint16_t *u = text->units;
  for (size_t i = 0; u[i] != 0;) {
    const uint32_t lead = u[i];
    const uint32_t trail = u[i + 1];
    if (lead <= 0x7F || lead > 0xFF || trail > 0xFF) {
      ++total, ++singles;
      if (lead == 0x20) ++single_spaces;
      ++i;
      continue;
    }
    total += 2;
    if (lead >= 0xA1 && trail >= 0xA1) ++high;
    if (lead >= 0xA1) {
      if (trail == 0x20) ++pair_spaces;
      ++singles;
      if (trail <= 0x7F || trail >= 0xA1) ++singles;
    }
    const int32_t m = tables->membership[lead][trail];
    if (m >= 0 && m <= 6) {
      ++member[m], ++pairs;
      if (lead == 0xA4 && trail >= 0xA1 && trail <= 0xF3) ++hiragana;
    }
    switch (tables->frequency[lead][trail]) {
      case 0: ++fc; break;
      case 1: ++fj; break;
      case 2: ++fk; break;
      default: break;
    }
    const int32_t cc = tables->chinese[lead][trail];
    if (cc == 4) ++cbig;
    if (cc == 5) ++cgb;
    const int32_t jc = tables->japanese[lead][trail];
    if (jc == 0) ++jsjs;
    if (jc == 1) ++jeuc;
    const int32_t kc = tables->korean[lead][trail];
    if (kc == 9) ++kksc;
    if (kc == 10) ++kksx;
    if (trail == 0) break;  // a lead byte last in the text
    i += 2;
  }
  const int32_t c = member[0], j = member[1], k = member[2], cj = member[3], ck = member[4],
                jk = member[5], cjk = member[6];
  if (debug == 1) {
    printf("\nTOTAL CHARACTERS --- %d\n", total);
    printf("2-byte character pairs %d\n", pairs);
    printf("   consisting of %d 1-byte characters\n", 2 * pairs);
    printf("   space letters %d\n\n", pair_spaces);
    printf("1-byte characters      %d\n", singles);
    printf("   space letters %d\n\n", single_spaces);
    printf("c%d j%d k%d cj%d ck%d jk%d cjk%d\n", c, j, k, cj, ck, jk, cjk);
    printf("fc%d fj%d fk%d\n", fc, fj, fk);
    printf("cgb%d cbig%d jeuc%d jsjs%d kksc%d kksx%d\n", cgb, cbig, jeuc, jsjs, kksc, kksx);
    printf("hiragana%d\n", hiragana);
  }
  auto share = [pairs](int32_t x) { return static_cast<float>(x) / static_cast<float>(pairs) * 100.0f; };
  const int32_t C = CJK_LANG_CHINESE, J = CJK_LANG_JAPANESE, K = CJK_LANG_KOREAN,
                U = CJK_LANG_UNDECIDED;
  int32_t lang;
  if (c == 0 && j == 0 && k == 0 && cj == 0 && ck == 0 && jk == 0) {
    if (cjk == 0) *encoding = CJK_ENC_NO_PAIR_KNOWN;
    lang = dominates(fc, fj, fk) ? C : dominates(fj, fc, fk) ? J : dominates(fk, fc, fj) ? K : U;
  } else if (dominates(c, j, k) && share(c) >= 1.0f && fc > 0) {
    lang = C;
  } else if (dominates(j, c, k) && share(j) >= 1.0f && fj > 0) {
    lang = J;
  } else if (dominates(k, c, j) && share(k) >= 1.0f && fk > 0) {
    lang = K;
  } else if (dominates(cj, ck, jk) && share(cj) >= 1.0f) {
    if (ck > jk && share(ck) >= 1.0f)
      lang = C;
    else if (jk > ck && share(jk) >= 1.0f)
      lang = J;
    else if (fc != fj)
      lang = fc > fj ? C : J;
    else if (c > 0)
      lang = (j == 0 && k == 0) ? C : U;
    else
      lang = (j > 0 && k == 0) ? J : U;
  } else if (c == 0 && j == 0 && k == 0 && cj > 0 && ck == 0 && jk == 0) {
    lang = fc > fj ? C : fj > fc ? J : U;
  } else if (dominates(ck, cj, jk) && share(ck) >= 1.0f) {
    if (cj > jk && share(cj) >= 1.0f)
      lang = C;
    else if (jk > cj && share(jk) >= 1.0f)
      lang = K;
    else if (fc != fk)
      lang = fc > fk ? C : K;
    else if (c > 0)
      lang = (j == 0 && k == 0) ? C : U;
    else
      lang = (j == 0 && k > 0) ? K : U;
  } else if (c == 0 && j == 0 && k == 0 && ck > 0 && cj == 0 && jk == 0) {
    lang = fc > fk ? C : fk > fc ? K : U;
  } else if (dominates(jk, cj, ck) && share(jk) >= 1.0f) {
    if (cj > ck && share(cj) >= 1.0f)
      lang = J;
    else if (ck > cj && share(ck) >= 1.0f)
      lang = K;
    else if (c == 0 && j == 0 && k > 0)
      lang = K;
    else if (c == 0 && j > 0 && k == 0)
      lang = J;
    else
      lang = fj > fk ? J : fk > fj ? K : U;
  } else if (c == 0 && j == 0 && k == 0 && jk > 0 && cj == 0 && ck == 0) {
    lang = fj > fk ? J : fk > fj ? K : U;
  } else if (dominates(fc, fj, fk) && share(fc) >= 10.0f) {
    lang = C;
  } else if (dominates(fj, fc, fk) && share(fj) >= 10.0f) {
    lang = J;
  } else if (dominates(fk, fc, fj) && share(fk) >= 10.0f) {
    lang = K;
  } else if (cj > 0) {
    lang = (cj == ck && jk == 0) ? C : (ck == 0 && jk == cj) ? J : U;
  } else {
    lang = (ck > 0 && ck == jk) ? K : U;
  }

  const float hiragana_share = static_cast<float>(hiragana) / static_cast<float>(cjk) * 100.0f;
  if (lang == C) {
    if (hiragana_share >= 10.0f && dominates(jeuc, cbig, cgb)) {
      lang = J;
    } else {
      if (cgb != cbig) *encoding = cgb > cbig ? CJK_ENC_GB : CJK_ENC_BIG5;
      return C;
    }
  }
  if (lang == K) {
    if ((hiragana_share >= 1.0f && dominates(jeuc, kksc, kksx)) || dominates(jsjs, kksc, kksx)) {
      lang = J;
    } else {
      *encoding = high > kksc ? CJK_ENC_KS_HIGH : CJK_ENC_KSC;
      return K;
    }
  }
  if (lang == J) {
    if (jeuc != jsjs) *encoding = jeuc > jsjs ? CJK_ENC_EUCJP : CJK_ENC_SJIS;
    return J;
  }
  return U;
}

int32_t get_lang(int32_t *encoding, const d_ustring *text, const cjk_langmaptab *tables,
                 const static_hash_string *escapes, int32_t debug) {
  *encoding = CJK_ENC_NOTHING_FOUND;
  if (text == nullptr || text->units == nullptr) return CJK_LANG_UNDECIDED;
  if (text->units[0] == 0xFEFF) return find_lang_of_unicode(encoding, text->units);
  *encoding = find_escape_sequence(text, escapes);
  if (*encoding != CJK_ENC_NOTHING_FOUND) return CJK_LANG_UNDECIDED;
  int32_t lang = find_lang_with_charmap(encoding, text, tables, debug);
  if (*encoding == CJK_ENC_NOTHING_FOUND) lang = find_lang_of_unicode(encoding, text->units);
  return lang;
}
