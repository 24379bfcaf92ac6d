// Memory images of accent tables and case semantics from outside the
// process: the bytes are a file-form image (pointers are offsets from its
// start) relocated inside a relocation window, as a loader that maps a file
// does. The first byte chooses the type. A damaged image must give null; an
// accepted one must answer every operation without leaving the image.
#include <cstdint>
#include <cstring>
#include <vector>

#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_images.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/images.h"
#include "unicode_exercise.h"

using unicode_exercise::use;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  unicode_exercise::quiet_hooks();
  if (size < 2) return 0;
  const bool semantic = data[0] & 1;
  ++data;
  --size;
  // A mapping starts on a page boundary: the image is 8-aligned.
  std::vector<uint64_t> image(size / 8 + 1);
  memcpy(image.data(), data, size);
  const auto base = reinterpret_cast<uintptr_t>(image.data());
  am_relocation_window window(image.data(), size);
  if (semantic) {
    case_semantic *cs = offset_pointers_case_semantic(image.data(), base, 1);
    if (cs != nullptr) {
      use(cs, false);
      cs->ref_count = 0;  // the image's count: this copy is the only holder
    }
    rm_case_semantic(cs, 0);
  } else {
    accentuated_char *t = offset_pointers_accentuated_char(image.data(), base, 1);
    if (t != nullptr) {
      use(t, false);
      t->ref_count = 0;
    }
    rm_accentuated_char(t, 0);
  }
  return 0;
}
