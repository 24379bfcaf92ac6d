#include "encodings/chmap.h"

#include <cstring>
#include <string>
#include <vector>

#include "encodings/checked_read.h"
#include "foundation/binio.h"
#include "foundation/checksum.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"

const chmap_code_page chmap_code_page_slots[CHMAP_CODE_PAGES] = {
    {"037", 28},   {"10000", 56}, {"10004", 15}, {"10006", 52}, {"10007", 51},
    {"10029", 55}, {"1006", 29},  {"10079", 53}, {"10081", 57}, {"1026", 30},
    {"1250", 6},   {"1251", 11},  {"1252", 4},   {"1253", 17},  {"1254", 21},
    {"1255", 19},  {"1256", 14},  {"1257", 9},   {"1258", 83},  {"424", 31},
    {"437", 32},   {"500", 33},   {"737", 34},   {"775", 35},   {"850", 36},
    {"852", 37},   {"855", 38},   {"856", 39},   {"857", 40},   {"860", 41},
    {"861", 42},   {"862", 43},   {"863", 44},   {"864", 45},   {"865", 46},
    {"866", 47},   {"869", 48},   {"874", 49},   {"875", 50},   {"878", 12}};

int32_t chmap_code_page_slot(kx_encoding id) {
  for (uint32_t i = 0; i < CHMAP_CODE_PAGES; ++i)
    if (chmap_code_page_slots[i].id == id) return static_cast<int32_t>(i);
  return -1;
}

namespace {

// ISO part numbers beyond this are refused: a part number sizes an array.
constexpr uint32_t kMaxIsoParts = 1024;

// The Japanese tables: configuration key, kind and record slot, in record
// order; kFileOrder gives the stored order.
struct JapaneseSlot {
  const char *key;
  int32_t kind;
  jp_maptb *chmap::*member;
};
const JapaneseSlot kJapanese[12] = {
    {"EUC_TO_UNI=", EUC_TO_UNI, &chmap::euc_to_uni}, {"JIS_TO_UNI=", JIS_TO_UNI, &chmap::jis_to_uni},
    {"SJS_TO_UNI=", SJS_TO_UNI, &chmap::sjs_to_uni}, {"UNI_TO_EUC=", UNI_TO_EUC, &chmap::uni_to_euc},
    {"UNI_TO_JIS=", UNI_TO_JIS, &chmap::uni_to_jis}, {"UNI_TO_SJS=", UNI_TO_SJS, &chmap::uni_to_sjs},
    {"EUC_TO_SJS=", EUC_TO_SJS, &chmap::euc_to_sjs}, {"EUC_TO_JIS=", EUC_TO_JIS, &chmap::euc_to_jis},
    {"JIS_TO_EUC=", JIS_TO_EUC, &chmap::jis_to_euc}, {"JIS_TO_SJS=", JIS_TO_SJS, &chmap::jis_to_sjs},
    {"SJS_TO_EUC=", SJS_TO_EUC, &chmap::sjs_to_euc}, {"SJS_TO_JIS=", SJS_TO_JIS, &chmap::sjs_to_jis}};
const int kFileOrder[12] = {0, 1, 2, 3, 4, 5, 7, 6, 8, 9, 10, 11};

bool starts_with(const char *text, const char *prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

void cannot_open(const std::string &name) {
  PUP_THROW_EXCEPTION(0, init_sprintf_d_string("%s: cannot open file\n", name.c_str()));
}

void set_jp(chmap *map, jp_maptb *chmap::*member, jp_maptb *tb) {
  if (tb == nullptr) return;
  rm_jp_maptb(map->*member);
  map->*member = tb;
}

void configure_japanese(chmap *map, const JapaneseSlot &slot, const char *value) {
  const char *comma = strchr(value, ',');
  const std::string first(value, comma != nullptr ? static_cast<size_t>(comma - value) : strlen(value));
  FILE *fp = fopen(first.c_str(), "rb");
  if (fp == nullptr) {
    cannot_open(first);
    return;
  }
  if (slot.kind != SJS_TO_UNI) {
    set_jp(map, slot.member, read_jp_maptb(slot.kind, fp, nullptr));
    fclose(fp);
    return;
  }
  if (comma == nullptr || comma[1] == 0) {
    pup_exeption(0, "Insufficient file names\n");
    fclose(fp);
    return;
  }
  FILE *second = fopen(comma + 1, "rb");
  if (second == nullptr) {
    cannot_open(comma + 1);
    fclose(fp);
    return;
  }
  set_jp(map, slot.member, read_jp_maptb(slot.kind, fp, second));
  fclose(fp);
  fclose(second);
}

void configure_cjk(cjk_code_tab **slot, const char *path, cjk_code_tab *(*reader)(FILE *)) {
  FILE *fp = fopen(path, "rb");
  if (fp == nullptr) {
    cannot_open(path);
    return;
  }
  cjk_code_tab *tab = reader(fp);
  fclose(fp);
  if (tab == nullptr) return;
  rm_big5_tab(*slot);
  *slot = tab;
}

// Decimal digits at *text; false when there are none.
bool take_digits(const char **text, std::string *digits) {
  digits->clear();
  while (**text >= '0' && **text <= '9') digits->push_back(*(*text)++);
  return !digits->empty();
}

void replace_byte_map(byte_map **slot, byte_map *map) {
  if (map == nullptr) return;
  if (*slot != nullptr) rm_byte_map(*slot, (*slot)->owner);
  *slot = map;
}

void release_byte_map(byte_map *map, int32_t owner) {
  if (map != nullptr) rm_byte_map(map, owner);
}

void free_tables(chmap *map, int32_t owner) {
  for (const JapaneseSlot &slot : kJapanese) rm_jp_maptb(map->*slot.member);
  rm_big5_tab(map->big5);
  rm_gb_tab(map->gb);
  rm_ksc_tab(map->ksc);
  for (uint32_t i = 0; i < map->iso_count; ++i) release_byte_map(map->iso[i], owner);
  kx_free(map->iso);
  for (byte_map *cp : map->code_pages) release_byte_map(cp, owner);
  release_byte_map(map->spare, owner);
  release_byte_map(map->koi8r, owner);
}

// An entry of the stored form: 82793431 and a byte map, or 100000000.
// False (after a message) when the entry is damaged.
bool read_entry(FILE *stream, byte_map **slot) {
  int32_t presence = 0;
  if (!enc_io::read_i32(stream, &presence)) {
    pup_exeption(0, KX_BAD_CHMAP);
    return false;
  }
  if (presence == CHMAP_ABSENT_ENTRY) return true;
  if (presence != BYTE_MAP_TYPE) {
    pup_exeption(0, KX_BAD_CHMAP);
    return false;
  }
  *slot = read_byte_map(stream);
  return *slot != nullptr;
}

void write_entry(FILE *stream, const byte_map *map) {
  if (map == nullptr) {
    kx_write_int32_t(stream, CHMAP_ABSENT_ENTRY);
    return;
  }
  kx_write_int32_t(stream, BYTE_MAP_TYPE);
  write_byte_map(stream, map);
}

}  // namespace

chmap *init_chmap() { return static_cast<chmap *>(kx_alloc0(sizeof(chmap))); }

chmap *build_chmap(const char *path) {
  FILE *config = fopen(path, "r");
  if (config == nullptr) {
    cannot_open(path);
    return nullptr;
  }
  chmap *map = init_chmap();
  d_string *line = init_d_string(256);
  if (map == nullptr || line == nullptr) {
    kx_free(map);
    free_d_string(line);
    fclose(config);
    return nullptr;
  }
  std::vector<byte_map *> iso;
  std::string digits;
  while (d_string_fgets(line, config)) {
    const char *text = line->buffer;
    bool japanese = false;
    for (const JapaneseSlot &slot : kJapanese) {
      if (starts_with(text, slot.key)) {
        configure_japanese(map, slot, text + strlen(slot.key));
        japanese = true;
        break;
      }
    }
    if (japanese) continue;
    if (starts_with(text, "BIG5=")) {
      configure_cjk(&map->big5, text + 5, read_big5_tab);
    } else if (starts_with(text, "GB=")) {
      configure_cjk(&map->gb, text + 3, read_gb_tab);
    } else if (starts_with(text, "KSC=")) {
      configure_cjk(&map->ksc, text + 4, read_ksc_tab);
    } else if (starts_with(text, "ISO_8859_")) {
      const char *p = text + 9;
      if (!take_digits(&p, &digits) || *p != '=' || digits.size() > 4) continue;
      const uint32_t part = static_cast<uint32_t>(std::stoul(digits));
      if (part >= kMaxIsoParts) continue;
      byte_map *bm = load_txt_byte_map(p + 1);
      if (bm == nullptr) continue;
      if (iso.size() <= part) iso.resize(part + 1, nullptr);
      replace_byte_map(&iso[part], bm);
    } else if (starts_with(text, "CP")) {
      const char *p = text + 2;
      if (!take_digits(&p, &digits) || *p != '=') continue;
      byte_map *bm = load_txt_byte_map(p + 1);
      if (bm == nullptr) continue;
      bool stored = false;
      for (uint32_t i = 0; i < CHMAP_CODE_PAGES && !stored; ++i) {
        if (digits == chmap_code_page_slots[i].key) {
          replace_byte_map(&map->code_pages[i], bm);
          stored = true;
        }
      }
      if (!stored) rm_byte_map(bm, bm->owner);
    } else if (starts_with(text, "KOI8-R=")) {
      replace_byte_map(&map->koi8r, load_txt_byte_map(text + 7));
    }
  }
  free_d_string(line);
  fclose(config);
  if (!iso.empty()) {
    map->iso = static_cast<byte_map **>(kx_alloc0(iso.size() * sizeof(byte_map *)));
    if (map->iso == nullptr) {
      for (byte_map *bm : iso) release_byte_map(bm, 0);
    } else {
      map->iso_count = static_cast<uint32_t>(iso.size());
      memcpy(map->iso, iso.data(), iso.size() * sizeof(byte_map *));
    }
  }
  return map;
}

chmap *read_chmap(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!enc_io::read_i32(stream, &type)) {
    pup_exeption(0, KX_BAD_CHMAP);
    return nullptr;
  }
  if (type != CHMAP_TYPE) {
    PUP_THROW_EXCEPTION(0, init_sprintf_d_string("Incorrect file type (%u)\n", static_cast<uint32_t>(type)));
    return nullptr;
  }
  if (!enc_io::read_i32(stream, &version)) {
    pup_exeption(0, KX_BAD_CHMAP);
    return nullptr;
  }
  if (version != 1 && version != 2) {
    PUP_THROW_EXCEPTION(0, init_sprintf_d_string("Unknown version (%u)\n", static_cast<uint32_t>(version)));
    return nullptr;
  }
  chmap *map = init_chmap();
  if (map == nullptr) return nullptr;
  auto fail = [map]() -> chmap * {
    free_tables(map, 0);
    kx_free(map);
    return nullptr;
  };
  for (int k : kFileOrder) {
    jp_maptb *tb = read_bin_jp_maptb(stream);
    if (tb == nullptr) return fail();
    if (is_empty_jp_maptb(tb)) {
      rm_jp_maptb(tb);
      tb = nullptr;
    }
    map->*kJapanese[k].member = tb;
  }
  cjk_code_tab **cjk_slots[3] = {&map->big5, &map->gb, &map->ksc};
  cjk_code_tab *(*readers[3])(FILE *) = {read_big5_tab, read_gb_tab, read_ksc_tab};
  for (int k = 0; k < 3; ++k) {
    cjk_code_tab *tab = readers[k](stream);
    if (tab == nullptr) return fail();
    if (is_empty_cjk_code_tab(tab)) {
      rm_big5_tab(tab);
      tab = nullptr;
    }
    *cjk_slots[k] = tab;
  }
  if (version == 1) return map;
  int32_t count = 0;
  if (!enc_io::read_i32(stream, &count)) {
    pup_exeption(0, KX_BAD_CHMAP);
    return fail();
  }
  // Each entry takes at least its presence word.
  const int64_t left = kx_stream_bytes_left(stream);
  if (count < 0 || static_cast<uint32_t>(count) > kMaxIsoParts ||
      (left >= 0 && static_cast<int64_t>(count) * 4 > left)) {
    pup_exeption(0, KX_BAD_CHMAP);
    return fail();
  }
  if (count > 0) {
    map->iso = static_cast<byte_map **>(kx_alloc0(static_cast<uint64_t>(count) * sizeof(byte_map *)));
    if (map->iso == nullptr) return fail();
    map->iso_count = static_cast<uint32_t>(count);
  }
  for (uint32_t i = 0; i < map->iso_count; ++i)
    if (!read_entry(stream, &map->iso[i])) return fail();
  for (byte_map *&cp : map->code_pages)
    if (!read_entry(stream, &cp)) return fail();
  if (!read_entry(stream, &map->koi8r)) return fail();
  return map;
}

void write_chmap(FILE *stream, const chmap *map) {
  kx_write_int32_t(stream, CHMAP_TYPE);
  kx_write_int32_t(stream, CHMAP_VERSION);
  for (int k : kFileOrder) {
    const jp_maptb *tb = map->*kJapanese[k].member;
    if (tb != nullptr || kJapanese[k].kind != SJS_TO_UNI) {
      write_bin_jp_maptb(stream, tb);
    } else {
      // The all-zero table of the Shift-JIS form, CP932 block included.
      kx_write_int32_t(stream, JP_MAPTB_FILE_TYPE);
      kx_write_int32_t(stream, JP_MAPTB_VERSION);
      write_bin_maptable(stream, nullptr);
      kx_write_int32_t(stream, 1);
      write_bin_maptable(stream, nullptr);
    }
  }
  write_big5_tab(stream, map->big5);
  write_gb_tab(stream, map->gb);
  write_ksc_tab(stream, map->ksc);
  kx_write_int32_t(stream, static_cast<int32_t>(map->iso_count));
  for (uint32_t i = 0; i < map->iso_count; ++i) write_entry(stream, map->iso[i]);
  for (const byte_map *cp : map->code_pages) write_entry(stream, cp);
  write_entry(stream, map->koi8r);
}

chmap *load_chmap(const char *path) {
  FILE *fp = nullptr;
  if (kx_do_checksum) {
    const int32_t check = kx_checksum_filename(path);
    if (check == KX_CHECKSUM_BAD)
      PUP_THROW_EXCEPTION(0, init_sprintf_d_string("Corrupted file: %s.\n", path));
    fp = fopen(path, "rb");
    if (fp != nullptr && check == KX_CHECKSUM_OK) fseek(fp, 8, SEEK_SET);
  } else {
    fp = fopen(path, "rb");
    if (fp != nullptr) {
      int32_t first = 0, sum = 0;
      if (!(enc_io::read_i32(fp, &first) && enc_io::read_i32(fp, &sum) &&
            first == KX_CHECKSUM_MAGIC))
        fseek(fp, 0, SEEK_SET);
    }
  }
  if (fp == nullptr) {
    PUP_THROW_EXCEPTION(0, init_sprintf_d_string("Unable to open %s.", path));
    return nullptr;
  }
  int32_t family = 0;
  if (read_file_type(fp, &family) != CHMAP_TYPE) {
    PUP_THROW_EXCEPTION(0, init_sprintf_d_string("Unknown file type in %s.", path));
    p_fclose(fp);
    return nullptr;
  }
  chmap *map = read_chmap(fp);
  p_fclose(fp);
  return map;
}

void rm_chmap(chmap *map, int32_t owner) {
  // A header over a memory image (tag -1) goes with its mapping or region.
  if (map == nullptr || map->owner != owner || map->owner == -1) return;
  if (map->ref_count >= 2) {
    --map->ref_count;
    return;
  }
  free_tables(map, owner);
  kx_free(map);
}
