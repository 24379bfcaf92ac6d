// The CJK conversions over arbitrary bytes, through the tables the build
// made: the JIS decoder above all (to UCS-2 and to EUC-JP and Shift-JIS,
// counted with 0 bytes inside and up to the 0 byte), Shift-JIS, CP932 and
// EUC-JP, the direct conversions among the Japanese encodings, Big5, GB and
// KSC, the encoding and language guesses, and conversions between two
// encodings with every position map. Counted forms get the bytes exactly,
// with nothing after them. Converting to bytes, back to UCS-2 and to bytes
// again must give the same bytes twice.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cjk_fuzz_support.h"
#include "encodings/chmap_conv.h"
#include "encodings/cjk/cjk_langmap.h"
#include "encodings/cjk/jp_among.h"
#include "encodings/cjk/jp_ucs2.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"
#include "foundation/tables.h"

namespace {

struct State {
  chmap *map = nullptr;
  cjk_langmaptab *guess = nullptr;
  static_hash_string *escapes = nullptr;
  d_ustring *units = init_d_ustring(16);
  d_ustring *units2 = init_d_ustring(16);
  d_string *bytes = init_d_string(16);
  d_string *bytes2 = init_d_string(16);
  dl_tab *maps[4] = {init_dl_tab(16), init_dl_tab(16), init_dl_tab(16), init_dl_tab(16)};
  State() {
    cjk_fuzz::quiet_hooks();
    const std::string root = QUV_BUILD_ROOT "/misc/zxine/";
    map = load_chmap((root + "chmap.bin").c_str());
    FILE *fp = fopen((root + "cjk/cjk_langmap.bin").c_str(), "rb");
    if (fp != nullptr) guess = read_cjk_langmap_tab(fp), fclose(fp);
    hash_string *hash = init_hash_string(16, 0);
    read_hash_escstr(hash, (root + "cjk").c_str());
    escapes = hash_string_to_static_hash_string(hash);
    free_hash_string(hash);
    if (map == nullptr || guess == nullptr) {
      fprintf(stderr, "fuzz_cjk_conversions: the build's tables are missing under %s\n", root.c_str());
      abort();
    }
  }
};

// bytes -> units -> bytes -> units -> bytes: the two byte results agree.
void round_trip(State &s, const char *data, size_t size, kx_encoding id) {
  if (touni_chmap(s.units, data, size, id, s.map) == 0) return;
  if (fromuni_map_chmap_with_len(s.bytes, nullptr, s.units->units, s.units->length, id, s.map) == 0) abort();
  const std::string first(s.bytes->buffer, s.bytes->length);
  if (first.empty()) return;
  if (touni_chmap(s.units2, first.data(), first.size(), id, s.map) == 0) abort();
  fromuni_map_chmap_with_len(s.bytes2, nullptr, s.units2->units, s.units2->length, id, s.map);
  if (std::string(s.bytes2->buffer, s.bytes2->length) != first) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static State s;
  std::vector<char> exact(data, data + size);  // no terminator after the bytes
  const char *counted = exact.data();
  std::string text(reinterpret_cast<const char *>(data), size);
  const char *z = text.c_str();
  const chmap *m = s.map;

  // JIS, the escape-sequence decoder.
  jp_jis_to_uni_with_len(s.units, counted, static_cast<int64_t>(size), m->jis_to_uni);
  jp_jis_to_uni(s.units, z, m->jis_to_uni);
  jp_jis_to_euc_or_sjs_with_len(s.bytes, counted, static_cast<int64_t>(size), m->jis_to_euc);
  jp_jis_to_euc_or_sjs_with_len(s.bytes, counted, static_cast<int64_t>(size), m->jis_to_sjs);
  jp_jis_to_euc_or_sjs(s.bytes, z, m->jis_to_euc);
  // Shift-JIS, CP932, EUC-JP and the direct conversions.
  jp_sjs_to_uni_with_len(s.units, counted, static_cast<int64_t>(size), m->sjs_to_uni);
  jp_cp932_to_uni_with_len(s.units, counted, static_cast<int64_t>(size), m->sjs_to_uni);
  jp_euc_to_uni_with_len(s.units, counted, static_cast<int64_t>(size), m->euc_to_uni);
  jp_sjs_to_uni(s.units, z, m->sjs_to_uni);
  jp_euc_to_uni(s.units, z, m->euc_to_uni);
  const struct {
    int32_t kind;
    const jp_maptb *table;
  } direct[] = {{SJS_TO_EUC, m->sjs_to_euc}, {SJS_TO_JIS, m->sjs_to_jis}, {EUC_TO_SJS, m->euc_to_sjs},
                {EUC_TO_JIS, m->euc_to_jis}, {JIS_TO_EUC, m->jis_to_euc}, {JIS_TO_SJS, m->jis_to_sjs}};
  for (const auto &d : direct) {
    jp_conv_among_jpencoding_with_len(s.bytes, counted, static_cast<int64_t>(size), d.kind, d.table);
    jp_conv_among_jpencoding(s.bytes, z, d.kind, d.table);
  }
  // The bytes as UCS-2 units (pairs of bytes) to each encoding.
  std::vector<uint16_t> units(size / 2 + 1, 0);
  for (size_t i = 0; i + 1 < size; i += 2)
    units[i / 2] = static_cast<uint16_t>(static_cast<unsigned char>(data[i]) << 8 | static_cast<unsigned char>(data[i + 1]));
  for (kx_encoding id : {67u, 75u, 76u, 58u, 59u, 79u, 4u, 1u, 85u}) {
    fromuni_map_chmap_with_len(s.bytes, s.maps[1], units.data(), size / 2, id, m);
    fromuni_chmap(s.bytes, units.data(), id, m);
  }
  // Round trips through every CJK encoding and a byte map.
  for (kx_encoding id : {67u, 75u, 76u, 58u, 59u, 79u, 6u}) round_trip(s, counted, size, id);
  // Between two encodings with every map, and the Japanese pairs directly.
  map_map_chmap_with_len(s.bytes, s.maps[0], s.maps[1], counted, size, 76, 85, m, s.maps[2], s.maps[3]);
  map_map_chmap_with_len(s.bytes, s.maps[0], s.maps[1], counted, size, 4, 85, m, s.maps[2], s.maps[3]);
  map_map_chmap_with_len(s.bytes, s.maps[0], nullptr, counted, size, 58, 67, m, s.maps[2], s.maps[3]);
  map_chmap_with_len(s.bytes, counted, size, 75, 67, m);
  // The guesses.
  std::string doubled = text;
  doubled.push_back('\0');
  which_encoding_buff_to_uni(doubled.c_str());
  std::vector<uint16_t> byte_units(data, data + size);
  byte_units.push_back(0);
  d_ustring bytes_text{1, byte_units.data(), static_cast<uint32_t>(size), static_cast<uint32_t>(size + 1)};
  int32_t code = 0;
  get_lang(&code, &bytes_text, s.guess, s.escapes, 0);
  units.push_back(0);
  d_ustring units_text{1, units.data(), static_cast<uint32_t>(size / 2), static_cast<uint32_t>(units.size())};
  get_lang(&code, &units_text, s.guess, s.escapes, 0);
  return 0;
}
