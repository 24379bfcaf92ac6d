#include "fst/alp_int.h"

#include <cstdio>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "fst/value_alph_internal.h"

namespace {

alp_int *record_of(ALPH_O *alph) { return static_cast<alp_int *>(alph->inner); }

bool c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

alp_int *init_alp_int(int32_t weight_kind) {
  auto *r = static_cast<alp_int *>(kx_alloc0(sizeof(alp_int)));
  if (r != nullptr) r->weight_kind = weight_kind;
  return r;
}

ALPH_O *alp_int_to_alph_o(alp_int *record) {
  if (PUP_FAILED(record != NULL)) return nullptr;
  ALPH_O *alph = init_alph_o();
  if (alph == nullptr) return nullptr;
  alph->kind = ALPH_KIND_INT;
  alph->inner = record;
  alph->nbStrings = nbStrings_alp_int;
  alph->inAddString = inAddString_alp_int;
  alph->inString = inString_alp_int;
  alph->getString = getString_alp_int;
  alph->getDString = getDString_alp_int;
  alph->compress = compress_alp_int;
  alph->writeO = writeO_alp_int;
  alph->epsilon = epsilon_alp_int;
  alph->setEpsilon = setEpsilon_alp_int;
  alph->concatStrLet = concatStrLet_alp_int;
  alph->lcpO = lcpO_alp_int;
  alph->invAB = invAB_alp_int;
  alph->getStar = getStar_alp_int;
  alph->rmO = rmO_alp_int;
  alph->freeO = freeO_alp_int;
  return alph;
}

void rm_alp_int(alp_int *record, int32_t tag) { rm_value_record(record, tag); }
void free_alp_int(alp_int *record) { kx_free(record); }

uint32_t parse_alp_int(const char *text) {
  const char *s = text;
  while (c_space(*s)) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  // The magnitude saturates as the 64-bit long conversion does.
  constexpr uint64_t kMax = 0x7fffffffffffffffull;
  const uint64_t limit = negative ? kMax + 1 : kMax;
  uint64_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    uint64_t digit = static_cast<uint64_t>(*s - '0');
    v = v > (limit - digit) / 10 ? limit : v * 10 + digit;
  }
  return static_cast<uint32_t>(negative ? 0 - v : v);
}

uint32_t nbStrings_alp_int(ALPH_O *) { return FSO_ABSENT; }
uint32_t inAddString_alp_int(ALPH_O *, const char *text) { return parse_alp_int(text); }
uint32_t inString_alp_int(ALPH_O *, const char *, dt_engine *) { return FSO_ABSENT; }

int32_t getString_alp_int(ALPH_O *, char *buffer, uint32_t size, uint32_t n) {
  if (size > 0) snprintf(buffer, size, "%d", static_cast<int32_t>(n));
  return 1;
}

uint32_t getDString_alp_int(ALPH_O *, d_string *out, uint32_t n) {
  if (!d_string_adjust_size(out, 30)) return 0;
  sprintf_d_string(out, "%d", static_cast<int32_t>(n));
  return 1;
}

ALPH_O *compress_alp_int(ALPH_O *) { return nullptr; }

int32_t writeO_alp_int(ALPH_O *, FILE *stream) {
  write_file_type(stream, KX_FAMILY_ENGINE, ALPH_KIND_INT);
  return 1;
}

uint32_t epsilon_alp_int(ALPH_O *alph) {
  switch (record_of(alph)->weight_kind) {
    case 0:
    case 1: return 0;
    case 2: return 1;
    default: return FSO_ABSENT;
  }
}

uint32_t setEpsilon_alp_int(ALPH_O *alph, uint32_t value) {
  int32_t kind = record_of(alph)->weight_kind;
  if ((kind == 0 || kind == 1) && value != 0)
    PUP_THROW_EXCEPTION(KX_LEVEL_WARNING,
                        init_sprintf_d_string("[%s,%d] error setEpsilon_alp_int 0.\nEpsilon can "
                                              "only be 0 in the case of additive weights",
                                              __FILE__, __LINE__));
  else if (kind == 2 && value != 1)
    PUP_THROW_EXCEPTION(KX_LEVEL_WARNING,
                        init_sprintf_d_string("[%s,%d] error setEpsilon_alp_int 1.\nEpsilon can "
                                              "only be 1 in the case of multiplicative weights",
                                              __FILE__, __LINE__));
  return epsilon_alp_int(alph);
}

uint32_t concatStrLet_alp_int(ALPH_O *, uint32_t n, uint32_t m) { return n + m; }

uint32_t lcpO_alp_int(ALPH_O *, uint32_t a, uint32_t b) {
  return static_cast<int32_t>(a) < static_cast<int32_t>(b) ? a : b;
}

uint32_t invAB_alp_int(ALPH_O *, uint32_t a, uint32_t b) { return b - a; }
ALPH_O *getStar_alp_int(ALPH_O *alph) { return alph; }
void rmO_alp_int(ALPH_O *alph, int32_t tag) { rm_value_alph<alp_int>(alph, tag); }
void freeO_alp_int(ALPH_O *alph) { free_value_alph<alp_int>(alph); }
