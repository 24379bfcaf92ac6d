// spelltool image: the memory image of a speller file, which the loaders
// map instead of reading the file.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/file_cookies.h"
#include "foundation/system.h"
#include "spell/query_speller/query_speller.h"
#include "spell/query_speller/query_speller_image.h"
#include "spell/rspeller/rspeller.h"
#include "spell/speller/multi_speller.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_image.h"
#include "spell/speller/thread_speller.h"
#include "spelltool.h"

namespace {

constexpr const char *kUsage =
    "usage: spelltool image TYPE IN OUT (TYPE: thread_speller, speller, query_speller, "
    "multi_speller, rspeller)\n";

// Loads IN as the type, writes its image to OUT (put in place whole by
// kx_write_file) and releases it; -1 when IN cannot be loaded.
template <class T, class Load, class Write, class Release>
int32_t imaged(const char *in, const char *out, uint64_t *size, Load load, Write write,
               Release release) {
  T *object = load(in);
  if (object == nullptr) return -1;
  const int32_t written =
      kx_write_file_with(out, [&](FILE *stream) { return write(object, stream, size) == 1; });
  release(object);
  return written;
}

int image_command(int argc, char **argv) {
  if (argc != 3) {
    fputs(kUsage, stderr);
    return 2;
  }
  const std::string type = argv[0];
  const char *in = argv[1];
  const char *out = argv[2];
  uint64_t size = 0;
  int32_t written;
  if (type == "thread_speller") {
    written = imaged<thread_speller>(
        in, out, &size, [](const char *p) { return load_thread_speller(p, 0); },
        write_mmapfile_thread_speller, [](thread_speller *o) { rm_thread_speller(o, 0); });
  } else if (type == "speller") {
    written = imaged<speller>(in, out, &size, load_speller, write_mmapfile_speller,
                              [](speller *o) { rm_speller(o, 0); });
  } else if (type == "query_speller") {
    written = imaged<query_speller>(
        in, out, &size, [](const char *p) { return load_query_speller(p, 0); },
        write_mmapfile_query_speller, [](query_speller *o) { rm_query_speller(o, o->owner_tag); });
  } else if (type == "multi_speller") {
    written = imaged<multi_speller>(
        in, out, &size, [](const char *p) { return load_multi_speller(p, 0); },
        write_mmapfile_multi_speller, [](multi_speller *o) { rm_multi_speller(o, 0); });
  } else if (type == "rspeller") {
    written = imaged<rspeller>(in, out, &size, load_rspeller, write_mmapfile_rspeller,
                               [](rspeller *o) { rm_rspeller(o, o->owner_tag); });
  } else {
    fputs(kUsage, stderr);
    return 2;
  }
  if (written < 0) return spelltool_fail(std::string(in) + ": not a " + type + " file");
  if (written == 0) return spelltool_fail(std::string(out) + ": no image written");
  printf("%s: %llu bytes\n", out, static_cast<unsigned long long>(size));
  return 0;
}

const spelltool_command_entry image_entry("image", "TYPE IN OUT", image_command);

}  // namespace
