// Writes the seed corpus of the Unicode fuzz targets (fuzz_unicode_readers,
// fuzz_case_images) from the tests' fixtures, with the library's own writers.
//
//   make_unicode_seeds DIRECTORY     (writes DIRECTORY/<target>/<seed>)
//
// fuzz/corpus/make_seeds.sh builds and runs it; its output is committed.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_images.h"
#include "encodings/unicode/case_semantic.h"
#include "encodings/unicode/sparse_tables.h"
#include "encodings/unicode/unicode_db.h"
#include "foundation/binio.h"

namespace {

std::string g_root;

void fail(const std::string &what) {
  std::fprintf(stderr, "make_unicode_seeds: %s\n", what.c_str());
  std::exit(1);
}

void put(const std::string &target, const std::string &name, const std::string &bytes) {
  const std::string dir = g_root + "/" + target;
  mkdir(dir.c_str(), 0755);
  FILE *f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
      std::fclose(f) != 0)
    fail("cannot write " + dir + "/" + name);
}

template <class F>
std::string written(F write) {
  FILE *fp = std::tmpfile();
  if (fp == nullptr) fail("no temporary file");
  write(fp);
  std::fflush(fp);
  std::string bytes;
  std::rewind(fp);
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, fp)) > 0) bytes.append(chunk, n);
  std::fclose(fp);
  return bytes;
}

FILE *stream_of(const std::string &bytes) {
  FILE *fp = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), fp);
  std::rewind(fp);
  return fp;
}

const char kBlock[] =
    "Aa\xE0\xE2 \xC0\xE0\xC2\xE2\n"
    "Ee\xE9\xE8 \xC9\xE9\xC8\xE8\n"
    "Tt\n"
    "\n";

const char kRules[] =
    "FIRST_WORD START_UPPER [LOWER,START_UPPER][PN]\n"
    "ANY_WORD UPPER [UPPER][START_UPPER,LOWER] ; PN\n"
    "LOWER [LOWER];inc\n";

const char kUnicodeData[] =
    "0041;LATIN CAPITAL LETTER A;Lu;0;L;;;;;N;;;;0061;\n"
    "0061;LATIN SMALL LETTER A;Ll;0;L;;;;;N;;;0041;;0041\n"
    "00C0;LATIN CAPITAL LETTER A WITH GRAVE;Lu;0;L;0041 0300;;;;N;;;;00E0;\n"
    "00A8;DIAERESIS;Sk;0;ON;<compat> 0020 0308;;;;N;SPACING DIAERESIS;;;;\n"
    "0300;COMBINING GRAVE ACCENT;Mn;230;NSM;;;;;N;NON-SPACING GRAVE;;;;\n"
    "1E08;LATIN CAPITAL LETTER C WITH CEDILLA AND ACUTE;Lu;0;L;00C7 0301;;;;N;;;;1E09;\n"
    "4E00;<CJK Ideograph, First>;Lo;0;L;;;;;N;;;;;\n"
    "9FFF;<CJK Ideograph, Last>;Lo;0;L;;;;;N;;;;;\n";

// Reader seeds: the first byte chooses the reader (fuzz_unicode_readers.cpp).
void reader_seeds(const accentuated_char *accents, const case_semantic *cs) {
  const char *target = "fuzz_unicode_readers";
  lltab *l = init_lltab();
  set_at_lltab(l, 0xC0, 1);
  set_at_lltab(l, 0x1E08, 4);
  put(target, "0_lltab", std::string(1, 0) + written([&](FILE *fp) { write_lltab(fp, l); }));
  rm_lltab(l, 0);
  ddim_lltab *d = init_ddim_lltab();
  set_at_ddim_lltab(d, 0x41, 0x300, 0xC0);
  put(target, "1_ddim_lltab", std::string(1, 1) + written([&](FILE *fp) { write_ddim_lltab(fp, d); }));
  rm_ddim_lltab(d, 0);
  // A whole database is 720 KB of fixed arrays: its start is enough to
  // reach the sparse tables and the pool.
  put(target, "5_unicode_data", std::string(1, 5) + kUnicodeData);
  put(target, "2_unicode_db_start", std::string(1, 2) + [] {
        char path[] = "/tmp/make_unicode_seeds_XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) fail("no temporary file");
        FILE *fp = fdopen(fd, "w");
        std::fputs(kUnicodeData, fp);
        std::fclose(fp);
        unicode_db *db = load_from_txt_unicode_db(path);
        std::remove(path);
        if (db == nullptr) fail("database");
        std::string bytes = written([&](FILE *out) { write_unicode_db(out, db); });
        rm_unicode_db(db, 0);
        return bytes.substr(0, 4096);
      }());
  put(target, "3_accent_table",
      std::string(1, 3) + written([&](FILE *fp) { write_accentuated_char(fp, accents); }));
  put(target, "4_case_semantic_v3",
      std::string(1, 4) + written([&](FILE *fp) { write_case_semantic(fp, cs); }));
  set_kx_write_time_stamp(20000101);
  put(target, "4_case_semantic_v2",
      std::string(1, 4) + written([&](FILE *fp) { write_case_semantic(fp, cs); }));
  set_kx_write_time_stamp(0);
  put(target, "6_alphabet", std::string(1, 6) + kBlock);
  put(target, "7_case_semantic_text",
      std::string(1, 7) + "CASE_LOWER_AMBIGUOUS\n" + kBlock + kRules);
}

// Image seeds: file-form images, whose pointers are offsets from the start.
void image_seeds(const accentuated_char *accents, const case_semantic *cs) {
  const char *target = "fuzz_case_images";
  put(target, "accent_table",
      std::string(1, 0) + written([&](FILE *fp) { serialize_to_file_accentuated_char(fp, accents); }));
  put(target, "case_semantic",
      std::string(1, 1) + written([&](FILE *fp) { serialize_to_file_case_semantic(fp, cs); }));
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  g_root = argv[1];
  mkdir(g_root.c_str(), 0755);
  FILE *fp = stream_of(kBlock);
  accentuated_char *accents = read_from_alphabet_file(fp);
  std::fclose(fp);
  fp = stream_of(std::string("CASE_STANDARD\n") + kBlock + kRules);
  case_semantic *cs = read_from_txt_file_case_semantic(fp);
  std::fclose(fp);
  if (accents == nullptr || cs == nullptr) fail("fixtures");
  reader_seeds(accents, cs);
  image_seeds(accents, cs);
  rm_accentuated_char(accents, 0);
  rm_case_semantic(cs, 0);
  return 0;
}
