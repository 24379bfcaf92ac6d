// Character maps: every table needed to convert text between the encodings
// of the registry and UCS-2 (twelve Japanese map tables, the Big5, GB and
// KSC tables, the ISO 8859 byte maps by part number, forty code-page byte
// maps and KOI8-R), built from a configuration text or read back from its
// stored form.
#pragma once

#include <cstdint>
#include <cstdio>

#include "encodings/byte_map.h"
#include "encodings/cjk/cjk_code_tab.h"
#include "encodings/cjk/jp_maptb.h"
#include "encodings/kx_encoding.h"

struct plmr;

constexpr int32_t CHMAP_TYPE = 29347938;
constexpr int32_t CHMAP_VERSION = 2;
constexpr uint32_t CHMAP_CODE_PAGES = 40;
// Presence word of an absent byte map in the stored form.
constexpr int32_t CHMAP_ABSENT_ENTRY = 100000000;

struct chmap {
  int32_t ref_count;
  int32_t owner;  // -1 for a header built over a memory image
  void *image_base;
  void *map_address;
  uint64_t map_length;
  plmr *region;
  // The twelve Japanese tables, in this order.
  jp_maptb *euc_to_uni;
  jp_maptb *jis_to_uni;
  jp_maptb *sjs_to_uni;
  jp_maptb *uni_to_euc;
  jp_maptb *uni_to_jis;
  jp_maptb *uni_to_sjs;
  jp_maptb *euc_to_sjs;
  jp_maptb *euc_to_jis;
  jp_maptb *jis_to_euc;
  jp_maptb *jis_to_sjs;
  jp_maptb *sjs_to_euc;
  jp_maptb *sjs_to_jis;
  big5_tab *big5;
  gb_tab *gb;
  ksc_tab *ksc;
  uint32_t iso_count;  // one more than the highest ISO 8859 part present
  byte_map **iso;      // iso_count entries by part number; absent parts null
  byte_map *code_pages[CHMAP_CODE_PAGES];
  byte_map *spare;     // carried by memory images only
  byte_map *koi8r;
};

// Code-page slots: the number of the configuration key ("CP037=") and the
// encoding id that selects it.
struct chmap_code_page {
  const char *key;
  kx_encoding id;
};
extern const chmap_code_page chmap_code_page_slots[CHMAP_CODE_PAGES];
// The slot of an encoding id, or -1.
int32_t chmap_code_page_slot(kx_encoding id);

// From a configuration text of KEY=value lines (Japanese keys such as
// "EUC_TO_UNI=", "SJS_TO_UNI=sjs,cp932", "BIG5=", "GB=", "KSC=" pair files,
// "ISO_8859_n=", "CPnnn=", "KOI8-R=" text byte maps). Null after
// "%s: cannot open file\n" when the configuration cannot be opened; a line
// whose file cannot be opened is reported and skipped.
chmap *build_chmap(const char *path);
// Optional checksum header, the 8-byte header of type 29347938, then the
// stored form. Null after "Unable to open %s.", "Corrupted file: %s.\n",
// "Unknown file type in %s." or a failure of read_chmap.
chmap *load_chmap(const char *path);
// int32 29347938, int32 version (1 or 2), the twelve Japanese tables (EUC
// to JIS before EUC to Shift-JIS), the Big5, GB and KSC pair files, then
// (version 2) the ISO part count and entries and the 41 code-page and
// KOI8-R entries (82793431 and a byte map, or 100000000). All-zero tables
// read back as absent. Null after "Incorrect file type (%u)\n", "Unknown
// version (%u)\n", "Bad chmap in file." or the message of a table reader
// that failed.
chmap *read_chmap(FILE *stream);
// Always version 2; an absent Japanese, Big5, GB or KSC table is written
// as the all-zero table of its form.
void write_chmap(FILE *stream, const chmap *map);
// Acts only for the owner: decrements from 2 up, frees below.
void rm_chmap(chmap *map, int32_t owner);
// An empty map (reference count 0, owner 0, no tables).
chmap *init_chmap();

constexpr const char *KX_BAD_CHMAP = "Bad chmap in file.";
