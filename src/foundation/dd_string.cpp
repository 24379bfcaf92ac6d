#include "foundation/dd_string.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"

namespace {

d_string *entry(const dd_string *t, uint32_t i) {
  return t ? static_cast<d_string *>(get_at_dp_tab(t->strings, i)) : nullptr;
}

// The entry at i, made with room for n bytes when missing.
d_string *entry_for(dd_string *t, uint32_t i, uint64_t n) {
  d_string *s = entry(t, i);
  if (s != nullptr) return s;
  s = t->region ? init_d_string_with_plmr(n + 10, t->region) : init_d_string(n + 10);
  if (s == nullptr) return nullptr;
  if (set_at_dp_tab(t->strings, i, s) == nullptr) {
    free_d_string(s);
    return nullptr;
  }
  if (static_cast<int64_t>(i) > t->highest) t->highest = static_cast<int32_t>(i);
  return s;
}

// Indices 0..highest that lie in the pointer table.
uint32_t visit_limit(const dd_string *t) {
  uint64_t n = static_cast<uint64_t>(t->highest < 0 ? 0 : t->highest) + 1;
  uint32_t size = t->strings ? t->strings->size : 0;
  return n < size ? static_cast<uint32_t>(n) : size;
}

}  // namespace

dd_string *init_dd_string(uint32_t n) {
  auto *t = static_cast<dd_string *>(kx_alloc0(sizeof(dd_string)));
  if (t == nullptr) return nullptr;
  t->strings = init_dp_tab(n);
  if (t->strings == nullptr) {
    kx_free(t);
    return nullptr;
  }
  return t;
}

dd_string *plmr_init_dd_string(uint32_t n, plmr *region) {
  auto *t = static_cast<dd_string *>(kx_alloc0(sizeof(dd_string)));
  if (t == nullptr) return nullptr;
  if (region == nullptr) {
    region = init_plmr(8192);
    if (region == nullptr) {
      kx_free(t);
      return nullptr;
    }
    t->own_region = 1;
  }
  t->region = region;
  t->strings = init_dp_tab_with_plmr(n, region);
  if (t->strings == nullptr) {
    if (t->own_region) free_plmr(region);
    kx_free(t);
    return nullptr;
  }
  return t;
}

void rm_dd_string(dd_string *t, int32_t owner) {
  if (t == nullptr || owner != t->owner) return;
  if (t->ref_count > 1) {
    --t->ref_count;
    return;
  }
  uint32_t n = visit_limit(t);
  for (uint32_t i = 0; i < n; ++i) free_d_string(entry(t, i));  // region strings stay
  free_dp_tab(t->strings);
  if (t->own_region) free_plmr(t->region);
  kx_free(t);
}

void clear_dd_string(dd_string *t) {
  if (t == nullptr) return;
  uint32_t n = visit_limit(t);
  for (uint32_t i = 0; i < n; ++i)
    if (d_string *s = entry(t, i)) clear_d_string(s);
}

char *set_at_dd_string(dd_string *t, uint32_t i, const char *text) {
  if (PUP_FAILED(t != NULL) || PUP_FAILED(text != NULL)) return nullptr;
  return set_at_dd_string_with_len(t, i, text, strlen(text));
}

char *set_at_dd_string_with_len(dd_string *t, uint32_t i, const char *bytes, uint64_t n) {
  if (PUP_FAILED(t != NULL) || PUP_FAILED(bytes != NULL || n == 0)) return nullptr;
  if (PUP_FAILED(i <= INT32_MAX)) return nullptr;
  d_string *s = entry_for(t, i, n);
  if (s == nullptr) return nullptr;
  return strncpy_d_string(s, n ? bytes : "", n);
}

char *get_at_dd_string(const dd_string *t, uint32_t i) {
  d_string *s = entry(t, i);
  return s ? s->buffer : nullptr;
}

void strcat_dd_string(dd_string *t, const dd_string *source) {
  if (PUP_FAILED(t != NULL) || PUP_FAILED(source != NULL)) return;
  adjust_size_dp_tab(t->strings, static_cast<uint32_t>(t->highest) +
                                     static_cast<uint32_t>(source->highest));
  bool holds = t->highest > 0 || entry(t, 0) != nullptr;
  uint32_t n = visit_limit(source);
  for (uint32_t i = 0; i < n; ++i) {
    const d_string *s = entry(source, i);
    if (s == nullptr || s->buffer == nullptr || s->buffer[0] == '\0') continue;
    uint32_t at = holds ? static_cast<uint32_t>(t->highest) + 1 : 0;
    if (set_at_dd_string(t, at, s->buffer) == nullptr) return;
    holds = true;
  }
}
