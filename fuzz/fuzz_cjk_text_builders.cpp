// The text builders of the CJK tables over arbitrary bytes: Japanese
// mapping texts of every kind, Big5, GB and KSC mapping texts, the EUC
// table text, character-set files, frequency lists, the escape table and
// character-map configurations. The first byte chooses the builder. A
// configuration may only name the small tables of the scratch folder (no
// "/" in it), which it is built in.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cjk_fuzz_support.h"
#include "encodings/chmap.h"
#include "encodings/cjk/cjk_code_tab.h"
#include "encodings/cjk/cjk_langmap.h"
#include "encodings/cjk/euc_table.h"
#include "encodings/cjk/jp_maptb.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/system.h"

namespace {

using cjk_fuzz::stream_over;
using cjk_fuzz::write_file;

// A scratch folder holding one small table of each kind, as the
// configurations name them.
const std::string &scratch_dir() {
  static const std::string dir = [] {
    d_string *name = init_d_string(64);
    std::string made = kx_tempdir(name)[0] != 0 ? name->buffer : "";
    free_d_string(name);
    if (made.empty()) return made;
    if (made.back() != '/') made += '/';
    const char jis[] = "0x889F\t0x3021\t0x4E9C\n0x8140\t0x2121\t0x3000\n";
    const char sjs[] = "0x41\t0x0041\n0x889F\t0x4E9C\n";
    const char cp932[] = "0x8740\t0x2460\n";
    const char map[] = "0x41\t0x0041\n0x80\t0x20AC\n";
    write_file(made + "j", jis, sizeof(jis) - 1);
    write_file(made + "s", sjs, sizeof(sjs) - 1);
    write_file(made + "c", cp932, sizeof(cp932) - 1);
    write_file(made + "m", map, sizeof(map) - 1);
    FILE *fp = fopen((made + "p").c_str(), "wb");
    if (fp != nullptr) {
      FILE *text = fmemopen(const_cast<char *>("0xA4A4 0x4E2D\n"), 14, "r");
      cjk_code_tab *tab = build_big5_tab(text);
      fclose(text);
      write_big5_tab(fp, tab);
      rm_big5_tab(tab);
      fclose(fp);
    }
    // Removed when the fuzzer ends.
    static std::string to_remove;
    to_remove = made;
    atexit([] {
      for (const char *name : {"j", "s", "c", "m", "p"}) unlink((to_remove + name).c_str());
      rmdir(to_remove.c_str());
    });
    return made;
  }();
  return dir;
}

// The builders print a line for every badly formed character: their
// stream goes to /dev/null while one runs (only the C stream: the
// sanitizers and the fuzzer keep the descriptor).
class Quiet {
 public:
  Quiet() : saved_(stderr) {
    static FILE *null = fopen("/dev/null", "w");
    if (null != nullptr) stderr = null;
  }
  ~Quiet() { stderr = saved_; }

 private:
  FILE *saved_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  cjk_fuzz::quiet_hooks();
  if (size == 0 || scratch_dir().empty()) return 0;
  const uint8_t kind = data[0] % 10;
  const uint8_t detail = data[0] / 10;
  ++data, --size;
  Quiet quiet;
  switch (kind) {
    case 0: {  // Japanese mapping text of any kind (2 with a second text)
      const int32_t jp_kind = detail % 14;
      const size_t half = size / 2;
      FILE *a = stream_over(data, jp_kind == SJS_TO_UNI ? half : size);
      FILE *b = stream_over(data + half, size - half);
      if (a != nullptr && b != nullptr) rm_jp_maptb(read_jp_maptb(jp_kind, a, b));
      if (a) fclose(a);
      if (b) fclose(b);
      return 0;
    }
    case 1:
    case 2:
    case 3: {
      FILE *fp = stream_over(data, size);
      if (fp == nullptr) return 0;
      cjk_code_tab *tab = kind == 1 ? build_big5_tab(fp) : kind == 2 ? build_gb_tab(fp) : build_ksc_tab(fp);
      fclose(fp);
      rm_big5_tab(tab);
      return 0;
    }
    case 4: {
      FILE *fp = stream_over(data, size);
      if (fp == nullptr) return 0;
      rm_euc_table(build_euc_table(fp));
      fclose(fp);
      return 0;
    }
    case 5: {  // a character-set file of one language
      cjk_langmaptab *tables = init_cjk_langmaptab();
      FILE *fp = stream_over(data, size);
      if (tables != nullptr && fp != nullptr) read_chartab(tables, fp, detail % 3, 4 + detail % 7);
      if (fp) fclose(fp);
      rm_cjk_langmaptab(tables);
      return 0;
    }
    case 6: {  // frequency lists, Chinese or Korean
      const std::string path = scratch_dir() + "freq";
      write_file(path, data, size);
      cjk_langmaptab *tables = init_cjk_langmaptab();
      if (tables != nullptr) read_freqchar(tables, detail % 2 == 0 ? 0 : 2, path.c_str(), nullptr);
      rm_cjk_langmaptab(tables);
      unlink(path.c_str());
      return 0;
    }
    case 7: {  // the escape table
      const std::string path = scratch_dir() + "cjkencdct.tab";
      write_file(path, data, size);
      hash_string *hash = init_hash_string(16, 0);
      read_hash_escstr(hash, scratch_dir().c_str());
      free_hash_string(hash);
      unlink(path.c_str());
      return 0;
    }
    default: {  // a character-map configuration over the scratch tables
      if (memchr(data, '/', size) != nullptr) return 0;
      const std::string path = scratch_dir() + "chmap.cfg";
      write_file(path, data, size);
      char here[4096];
      if (getcwd(here, sizeof(here)) == nullptr || chdir(scratch_dir().c_str()) != 0) return 0;
      rm_chmap(build_chmap("chmap.cfg"), 0);
      if (chdir(here) != 0) abort();
      unlink(path.c_str());
      return 0;
    }
  }
}
