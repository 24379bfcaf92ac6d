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
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/tables.h"

namespace {

void quiet_hook(int32_t, const char *) {}

void use(accentuated_char *t) {
  d_string *out = init_d_string(8);
  for (const char *w : {"\xC9T\xC9", "Tate", "\x80\xFF"}) {
    tolower_all_brute_acc_char(out, w, t);
    toupper_all_brute_acc_char_preserve_accents(out, w, t);
    toupper_brute_acc_char(out, w, t);
    strip_accents_acc_char(out, w, t);
    all_upper_acc_char(w, t);
    has_accentuated_upper(w, t);
  }
  for (int b = 0; b < 256; ++b) {
    const char *s = t->class_strings[b];
    if (s != nullptr) (void)strlen(s);
  }
  free_d_string(out);
}

void use(case_semantic *cs) {
  d_string *out = init_d_string(8);
  dl_tab *flags = init_dl_tab(4);
  for (const char *w : {"PARIS", "Paris", "paris"}) variants_case(out, flags, w, 1, cs);
  for (int32_t f = 0; f < 10; ++f)
    for (const int32_t *p = get_case_directions_case_semantic(cs, f, f & 1); *p != 8; ++p) {
    }
  if (cs->labels != nullptr)
    for (int f = 0; f < 10; ++f)
      if (cs->labels[f] != nullptr) (void)strlen(cs->labels[f]);
  if (cs->accents != nullptr) use(cs->accents);
  free_dl_tab(flags);
  free_d_string(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = [] {
    set_pcatch(quiet_hook);
    set_pmemcatch(quiet_hook);
    return true;
  }();
  (void)ready;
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
      use(cs);
      cs->ref_count = 0;  // the image's count: this copy is the only holder
    }
    rm_case_semantic(cs, 0);
  } else {
    accentuated_char *t = offset_pointers_accentuated_char(image.data(), base, 1);
    if (t != nullptr) {
      use(t);
      t->ref_count = 0;
    }
    rm_accentuated_char(t, 0);
  }
  return 0;
}
