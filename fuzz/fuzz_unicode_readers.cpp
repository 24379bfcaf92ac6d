// The readers of the Unicode layer's files over arbitrary bytes: sparse
// tables, the Unicode database, accent tables and case semantics in their
// binary forms, and the text forms of the database, the alphabet block and
// the case semantic. The first byte chooses the reader; whatever a reader
// accepts is then used, and a damaged file must be refused, never crash.
#include <cstdint>
#include <cstdio>

#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_semantic.h"
#include "encodings/unicode/sparse_tables.h"
#include "encodings/unicode/unicode_db.h"
#include "fuzz_scratch.h"
#include "unicode_exercise.h"

using unicode_exercise::use;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  unicode_exercise::quiet_hooks();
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
      if (t != nullptr) use(t, true);
      rm_accentuated_char(t, 0);
      break;
    }
    case 4: {
      case_semantic *cs = read_case_semantic(fp);
      if (cs != nullptr) use(cs, true);
      rm_case_semantic(cs, 0);
      break;
    }
    case 5:
      if (fuzz_scratch::write(data, size)) {
        unicode_db *db = load_from_txt_unicode_db(fuzz_scratch::path().c_str());
        if (db != nullptr) use(db);
        rm_unicode_db(db, 0);
      }
      break;
    case 6: {
      accentuated_char *t = read_from_alphabet_file(fp);
      if (t != nullptr) use(t, true);
      rm_accentuated_char(t, 0);
      break;
    }
    case 7: {
      case_semantic *cs = read_from_txt_file_case_semantic(fp);
      if (cs != nullptr) use(cs, true);
      rm_case_semantic(cs, 0);
      break;
    }
  }
  fclose(fp);
  if (kind == 5) fuzz_scratch::remove();
  return 0;
}
