// Outside bytes into the fact-extraction object reader, after the object
// file's header. Reports go to a hook that records and returns. An accepted
// object must read back from what it writes with as many rules, and must
// extract the facts of a short text without failing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_context.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_extract.h"
#include "thesaurus/lei/lei_files.h"
#include "thesaurus/lei/lei_result.h"

namespace {

void quiet(int32_t, const char *) {}

lei *read_from(const std::string &bytes) {
  FILE *f = std::tmpfile();
  if (f == nullptr) return nullptr;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  lei *o = read_lei(f);
  p_fclose(f);
  return o;
}

std::string bytes_of(const lei *o) {
  char *buf = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buf, &size);
  write_lei(f, o);
  p_fclose(f);
  std::string out(buf, size);
  free(buf);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  set_pcatch(quiet);
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  if (lei *o = read_from(bytes)) {
    lei *again = read_from(bytes_of(o));
    if (again == nullptr || again->nb_rules != o->nb_rules || again->nb_slots != o->nb_slots) std::abort();
    rm_lei(again, 0);
    lei_engine *e = init_lei_engine();
    lei_context *c = init_lei_context(0);
    lei_result *r = init_lei_result();
    extract_lei(r, "John hired Mary. Then the dog barked.", o, c, e);
    rm_lei_result(r, 0);
    rm_lei_context(c, 0);
    rm_lei_engine(e, o, 0);
    rm_lei(o, 0);
  }
  return 0;
}
