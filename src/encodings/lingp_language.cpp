#include "encodings/lingp_language.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/system.h"

namespace {

struct language_row {
  const char *name;
  const char *code;
};

// Row i is language id i + 2; the order is the order of the name lookup.
const language_row kLanguages[141] = {
    {"ENGLISH", "en"},  // 2
    {"FRENCH", "fr"},  // 3
    {"SPANISH", "es"},  // 4
    {"GERMAN", "de"},  // 5
    {"PORTUGUESE", "pt"},  // 6
    {"DANISH", "da"},  // 7
    {"DUTCH", "nl"},  // 8
    {"SWEDISH", "sv"},  // 9
    {"FINNISH", "fi"},  // 10
    {"NORWEGIAN", "no"},  // 11
    {"ITALIAN", "it"},  // 12
    {"HUNGARIAN", "hu"},  // 13
    {"POLISH", "pl"},  // 14
    {"RUSSIAN", "ru"},  // 15
    {"CHINESE", "zh"},  // 16
    {"JAPANESE", "ja"},  // 17
    {"KOREAN", "ko"},  // 18
    {"CZECH", "cs"},  // 19
    {"ESTONIAN", "et"},  // 20
    {"GREEK", "el"},  // 21
    {"HEBREW", "he"},  // 22
    {"ICELANDIC", "is"},  // 23
    {"LITHUANIAN", "lt"},  // 24
    {"LATVIAN", "lv"},  // 25
    {"ROMANIAN", "ro"},  // 26
    {"ARMENIAN", "hy"},  // 27
    {"ARABIC", "ar"},  // 28
    {"ALBANIAN", "sq"},  // 29
    {"ASSAMESE", "as"},  // 30
    {"AYMARA", "ay"},  // 31
    {"AZERBAIJANI", "az"},  // 32
    {"BASHKIR", "ba"},  // 33
    {"BASQUE", "eu"},  // 34
    {"BENGALI", "bn"},  // 35
    {"BHUTANI", "dz"},  // 36
    {"BIHARI", "bh"},  // 37
    {"BISLAMA", "bi"},  // 38
    {"BRETON", "br"},  // 39
    {"BULGARIAN", "bg"},  // 40
    {"BURMESE", "my"},  // 41
    {"BYELORUSSIAN", "be"},  // 42
    {"CAMBODIAN", "km"},  // 43
    {"CATALAN", "ca"},  // 44
    {"CHEWA", "ny"},  // 45
    {"CORSICAN", "co"},  // 46
    {"CROATIAN", "hr"},  // 47
    {"ESPERANTO", "eo"},  // 48
    {"FAROESE", "fo"},  // 49
    {"FARSI", "fa"},  // 50
    {"FIJIAN", "fj"},  // 51
    {"FLEMISH", "vls"},  // 52
    {"FRISIAN", "fy"},  // 53
    {"GALICIAN", "gl"},  // 54
    {"GALLA", "???"},  // 55
    {"GEORGIAN", "ka"},  // 56
    {"GREENLANDIC", "kl"},  // 57
    {"GUARANI", "gn"},  // 58
    {"GUJARATI", "gu"},  // 59
    {"HAUSA", "ha"},  // 60
    {"HINDI", "hi"},  // 61
    {"INDONESIAN", "id"},  // 62
    {"INTERLINGUA", "ia"},  // 63
    {"INTERLINGUE", "ie"},  // 64
    {"INUKTITUT", "iu"},  // 65
    {"INUPIAQ", "ik"},  // 66
    {"IRISH", "ga"},  // 67
    {"JAVANESE", "jv"},  // 68
    {"KANNADA", "kn"},  // 69
    {"KASHMIRI", "ks"},  // 70
    {"KAZAKH", "kk"},  // 71
    {"KINYARWANDA", "rw"},  // 72
    {"KIRGHIZ", "ky"},  // 73
    {"KIRUNDI", "rn"},  // 74
    {"KURDISH", "ku"},  // 75
    {"LAOTHIAN", "lo"},  // 76
    {"LAPPISH", "smi"},  // 77
    {"LATIN", "la"},  // 78
    {"LINGALA", "ln"},  // 79
    {"MACEDONIAN", "mk"},  // 80
    {"MALAGASY", "mg"},  // 81
    {"MALAY", "ms"},  // 82
    {"MALAYALAM", "ml"},  // 83
    {"MALTESE", "mt"},  // 84
    {"MANXGAELIC", "???"},  // 85
    {"MAORI", "mi"},  // 86
    {"MARATHI", "mr"},  // 87
    {"MOLDAVIAN", "mo"},  // 88
    {"MONGOLIAN", "mn"},  // 89
    {"NAURU", "na"},  // 90
    {"NEPALI", "ne"},  // 91
    {"OCCITAN", "oc"},  // 92
    {"ORIYA", "or"},  // 93
    {"OROMO", "om"},  // 94
    {"PASHTO", "ps"},  // 95
    {"PUNJABI", "pa"},  // 96
    {"QUECHUA", "qu"},  // 97
    {"RHAETO_ROMANCE", "???"},  // 98
    {"RUANDA", "rw"},  // 99
    {"RUNDI", "rn"},  // 100
    {"SAMOAN", "sm"},  // 101
    {"SANGO", "sg"},  // 102
    {"SANSKRIT", "sa"},  // 103
    {"SCOTS_GAELIC", "gd"},  // 104
    {"SERBIAN", "sr"},  // 105
    {"SERBO_CROATIAN", "hbs"},  // 106
    {"SESOTHO", "st"},  // 107
    {"SETSWANA", "tn"},  // 108
    {"SHONA", "sn"},  // 109
    {"SINDHI", "sd"},  // 110
    {"SINHALESE", "si"},  // 111
    {"SISWATI", "ss"},  // 112
    {"SLOVAK", "sk"},  // 113
    {"SLOVENIAN", "sl"},  // 114
    {"SOMALI", "so"},  // 115
    {"SUNDANESE", "su"},  // 116
    {"SWAHILI", "sw"},  // 117
    {"TAGALOG", "tl"},  // 118
    {"TAJIK", "tg"},  // 119
    {"TAMIL", "ta"},  // 120
    {"TATAR", "tt"},  // 121
    {"TELUGU", "te"},  // 122
    {"THAI", "th"},  // 123
    {"TIBETAN", "bo"},  // 124
    {"TIGRINYA", "ti"},  // 125
    {"TONGA", "to"},  // 126
    {"TSONGA", "ts"},  // 127
    {"TURKISH", "tr"},  // 128
    {"TURKMEN", "tk"},  // 129
    {"TWI", "tw"},  // 130
    {"UIGHUR", "ug"},  // 131
    {"UKRAINIAN", "uk"},  // 132
    {"URDU", "ur"},  // 133
    {"UZBEK", "uz"},  // 134
    {"VIETNAMESE", "vi"},  // 135
    {"VOLAPUK", "vo"},  // 136
    {"WELSH", "cy"},  // 137
    {"WOLOF", "wo"},  // 138
    {"XHOSA", "xh"},  // 139
    {"YIDDISH", "yi"},  // 140
    {"YORUBA", "yo"},  // 141
    {"ZULU", "zu"},  // 142
};

const language_row *row_of(int32_t id) {
  static const language_row simplified = {"CHINESE (SIMPLIFIED)", "zh"};
  static const language_row traditional = {"CHINESE (TRADITIONAL)", "zh"};
  if (id >= LINGP_FIRST_LANGUAGE && id <= LINGP_LAST_LANGUAGE) return &kLanguages[id - 2];
  if (id >= LINGP_FIRST_LANGUAGE + LINGP_UTF8_OFFSET && id <= LINGP_LAST_LANGUAGE + LINGP_UTF8_OFFSET)
    return &kLanguages[id - LINGP_UTF8_OFFSET - 2];
  if (id == LINGP_CHINESE_SIMPLIFIED) return &simplified;
  if (id == LINGP_CHINESE_TRADITIONAL) return &traditional;
  return nullptr;
}

// Case-insensitive test of text == prefix + name + suffix, without building
// the candidate.
bool equals_affixed(const char *text, const char *prefix, const char *name, const char *suffix) {
  size_t p = strlen(prefix), n = strlen(name);
  if (kx_strncasecmp(text, prefix, static_cast<uint32_t>(p)) != 0) return false;
  text += p;
  if (kx_strncasecmp(text, name, static_cast<uint32_t>(n)) != 0) return false;
  return kx_strcasecmp(text + n, suffix) == 0;
}

}  // namespace

int32_t language_str_to_id(const char *text) {
  for (int32_t i = 0; i < 141; ++i) {
    const language_row &row = kLanguages[i];
    if (kx_strcasecmp(text, row.name) == 0) return i + 2;
    if (kx_strcasecmp(text, row.code) == 0) return i + 2;
    if (equals_affixed(text, "UTF8_", row.name, "")) return i + 2 + LINGP_UTF8_OFFSET;
    if (equals_affixed(text, "", row.name, "-UTF8")) return i + 2 + LINGP_UTF8_OFFSET;
  }
  if (kx_strcasecmp(text, "CHINESE ") == 0) return 16;
  return 0;
}

char *id_to_str_lingp_language(d_string *out, int32_t id) {
  const language_row *row = row_of(id);
  return strcpy_d_string(out, row != nullptr ? row->name : "LINGP_UNKNOWN_LANGUAGE");
}

const char *id_to_str_iso_lingp_language(int32_t id) {
  const language_row *row = row_of(id);
  return row != nullptr ? row->code : "xx";
}

char *id_to_iso_lingp_language(d_string *out, int32_t id) {
  return strcpy_d_string(out, id_to_str_iso_lingp_language(id));
}

char *id_to_iso_str_lingp_language(char *dst, int32_t id) {
  const char *code = id_to_str_iso_lingp_language(id);
  size_t n = strlen(code);  // at most 3
  memcpy(dst, code, n + 1);
  return dst;
}
