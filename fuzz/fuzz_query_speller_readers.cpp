// Arbitrary bytes as a query speller block, a text configuration and a
// special-speller configuration (the first byte picks which): each is read
// and released, never past its end.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fst_fuzz_support.h"
#include "spell/query_speller/query_speller.h"

namespace {

// The configuration text in a file of its own folder, so that bare names
// in it are looked for there.
std::string config_file() {
  static const std::string path = [] {
    const auto dir = std::filesystem::temp_directory_path() / ("quv_fuzz_qs_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / "query.cfg").string();
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (size == 0) return 0;
  const int which = data[0] % 3;
  query_speller *qs = nullptr;
  if (which == 0) {
    FILE *stream = fst_fuzz::stream_of(data + 1, size - 1);
    if (stream == nullptr) return 0;
    qs = read_query_speller(stream);
    fclose(stream);
  } else {
    const std::string path = config_file();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(data + 1),
                                                static_cast<std::streamsize>(size - 1));
    qs = which == 1 ? load_txt_query_speller(path.c_str())
                    : load_from_config_file_query_speller(path.c_str());
  }
  if (qs != nullptr) rm_query_speller(qs, qs->owner_tag);
  return 0;
}
