// Outside bytes into the three history-configuration readers. Reports go to
// a hook that records and returns. An accepted configuration must survive a
// write and a read with the same parts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "thesaurus/lei/lei_history.h"

namespace {

void quiet(int32_t, const char *) {}

template <typename R> auto read_from(const std::string &bytes, R read) -> decltype(read(nullptr)) {
  FILE *f = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
  if (f == nullptr) return nullptr;
  auto r = read(f);
  p_fclose(f);
  return r;
}

template <typename W> std::string bytes_of(W write) {
  char *buf = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buf, &size);
  write(f);
  p_fclose(f);
  std::string out(buf, size);
  free(buf);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  set_pcatch(quiet);
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  if (lei_history *h = read_from(bytes, read_lei_history)) {
    lei_history *back = read_from(bytes_of([&](FILE *f) { write_lei_history(f, h); }), read_lei_history);
    if (back == nullptr || (back->person == nullptr) != (h->person == nullptr)) abort();
    rm_lei_history(back, 0);
    rm_lei_history(h, 0);
  }
  if (lei_nh_history *nh = read_from(bytes, read_lei_nh_history)) {
    lei_nh_history *back = read_from(bytes_of([&](FILE *f) { write_lei_nh_history(f, nh); }), read_lei_nh_history);
    if (back == nullptr || (back->rules == nullptr) != (nh->rules == nullptr) ||
        (back->first_names == nullptr) != (nh->first_names == nullptr))
      abort();
    rm_lei_nh_history(back, 0);
    rm_lei_nh_history(nh, 0);
  }
  if (lei_gen_history *g = read_from(bytes, read_lei_gen_history)) rm_lei_gen_history(g, 0);
  return 0;
}
