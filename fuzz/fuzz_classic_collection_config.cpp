// Outside bytes as a collection configuration file: loaded, written back,
// loaded again (which must give the same text), and walked through its
// getters.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "classic_index/collection_context.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"

#include "quiet_reports.h"

namespace {

std::string written(const collection_context *c, const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return std::string();
  display_collection_context(f, c);
  std::fclose(f);
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string dir = [] {
    fuzz_reports::quiet();
    const auto d = std::filesystem::temp_directory_path() / ("fuzz_classic_config_" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  const std::string path = dir + "/config", again = dir + "/again";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(data), static_cast<long>(size));
  collection_context *c = load_config_collection_context(path.c_str());
  if (c == nullptr) return 0;
  d_string *s = init_d_string(16);
  for (int32_t i = 0; i < get_nb_index_field_collection_context(c); ++i) {
    get_index_field_collection_context(s, i, c);
    for (int32_t k = 0; k <= get_nb_std_fields_in_type_collection_context(c, i); ++k) {
      get_std_field_in_type_collection_context(s, c, i, k);
      get_default_text_for_type_collection_context(s, c, i, k);
    }
  }
  for (int32_t i = 0; i < get_nb_bln_fields_collection_context(c); ++i) get_default_text_for_bln_field_collection_context(s, c, i);
  free_d_string(s);
  const std::string first = written(c, again);
  collection_context *d = load_config_collection_context(again.c_str());
  if (d != nullptr) {
    // Names holding the format's own separators need not read back alike,
    // nor a file holding a NUL (a name cut at it is written shorter), nor
    // empty names (a list's empty last name is written as a bare comma,
    // which a line's end drops); the rest must.
    const bool plain = std::memchr(data, 0, size) == nullptr && first.find(",\n") == std::string::npos &&
                       first.find(",,") == std::string::npos && first.find(":,") == std::string::npos;
    if (plain && first.find_first_of("\"\r") == std::string::npos && written(d, again) != first) std::abort();
    rm_collection_context(d, 0);
  }
  rm_collection_context(c, 0);
  return 0;
}
