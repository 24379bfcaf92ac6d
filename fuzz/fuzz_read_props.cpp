// Outside bytes into the properties block reader read_props. Reports go to
// a hook that returns; a record that is read is displayed, written out and
// imaged, then freed.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/props.h"

namespace {

void ignore_report(int32_t, const char *) {}

struct Setup {
  Setup() {
    set_pcatch(ignore_report);
    set_pmemcatch(ignore_report);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup setup;
  FILE *stream = tmpfile();
  if (stream == nullptr) return 0;
  if (size > 0 && fwrite(data, 1, size, stream) != size) {
    fclose(stream);
    return 0;
  }
  rewind(stream);
  if (props *p = read_props(stream)) {
    FILE *sink = fopen("/dev/null", "wb");
    if (sink != nullptr) {
      display_props(sink, p);
      write_props(sink, p);
      fclose(sink);
    }
    std::vector<unsigned char> image(mem_props(p) + 8);
    serialize_props(image.data(), p);
    free_props(p);
  }
  fclose(stream);
  return 0;
}
