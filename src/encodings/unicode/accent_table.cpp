#include "encodings/unicode/accent_table.h"

#include <cstring>
#include <string>

#include "encodings/checked_read.h"
#include "encodings/unicode/typed_file.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"

namespace {

constexpr int32_t kNone = 100000000;

void report(const char *function, const char *text) {
  pup_throw_exception(0, __FILE__, __LINE__, function, init_sprintf_d_string("%s", text));
}

void free_table(accentuated_char *t) {
  kx_free(t->upper_flags);
  kx_free(t->accented_upper_flags);
  kx_free(t->upper_no_accents);
  kx_free(t->upper_keep_accents);
  kx_free(t->strip_accents);
  kx_free(t->lower_pool);
  kx_free(t->lower_strings);
  kx_free(t->class_pool);
  kx_free(t->class_strings);
  kx_free(t);
}

unsigned char *identity_table() {
  auto *t = static_cast<unsigned char *>(kx_alloc(256));
  if (t != nullptr)
    for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  return t;
}

// Pools are built as strings; the pointer tables are set from the offsets
// once the pools have their final place.
struct pools {
  std::string lower, classes;
  int64_t lower_at[256], class_at[256];
  pools() {
    for (int i = 0; i < 256; ++i) lower_at[i] = class_at[i] = -1;
  }
};

bool install_pool(const std::string &bytes, const int64_t *at, uint32_t *length, char **pool,
                  char **strings) {
  *length = static_cast<uint32_t>(bytes.size());
  kx_free(*pool);
  *pool = static_cast<char *>(kx_alloc(bytes.size() > 0 ? bytes.size() : 1));
  if (*pool == nullptr) return false;
  memcpy(*pool, bytes.data(), bytes.size());
  for (int i = 0; i < 256; ++i) strings[i] = at[i] >= 0 ? *pool + at[i] : nullptr;
  return true;
}

inline unsigned char byte_at(const char *text, size_t i) {
  return static_cast<unsigned char>(text[i]);
}

// Maps every byte of text through f into a buffer of strlen + 1 bytes.
template <class F>
void map_bytes(char *out, const char *text, F f) {
  size_t i = 0;
  for (; text[i] != 0; ++i) out[i] = static_cast<char>(f(byte_at(text, i)));
  out[i] = 0;
}

// The same into a d_string, emptied first.
template <class F>
int map_into(d_string *out, const char *text, F f) {
  const size_t n = strlen(text);
  clear_d_string(out);
  if (out->capacity < n + 1 && !d_string_adjust_size(out, n + 1)) return 0;
  map_bytes(out->buffer, text, f);
  out->length = n;
  return 0;
}

// An offset table and its pool from a stream: offsets are 100000000 or fall
// inside the pool, whose last byte then ends every string.
bool read_pool(FILE *stream, uint32_t *length, char **pool, char **strings) {
  int32_t n;
  if (!enc_io::read_i32(stream, &n) || n < 0) return false;
  const int64_t left = kx_stream_bytes_left(stream);
  if (left >= 0 && left < static_cast<int64_t>(n) + 4 * 256) return false;
  *length = static_cast<uint32_t>(n);
  *pool = static_cast<char *>(kx_alloc(n > 0 ? static_cast<uint64_t>(n) : 1));
  if (*pool == nullptr || fread(*pool, 1, static_cast<size_t>(n), stream) != static_cast<size_t>(n))
    return false;
  int32_t offsets[256];
  if (!enc_io::read_i32_cells(stream, offsets, 256)) return false;
  for (int i = 0; i < 256; ++i) {
    if (offsets[i] == kNone) {
      strings[i] = nullptr;
      continue;
    }
    if (offsets[i] < 0 || offsets[i] >= n || (*pool)[n - 1] != 0) return false;
    strings[i] = *pool + offsets[i];
  }
  return true;
}

void write_pool(FILE *stream, uint32_t length, const char *pool, char *const *strings) {
  kx_write_int32_t(stream, static_cast<int32_t>(length));
  if (length > 0) fwrite(pool, 1, length, stream);
  for (int i = 0; i < 256; ++i)
    kx_write_int32_t(stream, strings[i] != nullptr ? static_cast<int32_t>(strings[i] - pool) : kNone);
}

const unsigned char *std_table(bool lower) {
  static const auto tables = [] {
    struct both {
      unsigned char lower[256], upper[256];
    } t;
    for (int i = 0; i < 256; ++i) t.lower[i] = t.upper[i] = static_cast<unsigned char>(i);
    // The letters of Latin-1 only: the signs D7 and F7, and DF and FF (no
    // partners of each other), map to themselves.
    for (int c = 0; c < 256; ++c) {
      const bool ascii = c >= 'A' && c <= 'Z';
      const bool latin = c >= 0xC0 && c <= 0xDE && c != 0xD7;
      if (ascii || latin) {
        t.lower[c] = static_cast<unsigned char>(c + 32);
        t.upper[c + 32] = static_cast<unsigned char>(c);
      }
    }
    return t;
  }();
  return lower ? tables.lower : tables.upper;
}

}  // namespace

// --- Record -------------------------------------------------------------------

accentuated_char *init_accentuated_char() {
  auto *t = static_cast<accentuated_char *>(kx_alloc0(sizeof(accentuated_char)));
  if (t == nullptr) return nullptr;
  t->upper_flags = static_cast<unsigned char *>(kx_alloc0(256));
  t->accented_upper_flags = static_cast<unsigned char *>(kx_alloc0(256));
  t->upper_no_accents = identity_table();
  t->upper_keep_accents = identity_table();
  t->strip_accents = identity_table();
  t->lower_strings = static_cast<char **>(kx_alloc0(256 * sizeof(char *)));
  t->class_strings = static_cast<char **>(kx_alloc0(256 * sizeof(char *)));
  if (t->upper_flags == nullptr || t->accented_upper_flags == nullptr ||
      t->upper_no_accents == nullptr || t->upper_keep_accents == nullptr ||
      t->strip_accents == nullptr || t->lower_strings == nullptr || t->class_strings == nullptr) {
    free_table(t);
    return nullptr;
  }
  return t;
}

accentuated_char *read_from_alphabet_file(FILE *stream) {
  accentuated_char *t = init_accentuated_char();
  d_string *line = init_d_string(256);
  if (t == nullptr || line == nullptr) {
    if (t != nullptr) free_table(t);
    free_d_string(line);
    return nullptr;
  }
  pools p;
  int last_a = -1;  // first lower-case byte of the last line that had one
  while (d_string_fgets(line, stream)) {
    const char *text = line->buffer;
    if (text[0] == 0 || text[0] == ' ') break;
    const unsigned char U = byte_at(text, 0);
    size_t i = 1;
    const size_t lower_start = i;
    while (text[i] != 0 && text[i] != ' ') ++i;
    const std::string lowers(text + lower_start, i - lower_start);
    if (!lowers.empty()) last_a = static_cast<unsigned char>(lowers[0]);

    t->upper_flags[U] = 1;
    p.lower_at[U] = static_cast<int64_t>(p.lower.size());
    p.lower += lowers;
    p.lower += '\0';
    for (char c : lowers) {
      const auto b = static_cast<unsigned char>(c);
      t->upper_no_accents[b] = U;
      t->upper_keep_accents[b] = U;
    }
    std::string members;
    members += static_cast<char>(U);
    std::string accented;  // the E bytes of the line, in order
    while (text[i] != 0) {
      if (text[i] == ' ') {
        ++i;
        continue;
      }
      if (text[i + 1] == 0) break;  // an accented letter without its lower case
      const unsigned char E = byte_at(text, i), e = byte_at(text, i + 1);
      i += 2;
      accented += static_cast<char>(E);
      p.lower_at[E] = static_cast<int64_t>(p.lower.size());
      p.lower += static_cast<char>(e);
      p.lower += '\0';
      t->upper_flags[E] = 1;
      t->accented_upper_flags[E] = 1;
      t->strip_accents[E] = U;
      t->upper_keep_accents[e] = E;
      if (last_a >= 0) t->strip_accents[e] = static_cast<unsigned char>(last_a);
    }
    p.class_at[U] = static_cast<int64_t>(p.classes.size());
    p.classes += members + accented;
    p.classes += '\0';
    for (char E : accented) {
      p.class_at[static_cast<unsigned char>(E)] = static_cast<int64_t>(p.classes.size());
      p.classes += '\0';
      p.classes += E;
      p.classes += '\0';
    }
  }
  free_d_string(line);
  if (!install_pool(p.lower, p.lower_at, &t->lower_pool_length, &t->lower_pool, t->lower_strings) ||
      !install_pool(p.classes, p.class_at, &t->class_pool_length, &t->class_pool,
                    t->class_strings)) {
    free_table(t);
    return nullptr;
  }
  return t;
}

void write_to_alphabet_file_accentuated_char(FILE *stream, const accentuated_char *table) {
  for (int U = 0; U < 256; ++U) {
    if (!table->upper_flags[U] || table->accented_upper_flags[U]) continue;
    fputc(U, stream);
    if (table->lower_strings[U] != nullptr) fputs(table->lower_strings[U], stream);
    const char *members = table->class_strings[U];
    if (members != nullptr && members[0] != 0 && members[1] != 0) {
      fputc(' ', stream);
      for (const char *E = members + 1; *E != 0; ++E) {
        fputc(static_cast<unsigned char>(*E), stream);
        const char *e = table->lower_strings[static_cast<unsigned char>(*E)];
        if (e != nullptr) fputs(e, stream);
      }
    }
    fputc('\n', stream);
  }
  fputc('\n', stream);
}

void write_accentuated_char(FILE *stream, const accentuated_char *table) {
  kx_write_int32_t(stream, ACCENT_TABLE_TYPE);
  kx_write_int32_t(stream, 1);
  kx_write_int32_t(stream, table->keep_accents);
  fwrite(table->upper_flags, 1, 256, stream);
  fwrite(table->accented_upper_flags, 1, 256, stream);
  fwrite(table->upper_no_accents, 1, 256, stream);
  fwrite(table->upper_keep_accents, 1, 256, stream);
  write_pool(stream, table->lower_pool_length, table->lower_pool, table->lower_strings);
  write_pool(stream, table->class_pool_length, table->class_pool, table->class_strings);
}

accentuated_char *read_accentuated_char(FILE *stream) {
  if (read_type_and_version(stream, ACCENT_TABLE_TYPE, {1}, "read_accentuated_char",
                            "Unknown version.") == 0)
    return nullptr;
  accentuated_char *t = init_accentuated_char();
  if (t == nullptr) return nullptr;
  bool good = enc_io::read_i32(stream, &t->keep_accents);
  unsigned char *tables[4] = {t->upper_flags, t->accented_upper_flags, t->upper_no_accents,
                              t->upper_keep_accents};
  for (unsigned char *table : tables) good = good && fread(table, 1, 256, stream) == 256;
  for (int i = 0; i < 256 && good; ++i)
    good = t->upper_flags[i] <= 1 && t->accented_upper_flags[i] <= 1;
  good = good &&
         read_pool(stream, &t->lower_pool_length, &t->lower_pool, t->lower_strings) &&
         read_pool(stream, &t->class_pool_length, &t->class_pool, t->class_strings);
  if (!good) {
    free_table(t);
    report("read_accentuated_char", "Bad accent table in file.");
    return nullptr;
  }
  return t;
}

void rm_accentuated_char(accentuated_char *table, int32_t owner) {
  if (table == nullptr) return;
  if (table->ref_count >= 2) {
    if (owner == table->owner) --table->ref_count;
    return;
  }
  if (table->owner == -1) {
    // Over an image: the tables and pools are the image's; only the copies
    // relocation made on the heap are freed (region copies go with their region).
    if (table->image_region != nullptr) return;
    kx_free(table->lower_strings);
    kx_free(table->class_strings);
    kx_free(table);
    return;
  }
  free_table(table);
}

// --- Tests --------------------------------------------------------------------

int isupper_acc_char(unsigned char byte, const accentuated_char *table) {
  return table->upper_flags[byte];
}

int islower_acc_char(unsigned char byte, const accentuated_char *table) {
  return table->upper_flags[byte] == 0 ? 1 : 0;
}

int all_upper_acc_char(const char *text, const accentuated_char *table) {
  for (size_t i = 0; text[i] != 0; ++i)
    if (!table->upper_flags[byte_at(text, i)]) return 0;
  return 1;
}

int all_lower_acc_char(const char *text, const accentuated_char *table) {
  for (size_t i = 0; text[i] != 0; ++i)
    if (table->upper_flags[byte_at(text, i)]) return 0;
  return 1;
}

int has_accentuated_upper(const char *text, const accentuated_char *table) {
  if (table == nullptr) return 0;
  for (size_t i = 0; text[i] != 0; ++i)
    if (table->accented_upper_flags[byte_at(text, i)]) return 1;
  return 0;
}

// --- Conversions --------------------------------------------------------------

unsigned char tolower_char_brute_acc_char(unsigned char byte, const accentuated_char *table) {
  const char *s = table->lower_strings[byte];
  return s != nullptr && s[0] != 0 ? static_cast<unsigned char>(s[0]) : byte;
}

unsigned char toupper_char_brute_acc_char(unsigned char byte, const accentuated_char *table) {
  return table->upper_no_accents[byte];
}

int tolower_all_brute_acc_char(d_string *out, const char *text, const accentuated_char *table) {
  return map_into(out, text, [table](unsigned char b) { return tolower_char_brute_acc_char(b, table); });
}

int tolower_all_brute_str_acc_char(char *out, const char *text, const accentuated_char *table) {
  map_bytes(out, text, [table](unsigned char b) { return tolower_char_brute_acc_char(b, table); });
  return 0;
}

int tolower_after_first_acc_char(d_string *out, const char *text, const accentuated_char *table) {
  map_into(out, text, [table](unsigned char b) { return tolower_char_brute_acc_char(b, table); });
  if (text[0] != 0) out->buffer[0] = text[0];
  return 0;
}

int toupper_all_brute_acc_char(d_string *out, const char *text, accentuated_char *table) {
  table->keep_accents = 0;
  return map_into(out, text, [table](unsigned char b) { return table->upper_no_accents[b]; });
}

int toupper_all_brute_str_acc_char(char *out, const char *text, accentuated_char *table) {
  table->keep_accents = 0;
  map_bytes(out, text, [table](unsigned char b) { return table->upper_no_accents[b]; });
  return 0;
}

int toupper_all_brute_acc_char_preserve_accents(d_string *out, const char *text,
                                                accentuated_char *table) {
  table->keep_accents = 1;
  return map_into(out, text, [table](unsigned char b) { return table->upper_keep_accents[b]; });
}

int toupper_all_brute_str_acc_char_preserve_accents(char *out, const char *text,
                                                    accentuated_char *table) {
  table->keep_accents = 1;
  map_bytes(out, text, [table](unsigned char b) { return table->upper_keep_accents[b]; });
  return 0;
}

int toupper_brute_acc_char(d_string *out, const char *text, const accentuated_char *table) {
  const unsigned char *upper =
      table->keep_accents == 1 ? table->upper_keep_accents : table->upper_no_accents;
  return map_into(out, text, [upper](unsigned char b) { return upper[b]; });
}

int toupper_brute_str_acc_char(char *out, const char *text, const accentuated_char *table) {
  const unsigned char *upper =
      table->keep_accents == 1 ? table->upper_keep_accents : table->upper_no_accents;
  map_bytes(out, text, [upper](unsigned char b) { return upper[b]; });
  return 0;
}

int strip_accents_acc_char(d_string *out, const char *text, const accentuated_char *table) {
  return map_into(out, text, [table](unsigned char b) { return table->strip_accents[b]; });
}

int strip_accents_str_acc_char(char *out, const char *text, const accentuated_char *table) {
  map_bytes(out, text, [table](unsigned char b) { return table->strip_accents[b]; });
  return 0;
}

int make_tolower_tab_acc_char(unsigned char *tab, const accentuated_char *table) {
  for (int b = 0; b < 256; ++b)
    tab[b] = tolower_char_brute_acc_char(static_cast<unsigned char>(b), table);
  return 256;
}

int tolower_all_brute_str_direct(char *out, const char *text, const unsigned char *tab) {
  map_bytes(out, text, [tab](unsigned char b) { return tab[b]; });
  return 0;
}

int toupper_all_brute_str_direct(char *out, const char *text, const unsigned char *tab) {
  return tolower_all_brute_str_direct(out, text, tab);
}

void change_type_accentuated_char(d_string *out, int32_t target, const char *word, int32_t source,
                                  accentuated_char *table) {
  auto lower = [table](unsigned char b) { return tolower_char_brute_acc_char(b, table); };
  auto upper = [table](unsigned char b) { return table->upper_no_accents[b]; };
  auto same = [](unsigned char b) { return b; };
  const bool upper_target = target == 0 && (source == 1 || source == 2);
  if (upper_target) table->keep_accents = 0;
  if (source == 0 && target == 1) {
    map_into(out, word, lower);
    if (word[0] != 0) out->buffer[0] = word[0];
  } else if (source == 0 && target == 2) {
    map_into(out, word, lower);
  } else if (source == 1 && target == 0) {
    map_into(out, word, upper);
    if (word[0] != 0) out->buffer[0] = word[0];
  } else if (source == 1 && target == 2) {
    map_into(out, word, same);
    if (word[0] != 0) out->buffer[0] = static_cast<char>(lower(byte_at(word, 0)));
  } else if (source == 2 && target == 0) {
    map_into(out, word, upper);
  } else if (source == 2 && target == 1) {
    map_into(out, word, same);
    if (word[0] != 0) out->buffer[0] = static_cast<char>(upper(byte_at(word, 0)));
  } else {
    map_into(out, word, same);
  }
}

// --- Fixed Latin-1 tables -----------------------------------------------------

const unsigned char *get_std_tolower_tab() { return std_table(true); }
const unsigned char *get_std_toupper_tab() { return std_table(false); }

int tolower_all_brute_std(d_string *out, const char *text) {
  const unsigned char *tab = std_table(true);
  return map_into(out, text, [tab](unsigned char b) { return tab[b]; });
}

int toupper_all_brute_std(d_string *out, const char *text) {
  const unsigned char *tab = std_table(false);
  return map_into(out, text, [tab](unsigned char b) { return tab[b]; });
}

int tolower_str(char *out, const char *text) {
  return tolower_all_brute_str_direct(out, text, std_table(true));
}

int strcmp_i(const char *a, const char *b) {
  const unsigned char *tab = std_table(true);
  for (size_t i = 0;; ++i) {
    const unsigned char ca = byte_at(a, i), cb = byte_at(b, i);
    if (ca == 0 && cb == 0) return 0;
    if (ca == 0) return -1;
    if (cb == 0 || tab[ca] != tab[cb]) return 1;
  }
}
