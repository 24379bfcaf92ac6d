// The readers of the character layer's files over arbitrary bytes: byte
// maps (stored and text), case and punctuation mappings (binary and text),
// the normaliser file, entity tables and UCS-2 streams. The first byte
// chooses the reader; a damaged file must be refused, never crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "encodings/byte_map.h"
#include "encodings/character_normalizer.h"
#include "encodings/entity_tables.h"
#include "encodings/unicode/case_mapping.h"
#include "encodings/unicode/ucs2_stream.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fuzz_scratch.h"

namespace {

void recording_hook(int32_t, const char *) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = [] {
    set_pcatch(recording_hook);
    set_pmemcatch(recording_hook);
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const uint8_t kind = data[0] % 9;
  const int32_t first_order = (data[0] / 9) & 1;
  ++data;
  --size;
  FILE *fp = fmemopen(const_cast<uint8_t *>(data), size > 0 ? size : 1, "rb");
  if (fp == nullptr) return 0;
  if (size == 0) fgetc(fp);  // an empty stream
  switch (kind) {
    case 0: {
      byte_map *map = read_byte_map(fp);
      if (map != nullptr) {
        d_string *out = init_d_string(8);
        const uint16_t units[] = {0x41, 0x20AC, 0xFFFF, static_cast<uint16_t>(map->first_code),
                                  static_cast<uint16_t>(map->last_code), 0};
        fromuni_dstring_byte_map(out, units, map);
        free_d_string(out);
        rm_byte_map(map, 0);
      }
      break;
    }
    case 1: {
      case_mapping *mapping = read_case_mapping(fp);
      if (mapping != nullptr) {
        d_string *out = init_d_string(8);
        tolower_all_utf8_char_case_mapping(out, "A\xEF\xBF\xBF\xC3\x80", mapping);
        free_d_string(out);
        rm_case_mapping(mapping, 0);
      }
      break;
    }
    case 2: {
      uni_punc_mapping *mapping = read_uni_punc_mapping(fp);
      if (mapping != nullptr) {
        get_uni_punc_mapping_value(mapping, 0xFFFF);
        rm_uni_punc_mapping(mapping, 0);
      }
      break;
    }
    case 3: {
      character_normalizer *n = init_character_normalizer();
      read_character_normalizer(n, fp);
      d_string *out = init_d_string(8);
      apply_character_normalizer(n, "\x01\x7F\x80\xFF text", out);
      free_d_string(out);
      free_character_normalizer(n);
      break;
    }
    case 4: {
      ascii_dec *table = load_ascii_dec(fp);
      unsigned char tr[256];
      if (table != nullptr) {
        build_tr_from_absolute_ascii(tr, table, table);
        rm_ascii_dec(table);
      }
      break;
    }
    case 5: {
      int32_t order = first_order;
      for (int i = 0; i < 100000 && getunic(fp, &order) != 0xFFFF; ++i) {
      }
      break;
    }
    case 6:
      if (fuzz_scratch::write(data, size))
        rm_byte_map(load_txt_byte_map(fuzz_scratch::path().c_str()), 0);
      break;
    case 7:
      if (fuzz_scratch::write(data, size))
        rm_case_mapping(build_case_mapping(fuzz_scratch::path().c_str()), 0);
      break;
    case 8:
      if (fuzz_scratch::write(data, size))
        rm_uni_punc_mapping(build_uni_punc_mapping(fuzz_scratch::path().c_str()), 0);
      break;
  }
  fclose(fp);
  // The scratch file exists only while a text reader runs.
  if (kind >= 6) fuzz_scratch::remove();
  return 0;
}
