// Outside bytes into the properties block reader read_props. Reports go to
// a hook that returns; a record that is read is displayed, written out and
// imaged, then freed.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/d_string.h"
#include "fst/props.h"
#include "fst_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  FILE *stream = fst_fuzz::stream_of(data, size);
  if (stream == nullptr) return 0;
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
