// Outside bytes into the partial set reader, with a small first member of
// tagging rules. Reports go to a hook that records and returns. An accepted
// set must write back a partial set that reads again with as many members.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_files.h"
#include "thesaurus/lei/lei_tagging.h"

namespace {

void quiet(int32_t, const char *) {}

lei *first_member() {
  static const char text[] = "dog/NP/ADD/5\nthe//ADDW/2 dog///\n";
  FILE *f = fmemopen(const_cast<char *>(text), std::strlen(text), "r");
  lei *o = build_lei_from_gram_stream(f);
  fclose(f);
  return o;
}

lei *read_from(lei *first, const std::string &bytes) {
  FILE *f = std::tmpfile();
  if (f == nullptr) return nullptr;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  lei *o = read_partial_lei_set(first, f);
  p_fclose(f);
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  set_pcatch(quiet);
  static lei *first = first_member();
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  if (lei *s = read_from(first, bytes)) {
    char *buf = nullptr;
    size_t n = 0;
    FILE *f = open_memstream(&buf, &n);
    write_partial_lei_set(f, s);
    p_fclose(f);
    lei *again = read_from(first, std::string(buf, n));
    free(buf);
    if (again == nullptr || again->set->nb_members != s->set->nb_members) std::abort();
    rm_lei(again, 0);
    rm_lei(s, 0);
  }
  return 0;
}
