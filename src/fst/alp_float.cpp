#include "fst/alp_float.h"

#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "fst/alph_o.h"
#include "fst/value_alph_internal.h"

namespace {

alp_float *record_of(ALPH_O *alph) { return static_cast<alp_float *>(alph->inner); }

float float_of(uint32_t bits) {
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace

alp_float *init_alp_float(int32_t weight_kind) {
  auto *r = static_cast<alp_float *>(kx_alloc0(sizeof(alp_float)));
  if (r != nullptr) r->weight_kind = weight_kind;
  return r;
}

ALPH_O *alp_float_to_alph_o(alp_float *record) {
  if (PUP_FAILED(record != NULL)) return nullptr;
  ALPH_O *alph = init_alph_o();
  if (alph == nullptr) return nullptr;
  alph->kind = ALPH_KIND_FLOAT;
  alph->inner = record;
  alph->nbStrings = nbStrings_alp_float;
  alph->inAddString = inAddString_alp_float;
  alph->inString = inString_alp_float;
  alph->getString = getString_alp_float;
  alph->getDString = getDString_alp_float;
  alph->compress = compress_alp_float;
  alph->writeO = writeO_alp_float;
  alph->epsilon = epsilon_alp_float;
  alph->setEpsilon = setEpsilon_alp_float;
  alph->rmO = rmO_alp_float;
  alph->freeO = freeO_alp_float;
  return alph;
}

void rm_alp_float(alp_float *record, int32_t tag) { rm_value_record(record, tag); }
void free_alp_float(alp_float *record) { kx_free(record); }

uint32_t nbStrings_alp_float(ALPH_O *) { return FSO_ABSENT; }

uint32_t inAddString_alp_float(ALPH_O *, const char *text) {
  float f = static_cast<float>(kx_atof(text));
  uint32_t bits;
  memcpy(&bits, &f, sizeof bits);
  return bits;
}

uint32_t inString_alp_float(ALPH_O *, const char *, dt_engine *) { return FSO_ABSENT; }

int32_t getString_alp_float(ALPH_O *, char *buffer, uint32_t size, uint32_t n) {
  if (size > 0) snprintf(buffer, size, "%f", static_cast<double>(float_of(n)));
  return 1;
}

uint32_t getDString_alp_float(ALPH_O *, d_string *out, uint32_t n) {
  if (!d_string_adjust_size(out, 30)) return 0;
  sprintf_d_string(out, "%f", static_cast<double>(float_of(n)));
  return 1;
}

ALPH_O *compress_alp_float(ALPH_O *alph) { return alph; }

int32_t writeO_alp_float(ALPH_O *, FILE *stream) {
  write_file_type(stream, KX_FAMILY_ENGINE, ALPH_KIND_FLOAT);
  return 1;
}

uint32_t epsilon_alp_float(ALPH_O *alph) {
  return record_of(alph)->weight_kind == 0 ? 0 : FSO_ABSENT;
}

uint32_t setEpsilon_alp_float(ALPH_O *alph, uint32_t value) {
  if (record_of(alph)->weight_kind == 0 && value != 0)
    PUP_THROW_EXCEPTION(KX_LEVEL_WARNING,
                        init_sprintf_d_string("[%s,%d] error setEpsilon_alp_float 0.\nEpsilon can "
                                              "only be 0 in the case of additive weights",
                                              __FILE__, __LINE__));
  return epsilon_alp_float(alph);
}

void rmO_alp_float(ALPH_O *alph, int32_t tag) { rm_value_alph<alp_float>(alph, tag); }
void freeO_alp_float(ALPH_O *alph) { free_value_alph<alp_float>(alph); }
