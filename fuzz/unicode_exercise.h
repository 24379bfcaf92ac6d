// What the Unicode fuzz targets do with an object a reader or a relocation
// accepted: every operation that walks its tables, lists and strings.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_semantic.h"
#include "encodings/unicode/normalization.h"
#include "encodings/unicode/unicode_db.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace unicode_exercise {

inline void quiet_hook(int32_t, const char *) {}

// Readers report through hooks that return, once installed for the process.
inline void quiet_hooks() {
  static const bool installed = [] {
    set_pcatch(quiet_hook);
    set_pmemcatch(quiet_hook);
    return true;
  }();
  (void)installed;
}

// Runs write on /dev/null when asked to.
template <class F>
void to_null(bool asked, F write) {
  FILE *sink = asked ? fopen("/dev/null", "w") : nullptr;
  if (sink == nullptr) return;
  write(sink);
  fclose(sink);
}

inline void use(const unicode_db *db) {
  const uint16_t text[] = {0x41, 0x300, 0x1E08, 0x915, 0x93C, 0xFFFF, 0x301, 0x0A, 0xC0, 0};
  d_ustring *out = init_d_ustring(4);
  normalize_C_unicode(out, text, db);
  uni_toupper(out, text, db);
  uni_strcmp(text, text + 2, db);
  uni_strstr(text, text + 3, db);
  uni_stricmp(text, text + 1, db);
  free_d_ustring(out);
  for (uint32_t c : {0u, 0x41u, 0xC0u, 0x4E00u, 0xFFFFu}) {
    uni_isanyletter(c, db);
    uni_tolower_char(c, db);
  }
}

// Writes the record's forms to /dev/null as well when `write` is set.
inline void use(accentuated_char *t, bool write) {
  d_string *out = init_d_string(8);
  for (const char *w : {"\xC9T\xC9", "Tate", "", "\x80\xFF\x01z"}) {
    tolower_all_brute_acc_char(out, w, t);
    toupper_all_brute_acc_char_preserve_accents(out, w, t);
    toupper_brute_acc_char(out, w, t);
    strip_accents_acc_char(out, w, t);
    change_type_accentuated_char(out, 1, w, 2, t);
    all_upper_acc_char(w, t);
    has_accentuated_upper(w, t);
  }
  for (int b = 0; b < 256; ++b)
    if (t->class_strings[b] != nullptr) (void)strlen(t->class_strings[b]);
  to_null(write, [t](FILE *sink) {
    write_to_alphabet_file_accentuated_char(sink, t);
    write_accentuated_char(sink, t);
  });
  free_d_string(out);
}

inline void use(case_semantic *cs, bool write) {
  d_string *out = init_d_string(8);
  dl_tab *flags = init_dl_tab(4);
  for (const char *w : {"PARIS", "Paris", "paris", ""}) {
    get_case_str_case_semantic(w, cs);
    variants_case(out, flags, w, 1, cs);
  }
  for (int32_t f = -1; f < 11; ++f)
    for (const int32_t *p = get_case_directions_case_semantic(cs, f, f & 1); *p != 8; ++p) {
    }
  if (cs->labels != nullptr)
    for (int f = 0; f < 10; ++f)
      if (cs->labels[f] != nullptr) (void)strlen(cs->labels[f]);
  if (cs->accents != nullptr) use(cs->accents, false);
  to_null(write, [cs](FILE *sink) {
    display_case_semantic(sink, cs);
    write_case_semantic(sink, cs);
  });
  free_dl_tab(flags);
  free_d_string(out);
}

}  // namespace unicode_exercise
