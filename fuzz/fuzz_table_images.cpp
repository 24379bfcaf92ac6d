// Memory images of byte maps, character maps, Japanese map tables and
// Big5-family tables from outside the process: the bytes are a file-form
// image (pointers are offsets from its start) relocated inside a relocation
// window, as get_mmap_* does. The first byte chooses the type. A damaged
// image must give null; an accepted one must convert every code without
// leaving the image.
#include <cstdint>
#include <cstring>
#include <vector>

#include "cjk_fuzz_support.h"
#include "encodings/byte_map.h"
#include "encodings/chmap_images.h"
#include "encodings/cjk/cjk_images.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/images.h"

namespace {

volatile uint32_t sink;

void use(const byte_map *map) {
  if (map == nullptr) return;
  static const char bytes[] = "\x01\x41\x80\xC9\xFF";
  d_ustring *units = init_d_ustring(8);
  touni_d_ustring_byte_map_with_len(units, bytes, 5, map);
  free_d_ustring(units);
  static uint16_t all[257];
  for (int u = 0; u < 256; ++u) all[u] = static_cast<uint16_t>(u * 257 + 1);
  d_string *out = init_d_string(300);
  fromuni_dstring_byte_map_with_len(out, all, 256, map);
  free_d_string(out);
}

void use(const jp_maptb *tb) {
  if (tb == nullptr) return;
  uint32_t sum = 0;
  for (uint32_t c = 0; c < 65536; c += 97) sum += jp_map_cell(tb->table, c);
  if (tb->cp932_table) sum += jp_map_cell(tb->cp932_table, 0xFFFF);
  sink = sum;
}

void use(const cjk_code_tab *tab) {
  if (tab == nullptr) return;
  uint32_t sum = 0;
  for (uint32_t c = 0; c < 65536; c += 89) sum += big52uni(c, tab) + uni2big5(c, tab);
  sink = sum;
}

void use(const chmap *map) {
  for (const jp_maptb *tb : {map->euc_to_uni, map->sjs_to_uni, map->sjs_to_jis}) use(tb);
  for (const cjk_code_tab *tab : {map->big5, map->gb, map->ksc}) use(tab);
  for (uint32_t i = 0; i < map->iso_count; ++i) use(map->iso[i]);
  for (const byte_map *cp : map->code_pages) use(cp);
  use(map->spare);
  use(map->koi8r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  cjk_fuzz::quiet_hooks();
  if (size < 2) return 0;
  const int kind = data[0] & 3;
  ++data;
  --size;
  // A mapping starts on a page boundary: the image is 8-aligned.
  std::vector<uint64_t> image(size / 8 + 1);
  memcpy(image.data(), data, size);
  const auto base = reinterpret_cast<uintptr_t>(image.data());
  am_relocation_window window(image.data(), size);
  switch (kind) {
    case 0: {
      byte_map *m = offset_pointers_byte_map(image.data(), base, 1);
      if (m != nullptr) use(m);
      rm_relocated_byte_map(m);
      break;
    }
    case 1: {
      chmap *m = offset_pointers_chmap(image.data(), base, 1);
      if (m != nullptr) use(m);
      rm_relocated_chmap(m);
      break;
    }
    case 2: {
      jp_maptb *t = offset_pointers_jp_maptb(image.data(), base, 1);
      use(t);
      rm_relocated_jp_maptb(t);
      break;
    }
    default: {
      big5_tab *t = offset_pointers_big5_tab(image.data(), base, 1);
      use(t);
      rm_relocated_cjk_code_tab(t);
      break;
    }
  }
  return 0;
}
