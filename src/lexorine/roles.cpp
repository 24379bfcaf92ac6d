#include "lexorine/roles.h"


#include <cstring>

#include "foundation/system.h"
#include "host/host.h"
#include "lexorine/term_table.h"

const char *const zx_pos[ZX_POS_COUNT] = {"Abbr", "Adj",  "Adv",  "Aux",   "Conj",    "Det",
                                          "Interj", "Noun", "Num", "Part",  "Prep",    "Pron",
                                          "Prop", "Punct", "Verb", "VerbAdj", "ASCII", "Newline"};

const char *const zx_ent[ZX_ENT_COUNT] = {
    "ADDRESS", "INTERNET", "COMPANY", "CURRENCY",     "DATE",    "LOCATION", "MEASURE",
    "NOUN_GROUP", "ORGANIZATION", "PERCENT", "PERSON", "PHONE", "PRODUCT", "SSN",
    "TIME",    "TIME_PERIOD", "TITLE", "VEHICLE", "PROP_MISC"};

const char *const zx_both[ZX_BOTH_COUNT] = {
    "Abbr",    "Adj",      "Adv",     "Aux",      "Conj",       "Det",     "Interj",
    "Noun",    "Num",      "Part",    "Prep",     "Pron",       "Prop",    "Punct",
    "Verb",    "VerbAdj",  "ASCII",   "Newline",  "ADDRESS",    "INTERNET", "COMPANY",
    "CURRENCY", "DATE",    "LOCATION", "MEASURE", "NOUN_GROUP", "ORGANIZATION", "PERCENT",
    "PERSON",  "PHONE",    "PRODUCT", "SSN",      "TIME",       "TIME_PERIOD", "TITLE",
    "VEHICLE", "PROP_MISC"};

const char ZX_ATTR_ALPHA[9] = "Alpha   ";
const char ZX_ATTR_NUM[9] = "Num     ";
const char ZX_ATTR_PUNCT[9] = "Punct   ";
const char ZX_ATTR_MIXED[9] = "Mixed   ";
const char ZX_ATTR_ABBR[9] = "Abbr    ";
const char ZX_ATTR_ENTITY[9] = "Entity  ";
const char ZX_ATTR_UNKNOWN[9] = "Unknown ";

namespace {

// A letter by the session's character classes; without a host table the
// ASCII letters, so that roles normalise the same way in every setting.
bool isLetter(const uint8_t *cls, unsigned char c) {
  if (cls) return (cls[c] & (QUV_CC_UPPER | QUV_CC_LOWER)) != 0;
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void setAttribute(termRecord *record, const char *attr) {
  std::memcpy(record->attribute, attr, ZX_ATTR_WIDTH);
}

}  // namespace

int32_t isPosRole(const char *role, int32_t length) {
  if (!role || length <= 0) return 0;
  for (const char *pos : zx_pos) {
    int32_t n = static_cast<int32_t>(std::strlen(pos));
    if (n == length && std::memcmp(pos, role, static_cast<size_t>(n)) == 0) return 1;
  }
  return 0;
}

int32_t isEntity(const char *role, int32_t length) {
  if (!role || length <= 0) return 0;
  return isPosRole(role, length) ? 0 : 1;
}

int32_t fixRoleCase(char *role, int32_t length) {
  if (!role || length <= 0) return 0;
  if (length >= 8 && static_cast<unsigned char>(role[6]) == 0xFF &&
      static_cast<unsigned char>(role[7]) == 0xFF) {
    std::memset(role, ' ', static_cast<size_t>(length));
    return 0;
  }
  const uint8_t *cls = wzccls();
  int32_t n = length;
  while (n > 0 && !isLetter(cls, static_cast<unsigned char>(role[n - 1]))) --n;
  for (const char *pos : zx_pos) {
    int32_t m = static_cast<int32_t>(std::strlen(pos));
    if (m == n && kx_strncasecmp(role, pos, static_cast<uint32_t>(n)) == 0) {
      std::memcpy(role, pos, static_cast<size_t>(n));
      break;
    }
  }
  return n;
}

int32_t assignAttribute(const char *text, int32_t length, termRecord *record) {
  if (!record) return 0;
  if (!text || length < 0) length = 0;
  const uint8_t *cls = wzccls();
  int32_t letters = 0, punct = 0, digits = 0, spaces = 0;
  for (int32_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    uint8_t k = cls ? cls[c] : 0;
    if (isLetter(cls, c)) ++letters;
    else if (k & QUV_CC_PUNCT) ++punct;
    else if (k & QUV_CC_DIGIT) ++digits;
    else if (k & QUV_CC_BLANK) ++spaces;
  }
  if (letters + spaces == length) setAttribute(record, ZX_ATTR_ALPHA);
  else if (punct + spaces == length) setAttribute(record, ZX_ATTR_PUNCT);
  else if (digits + spaces == length) setAttribute(record, ZX_ATTR_NUM);
  else if (letters > 1 && text[length - 1] == '.') setAttribute(record, ZX_ATTR_ABBR);
  else setAttribute(record, ZX_ATTR_MIXED);
  return 0;
}

int32_t assignAttNum(int32_t code, termRecord *record) {
  if (!record) return 0;
  switch (code) {
    case 1: setAttribute(record, ZX_ATTR_ALPHA); break;
    case 2: setAttribute(record, ZX_ATTR_NUM); break;
    case 4: setAttribute(record, ZX_ATTR_PUNCT); break;
    case 8: setAttribute(record, ZX_ATTR_ENTITY); break;
    case 16: setAttribute(record, ZX_ATTR_ABBR); break;
    case 32: setAttribute(record, ZX_ATTR_MIXED); break;
    default: setAttribute(record, ZX_ATTR_UNKNOWN); break;
  }
  return 0;
}
