// Compiles a UnicodeData.txt-style file into the binary Unicode database:
//   make_unicode_db UnicodeData.txt unicode_db.bin
#include <cstdio>

#include "encodings/unicode/unicode_db.h"
#include "foundation/binio.h"
#include "foundation/file_cookies.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: make_unicode_db UnicodeData.txt unicode_db.bin\n");
    return 2;
  }
  unicode_db *db = load_from_txt_unicode_db(argv[1]);
  if (db == nullptr) return 1;
  FILE *fp = fopen(argv[2], "wb");
  if (fp == nullptr) {
    fprintf(stderr, "%s: cannot open for writing\n", argv[2]);
    rm_unicode_db(db, 0);
    return 1;
  }
  write_file_type(fp, KX_FAMILY_ENGINE, UNICODE_DB_TYPE);
  write_unicode_db(fp, db);
  rm_unicode_db(db, 0);
  const bool failed = ferror(fp) != 0;
  if (p_fclose(fp) != 0 || failed) {
    fprintf(stderr, "%s: write failed\n", argv[2]);
    remove(argv[2]);
    return 1;
  }
  return 0;
}
