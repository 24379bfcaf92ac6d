// The readers of the Unicode layer's files over arbitrary bytes: sparse
// tables, the Unicode database, accent tables and case semantics in their
// binary forms, and the text forms of the database, the alphabet block and
// the case semantic. The first byte chooses the reader; whatever a reader
// accepts is then used, and a damaged file must be refused, never crash.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_semantic.h"
#include "encodings/unicode/normalization.h"
#include "encodings/unicode/sparse_tables.h"
#include "encodings/unicode/unicode_db.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "foundation/tables.h"

namespace {

void quiet_hook(int32_t, const char *) {}

const std::string &scratch_path() {
  static const std::string path = [] {
    d_string *name = init_d_string(64);
    std::string made = kx_tempfile(name, nullptr, nullptr) == 0 ? name->buffer : "";
    free_d_string(name);
    if (!made.empty()) unlink(made.c_str());
    return made;
  }();
  return path;
}

bool write_scratch(const uint8_t *data, size_t size) {
  if (scratch_path().empty()) return false;
  FILE *fp = fopen(scratch_path().c_str(), "wb");
  if (fp == nullptr) return false;
  fwrite(data, 1, size, fp);
  fclose(fp);
  return true;
}

void use(const unicode_db *db) {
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

void use(accentuated_char *t) {
  d_string *out = init_d_string(8);
  const char *words[] = {"\xC9T\xC9", "Tate", "", "\xFF\x01z"};
  for (const char *w : words) {
    tolower_all_brute_acc_char(out, w, t);
    toupper_all_brute_acc_char_preserve_accents(out, w, t);
    strip_accents_acc_char(out, w, t);
    change_type_accentuated_char(out, 1, w, 2, t);
    has_accentuated_upper(w, t);
  }
  FILE *sink = fopen("/dev/null", "w");
  if (sink != nullptr) {
    write_to_alphabet_file_accentuated_char(sink, t);
    write_accentuated_char(sink, t);
    fclose(sink);
  }
  free_d_string(out);
}

void use(case_semantic *cs) {
  d_string *out = init_d_string(8);
  dl_tab *flags = init_dl_tab(4);
  for (const char *w : {"PARIS", "Paris", "paris", ""}) {
    get_case_str_case_semantic(w, cs);
    variants_case(out, flags, w, 1, cs);
  }
  for (int32_t f = -1; f < 11; ++f) get_case_directions_case_semantic(cs, f, f & 1);
  FILE *sink = fopen("/dev/null", "w");
  if (sink != nullptr) {
    display_case_semantic(sink, cs);
    write_case_semantic(sink, cs);
    fclose(sink);
  }
  free_dl_tab(flags);
  free_d_string(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = [] {
    set_pcatch(quiet_hook);
    set_pmemcatch(quiet_hook);
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const uint8_t kind = data[0] % 8;
  ++data;
  --size;
  FILE *fp = fmemopen(const_cast<uint8_t *>(data), size > 0 ? size : 1, "rb");
  if (fp == nullptr) return 0;
  if (size == 0) fgetc(fp);
  switch (kind) {
    case 0: {
      lltab *t = read_lltab(fp);
      if (t != nullptr)
        for (uint32_t key = 0; key < 0x10000; key += 0x101) get_at_lltab(key, t);
      rm_lltab(t, 0);
      break;
    }
    case 1: {
      ddim_lltab *t = read_ddim_lltab(fp);
      if (t != nullptr)
        for (uint32_t a = 0; a < 0x10000; a += 0x1111)
          for (uint32_t b = 0; b < 0x10000; b += 0x0F0F) get_at_ddim_lltab(a, b, t);
      rm_ddim_lltab(t, 0);
      break;
    }
    case 2: {
      unicode_db *db = read_unicode_db(fp);
      if (db != nullptr) use(db);
      rm_unicode_db(db, 0);
      break;
    }
    case 3: {
      accentuated_char *t = read_accentuated_char(fp);
      if (t != nullptr) use(t);
      rm_accentuated_char(t, 0);
      break;
    }
    case 4: {
      case_semantic *cs = read_case_semantic(fp);
      if (cs != nullptr) use(cs);
      rm_case_semantic(cs, 0);
      break;
    }
    case 5:
      if (write_scratch(data, size)) {
        unicode_db *db = load_from_txt_unicode_db(scratch_path().c_str());
        if (db != nullptr) use(db);
        rm_unicode_db(db, 0);
      }
      break;
    case 6: {
      accentuated_char *t = read_from_alphabet_file(fp);
      if (t != nullptr) use(t);
      rm_accentuated_char(t, 0);
      break;
    }
    case 7: {
      case_semantic *cs = read_from_txt_file_case_semantic(fp);
      if (cs != nullptr) use(cs);
      rm_case_semantic(cs, 0);
      break;
    }
  }
  fclose(fp);
  if (kind == 5 && !scratch_path().empty()) unlink(scratch_path().c_str());
  return 0;
}
