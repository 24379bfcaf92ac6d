#include "encodings/kx_encoding.h"

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/system.h"
#include "foundation/tables.h"

const unsigned char utf8_skip[256] = {
    // 0x00 - 0xBF: single bytes and continuation bytes
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    // 0xC0 - 0xDF
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2,
    // 0xE0 - 0xEF
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    // 0xF0 - 0xF7, 0xF8 - 0xFB, 0xFC - 0xFD, 0xFE - 0xFF
    4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 1, 1};

namespace {

struct name_id {
  std::string name;
  kx_encoding id;
};

// The accepted names in the order they are tried.
const std::vector<name_id> &name_table() {
  static const std::vector<name_id> table = [] {
    std::vector<name_id> t;
    t.push_back({"big5", 58});
    struct iso_part {
      int part;
      kx_encoding id;
      const char *latin;
    };
    // The parts without a latin number of their own share a placeholder
    // alias; since the first match wins it always gives iso8859-5.
    static const iso_part parts[] = {
        {1, 3, "1"},   {2, 5, "2"},   {3, 7, "3"},   {4, 8, "4"},
        {5, 10, "NO_LATIN_NUM"},      {6, 13, "NO_LATIN_NUM"},
        {7, 16, "NO_LATIN_NUM"},      {8, 18, "NO_LATIN_NUM"},
        {9, 20, "5"},  {10, 22, "6"}, {11, 23, "NO_LATIN_NUM"},
        {13, 25, "7"}, {14, 26, "8"}, {15, 27, "9"}};
    for (const auto &p : parts) {
      std::string n = std::to_string(p.part);
      t.push_back({"iso8859-" + n, p.id});
      t.push_back({"iso-8859-" + n, p.id});
      t.push_back({"iso8859" + n, p.id});
      t.push_back({std::string("latin") + p.latin, p.id});
      t.push_back({std::string("latin-") + p.latin, p.id});
    }
    t.push_back({"arabic", 13});
    t.push_back({"greek", 16});
    t.push_back({"hebrew", 18});
    t.push_back({"tis-620", 23});
    t.push_back({"tis620", 23});
    t.push_back({"ascii", 1});
    t.push_back({"sjs", 76});
    t.push_back({"sjis", 76});
    t.push_back({"euc-jp", 75});
    t.push_back({"eucjp", 75});
    t.push_back({"jis", 67});
    t.push_back({"unicode", 84});
    t.push_back({"ucs-2", 84});
    t.push_back({"ucs2", 84});
    t.push_back({"big5", 58});
    t.push_back({"gb", 59});
    t.push_back({"cns", 63});
    t.push_back({"ksc", 79});
    t.push_back({"ks", 79});
    t.push_back({"euc-kr", 79});
    t.push_back({"euckr", 79});
    t.push_back({"utf-8", 85});
    t.push_back({"utf8", 85});
    t.push_back({"koi8", 54});
    t.push_back({"koi8r", 54});
    struct code_page {
      const char *number;
      kx_encoding id;
    };
    static const code_page pages[] = {
        {"037", 28},   {"424", 31},   {"437", 32},   {"500", 33},   {"737", 34},
        {"775", 35},   {"850", 36},   {"852", 37},   {"855", 38},   {"856", 39},
        {"857", 40},   {"860", 41},   {"861", 42},   {"862", 43},   {"863", 44},
        {"864", 45},   {"865", 46},   {"866", 47},   {"869", 48},   {"874", 49},
        {"875", 50},   {"878", 12},   {"932", 77},   {"1006", 29},  {"1026", 30},
        {"1250", 6},   {"1251", 11},  {"1252", 4},   {"1253", 17},  {"1254", 21},
        {"1255", 19},  {"1256", 14},  {"1257", 9},   {"1258", 83},  {"10000", 56},
        {"10004", 15}, {"10006", 52}, {"10007", 51}, {"10029", 55}, {"10079", 53},
        {"10081", 57}};
    for (const auto &p : pages) {
      t.push_back({std::string("cp") + p.number, p.id});
      t.push_back({std::string("windows-") + p.number, p.id});
    }
    // The host names its session encodings "cp_1252" and the like; without
    // these the parsing procedure's default encoding is not recognised.
    for (const auto &p : pages) t.push_back({std::string("cp_") + p.number, p.id});
    return t;
  }();
  return table;
}

const char *const kCanonical[86] = {
    "xx",        "ascii",      "xx",        "iso8859-1",  "cp1252",     "iso8859-2",
    "cp1250",    "iso8859-3",  "iso8859-4", "cp1257",     "iso8859-5",  "cp1251",
    "xx",        "iso8859-6",  "cp1256",    "xx",         "iso8859-7",  "cp1253",
    "iso8859-8", "cp1255",     "iso8859-9", "cp1254",     "iso8859-10", "iso8859-11",
    "xx",        "iso8859-13", "iso8859-14", "iso8859-15", "xx",        "xx",
    "xx",        "xx",         "xx",        "xx",         "xx",         "xx",
    "xx",        "xx",         "xx",        "xx",         "xx",         "xx",
    "xx",        "xx",         "xx",        "xx",         "xx",         "xx",
    "xx",        "xx",         "xx",        "xx",         "xx",         "xx",
    "koi8r",     "xx",         "xx",        "xx",         "big5",       "gb",
    "xx",        "xx",         "xx",        "xx",         "xx",         "xx",
    "xx",        "jis",        "xx",        "xx",         "xx",         "xx",
    "xx",        "xx",         "xx",        "eucjp",      "sjis",       "xx",
    "xx",        "euckr",      "euckr",     "euckr",      "euckr",      "cp1258",
    "ucs2",      "utf8"};

const char *const kPrinted[] = {
    "ASCII",      "BIG5",       "CNS",        "CP037",      "CP424",      "CP437",
    "CP500",      "CP737",      "CP775",      "CP850",      "CP852",      "CP855",
    "CP856",      "CP857",      "CP860",      "CP861",      "CP862",      "CP863",
    "CP864",      "CP865",      "CP866",      "CP869",      "CP874",      "CP875",
    "CP1006",     "CP1026",     "CP1250",     "CP1251",     "CP1252",     "CP1253",
    "CP1254",     "CP1255",     "CP1256",     "CP1257",     "CP1258",     "CP10000",
    "CP10006",    "CP10007",    "CP10029",    "CP10079",    "CP10081",    "EUC-JP",
    "EUC-KR",     "GB",         "Greek",      "Hebrew",     "ISO-8859-1", "ISO-8859-2",
    "ISO-8859-3", "ISO-8859-4", "ISO-8859-5", "ISO-8859-6", "ISO-8859-7", "ISO-8859-8",
    "ISO-8859-9", "ISO-8859-10", "ISO-8859-11", "ISO-8859-13", "ISO-8859-14",
    "ISO-8859-15", "JIS",       "KOI8-R",     "KS",         "KSC",        "Latin-1",
    "Latin-2",    "Latin-3",    "Latin-4",    "Latin-5",    "Latin-6",    "Latin-8",
    "Latin-9",    "Latin-10",   "SJIS",       "SJS",        "TIS-620",    "UCS-2",
    "Unicode",    "UTF-8"};

}  // namespace

kx_encoding str_to_id_kx_encoding(const char *name) {
  if (name == nullptr) return 0;
  for (const auto &entry : name_table())
    if (kx_strcasecmp(name, entry.name.c_str()) == 0) return entry.id;
  return 0;
}

const char *id_to_iso_char_kx_encoding(kx_encoding id) {
  return id < 86 ? kCanonical[id] : "xx";
}

char *id_to_iso_kx_encoding(d_string *out, kx_encoding id) {
  return strcpy_d_string(out, id_to_iso_char_kx_encoding(id));
}

void list_all_kx_encoding(FILE *stream) {
  for (const char *name : kPrinted) fprintf(stream, "%s\n", name);
}

void generate_utf8_byte_offset_to_abstract_character_position_table(const char *text,
                                                                     dl_tab *table) {
  clear_dl_tab(table);
  if (text == nullptr || text[0] == 0) return;
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  uint32_t offset = 0;
  int32_t character = 0;
  while (p[offset] != 0) {
    uint32_t n = utf8_skip[p[offset]];
    for (uint32_t j = 0; j < n; ++j) {
      // A sequence cut by the terminator ends with the bytes before it.
      if (j > 0 && p[offset + j] == 0) {
        n = j;
        break;
      }
      set_at_dl_tab(table, offset + j, character);
    }
    offset += n;
    ++character;
  }
}

int32_t generate_quote_strs_encoding(d_strings *strings, kx_encoding id) {
  set_at_d_strings(strings, 0, "\"");
  set_at_d_strings(strings, 1, "'");
  if (id == KX_ENC_UTF8) {
    static const char *const marks[] = {
        "\xC2\xAB",     "\xC2\xBB",     "\xE2\x80\xB9", "\xE2\x80\xBA", "\xE2\x80\x9C",
        "\xE2\x80\x9D", "\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9A", "\xE2\x80\x9E"};
    for (int i = 0; i < 10; ++i) set_at_d_strings(strings, 2 + i, marks[i]);
    return 12;
  }
  if (id == KX_ENC_ISO8859_1 || id == KX_ENC_CP1252) {
    set_at_d_strings(strings, 2, "\xAB");
    set_at_d_strings(strings, 3, "\xBB");
    return 4;
  }
  return 2;
}
