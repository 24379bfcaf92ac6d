// Outside bytes into the packed string table: the binary form over a stream
// (into a new table and into a table that already holds strings) and over a
// vio_handle, the memory image relocated under a window, and the bytes as
// text for the two splitters. Reports go to a hook that records and returns,
// so every rejection path runs to its end. An accepted table must stay
// usable and survive a write and a read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"
#include "foundation/vio_handle.h"

namespace {

int g_reports = 0;

void recording_hook(int32_t, const char *) { ++g_reports; }

struct Setup {
  Setup() {
    set_pcatch(recording_hook);
    set_pmemcatch(recording_hook);
  }
};

size_t g_total = 0;

void walk(const d_strings *t) {
  for (uint32_t i = 0; i < t->count && i < 4096; ++i) g_total += strlen(get_at_d_strings(nullptr, t, i));
}

void exercise(d_strings *t) {
  if (t == nullptr) return;
  walk(t);
  // Write, read back, compare.
  char *buf = nullptr;
  size_t len = 0;
  FILE *out = open_memstream(&buf, &len);
  if (write_d_strings(out, t) != 1) __builtin_trap();
  fclose(out);
  FILE *in = fmemopen(buf, len, "rb");
  d_strings *again = fread_d_strings(in);
  fclose(in);
  free(buf);
  if (again == nullptr || again->count != t->count || again->used != t->used) __builtin_trap();
  rm_d_strings(again, 0);
  // Edits over the read content.
  d_string *copy = init_d_string(8);
  get_at_d_strings(copy, t, 0);
  set_at_d_strings(t, 1, "replacement text");
  compact_set_at_d_strings(t, 0, copy->buffer);
  d_strings_add_str(t, "tail");
  if (t->count > 0) remove_string_d_strings(t, t->count - 1);
  if (t->count > 0) compact_remove_string_d_strings(t, 0);
  walk(t);
  free_d_string(copy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup setup;

  FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (f != nullptr) {
    d_strings *t = read_d_strings(nullptr, f);
    fclose(f);
    exercise(t);
    rm_d_strings(t, 0);
  }

  // Into a table that already holds strings.
  d_strings *given = init_d_strings(4);
  for (const char *s : {"one", "", "three", "four"}) d_strings_add_str(given, s);
  f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (f != nullptr) {
    read_d_strings(given, f);
    fclose(f);
    walk(given);
    exercise(given);
  }
  rm_d_strings(given, 0);

  vio_handle *h = init_mem_vio_handle(data, size);
  if (h != nullptr) {
    d_strings *t = vio_read_d_strings(h, nullptr);
    close_vio_handle(h);
    exercise(t);
    rm_d_strings(t, 0);
  }

  // The bytes as a file image (pointers are file offsets, base 0).
  std::vector<uint64_t> image(size / 8 + 1);
  memcpy(image.data(), data, size);
  uint64_t delta;
  int sign;
  am_delta_sign(image.data(), 0, &delta, &sign);
  plmr *region = init_plmr(1000);
  {
    am_relocation_window window(image.data(), size);
    d_strings *mapped = offset_pointers_d_strings_with_plmr(
        reinterpret_cast<const d_strings *>(image.data()), delta, sign, region);
    if (mapped != nullptr) walk(mapped);
  }
  free_plmr(region);

  // The bytes as text to split.
  std::string text(reinterpret_cast<const char *>(data), size);
  d_strings *fields = init_d_strings(4);
  if (size > 0) {
    split_string_d_strings(fields, text.c_str(), static_cast<char>(data[0]));
    split_escaped_string_d_strings(fields, text.c_str(), ',', static_cast<char>(data[size - 1]));
  }
  walk(fields);
  rm_d_strings(fields, 0);
  return 0;
}
