// Outside bytes as a fields file: the configuration is read, every field and
// default is reachable through the queries, and the lines written back read
// as a configuration that writes the same lines.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/d_string.h"
#include "foundation/system.h"
#include "quiet_reports.h"
#include "kix/coll_context.h"

namespace {

std::string shown(const coll_context *cc) {
  FILE *f = tmpfile();
  if (f == nullptr) return {};
  display_coll_context(f, cc);
  std::string s(static_cast<size_t>(ftell(f)), '\0');
  rewind(f);
  s.resize(fread(s.data(), 1, s.size(), f));
  fclose(f);
  return s;
}

coll_context *load_bytes(const std::string &bytes) {
  d_string *path = init_d_string(100);
  FILE *f = nullptr;
  coll_context *cc = nullptr;
  if (kx_tempfile(path, &f, nullptr) == 0) {
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    cc = load_config_coll_context(path->buffer);
    remove(path->buffer);
  }
  free_d_string(path);
  return cc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_reports::quiet();
  coll_context *cc = load_bytes(std::string(reinterpret_cast<const char *>(data), size));
  if (cc == nullptr) return 0;
  d_string *s = init_d_string(10);
  for (int32_t t = 0; t <= get_nb_index_field_coll_context(cc); ++t)
    for (int32_t i = 0; i <= get_nb_std_fields_in_type_coll_context(cc, t); ++i) {
      get_std_field_in_type_coll_context(s, cc, t, i);
      get_default_text_for_type_coll_context(s, cc, t, i);
    }
  for (int32_t i = 0; i <= get_nb_bln_fields_coll_context(cc); ++i)
    get_default_text_for_bln_field_coll_context(s, cc, i);
  for (int32_t i = 0; i <= get_nb_info_field_coll_context(cc); ++i)
    get_default_text_for_info_field_coll_context(s, cc, i);
  free_d_string(s);
  const std::string once = shown(cc);
  rm_coll_context(cc, 0);
  // Lines written back read as the same configuration once normalised (a
  // name ending in a CR loses it when its line is read again).
  if (once.find('\0') == std::string::npos) {
    coll_context *again = load_bytes(once);
    if (again == nullptr) std::abort();
    const std::string twice = shown(again);
    rm_coll_context(again, 0);
    coll_context *third = load_bytes(twice);
    if (third == nullptr || shown(third) != twice) std::abort();
    rm_coll_context(third, 0);
  }
  return 0;
}
