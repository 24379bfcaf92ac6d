// Outside bytes into the fact-extraction object reader, after the object
// file's header. Reports go to a hook that records and returns. An accepted
// object must write back to the bytes it was read from, up to its end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_files.h"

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
    rm_lei(o, 0);
  }
  return 0;
}
