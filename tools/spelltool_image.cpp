// spelltool image: the memory image of a speller file, which the loaders
// map instead of reading the file.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/file_cookies.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_image.h"
#include "spell/speller/thread_speller.h"
#include "spelltool.h"

namespace {

constexpr const char *kUsage = "usage: spelltool image TYPE IN OUT (TYPE: thread_speller, speller)\n";

int image_command(int argc, char **argv) {
  if (argc != 3) {
    fputs(kUsage, stderr);
    return 2;
  }
  const std::string type = argv[0];
  const char *in = argv[1];
  const char *out = argv[2];
  uint64_t size = 0;
  int32_t written = 0;
  if (type == "thread_speller") {
    thread_speller *ts = load_thread_speller(in, 0);
    if (ts == nullptr) return spelltool_fail(std::string(in) + ": not a thread speller");
    written = create_mmapfile_thread_speller(ts, out, &size);
    rm_thread_speller(ts, 0);
  } else if (type == "speller") {
    speller *sp = load_speller(in);
    if (sp == nullptr) return spelltool_fail(std::string(in) + ": not a speller");
    written = create_mmapfile_speller(sp, out, &size);
    rm_speller(sp, 0);
  } else {
    fputs(kUsage, stderr);
    return 2;
  }
  if (written == 0) {
    remove(out);
    return spelltool_fail(std::string(out) + ": no image written");
  }
  printf("%s: %llu bytes\n", out, static_cast<unsigned long long>(size));
  return 0;
}

const spelltool_command_entry image_entry("image", "TYPE IN OUT", image_command);

}  // namespace
