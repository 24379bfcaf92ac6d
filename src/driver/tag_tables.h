// The engine-tag to role tables of the taggers' tag sets: constant
// (engine tag, role) pairs, in the order the table mappers search them.
// Every table but the Korean, Arabic and Chinese ones holds "sep" and
// "time" twice, each time with the same role; the counts include them.
#pragma once

#include <cstdint>

struct kxTagPair {
  const char *tag;   // NUL-terminated, exact (case, dots, signs are part of it)
  const char *role;  // one of the role names
};

extern const kxTagPair en_kx2quv[];
extern const int32_t en_kx2quv_count;
extern const kxTagPair kr_kx2quv[];
extern const int32_t kr_kx2quv_count;
extern const kxTagPair ar_kx2quv[];
extern const int32_t ar_kx2quv_count;
extern const kxTagPair es_kx2quv[];
extern const int32_t es_kx2quv_count;
extern const kxTagPair pt_kx2quv[];
extern const int32_t pt_kx2quv_count;
extern const kxTagPair it_kx2quv[];
extern const int32_t it_kx2quv_count;
extern const kxTagPair de_kx2quv[];
extern const int32_t de_kx2quv_count;
extern const kxTagPair fr_kx2quv[];
extern const int32_t fr_kx2quv_count;
extern const kxTagPair zh_kx2quv[];
extern const int32_t zh_kx2quv_count;
