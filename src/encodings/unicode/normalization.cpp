#include "encodings/unicode/normalization.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "encodings/unicode/sparse_tables.h"
#include "encodings/unicode/unicode_db.h"
#include "foundation/d_ustring.h"

namespace {

constexpr int32_t kNone = 100000000;
using units = std::vector<uint16_t>;

units from_text(const uint16_t *text) {
  const uint16_t *end = text;
  while (*end != 0) ++end;
  return units(text, end);
}

// Writes the units and a 0 into out from position 0.
int to_output(d_ustring *out, const units &u) {
  const uint32_t n = static_cast<uint32_t>(u.size());
  if (out->capacity < n + 1 && !d_ustring_adjust_size(out, n + 1)) return 0;
  if (n > 0) memcpy(out->units, u.data(), 2ull * n);
  out->units[n] = 0;
  out->length = n;
  return 0;
}

// Appends the decomposition of n units to out; true when any unit was
// replaced (when none was, the pass was the identity).
bool decompose_pass(const uint16_t *in, size_t n, units *out, const unicode_db *db) {
  out->clear();
  out->reserve(n + n / 2);
  bool changed = false;
  for (size_t k = 0; k < n; ++k) {
    const uint16_t u = in[k];
    const int32_t at = get_at_lltab(u, db->decomposition);
    if (at == 0 || at == kNone || static_cast<uint32_t>(at) >= db->pool_length ||
        get_at_lltab(u, db->exclusion) == 1) {
      out->push_back(u);
      continue;
    }
    changed = true;
    for (uint32_t i = static_cast<uint32_t>(at); i < db->pool_length && db->pool[i] != 0; ++i)
      out->push_back(db->pool[i]);
  }
  return changed;
}

void decompose_pass(const units &in, units *out, const unicode_db *db) {
  decompose_pass(in.data(), in.size(), out, db);
}

void reorder(units *u, const unicode_db *db) {
  const int32_t *ccc = db->combining;
  size_t i = 0;
  while (i < u->size()) {
    if (ccc[(*u)[i]] == 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < u->size() && ccc[(*u)[j]] != 0) ++j;
    if (j - i > 1)
      std::stable_sort(u->begin() + static_cast<std::ptrdiff_t>(i),
                       u->begin() + static_cast<std::ptrdiff_t>(j),
                       [ccc](uint16_t a, uint16_t b) { return ccc[a] < ccc[b]; });
    i = j;
  }
}

void compose(const units &in, units *out, const unicode_db *db) {
  out->clear();
  out->reserve(in.size());
  uint32_t last = 0;
  for (uint16_t u : in) {
    if (db->pair_second[u] && !out->empty()) {
      const uint32_t c = get_at_ddim_lltab(last, u, db->compositions);
      if (c != 0) {
        out->back() = static_cast<uint16_t>(c);
        last = c;
        continue;
      }
    }
    out->push_back(u);
    last = u;
  }
}

// The composed form: two decomposition passes, ordering, composition.
// The working arrays are kept per thread: the forms run on many short
// strings, where allocating them each time costs as much as the work.
void composed(const uint16_t *text, units *result, const unicode_db *db) {
  thread_local units first, second;
  size_t n = 0;
  while (text[n] != 0) ++n;
  units *decomposed = &first;
  // A pass that replaced nothing leaves the second one nothing to do.
  if (decompose_pass(text, n, &first, db)) {
    decompose_pass(first, &second, db);
    decomposed = &second;
  }
  reorder(decomposed, db);
  compose(*decomposed, result, db);
}

// The composed form ended by a 0 unit, for the comparisons.
units composed_ended(const uint16_t *text, const unicode_db *db) {
  units result;
  composed(text, &result, db);
  result.push_back(0);
  return result;
}

inline bool ends(uint16_t u) { return u == 0 || u == 10; }

// Both arrays end with a 0 unit.
int compare_composed(const uint16_t *a, const uint16_t *b) {
  size_t i = 0;
  while (a[i] == b[i] && !ends(a[i])) ++i;
  const bool a_ends = ends(a[i]), b_ends = ends(b[i]);
  if (a_ends && b_ends) return 0;
  if (a_ends) return -1;
  if (b_ends) return 1;
  return a[i] > b[i] ? 1 : -1;
}

}  // namespace

int decompose_unicode(d_ustring *out, const uint16_t *text, const unicode_db *db) {
  units result;
  decompose_pass(from_text(text), &result, db);
  return to_output(out, result);
}

int decompose_C_unicode(d_ustring *out, const uint16_t *text, const unicode_db *db) {
  return decompose_unicode(out, text, db);
}

int decompose_KC_unicode(d_ustring *out, const uint16_t *text, const unicode_db *db) {
  return decompose_unicode(out, text, db);
}

int canonical_reorder(d_ustring *out, const uint16_t *text, const unicode_db *db) {
  units u = from_text(text);
  reorder(&u, db);
  return to_output(out, u);
}

int compose_C_unicode(d_ustring *out, const uint16_t *text, const unicode_db *db) {
  units result;
  compose(from_text(text), &result, db);
  return to_output(out, result);
}

int compose_KC_unicode(d_ustring *out, const uint16_t *text, const unicode_db *) {
  return to_output(out, from_text(text));
}

int normalize_C_unicode(d_ustring *out, const uint16_t *text, const unicode_db *db) {
  thread_local units result;
  composed(text, &result, db);
  return to_output(out, result);
}

int normalize_KC_unicode(d_ustring *out, const uint16_t *text, const unicode_db *db) {
  return decompose_unicode(out, text, db);
}

int uni_strcmp(const uint16_t *a, const uint16_t *b, const unicode_db *db) {
  thread_local units ca, cb;
  composed(a, &ca, db);
  ca.push_back(0);
  composed(b, &cb, db);
  cb.push_back(0);
  return compare_composed(ca.data(), cb.data());
}

int uni_stricmp(const uint16_t *a, const uint16_t *b, const unicode_db *db) {
  auto upper = [db](const uint16_t *text) {
    units u = from_text(text);
    for (uint16_t &c : u)
      if (db->upper[c] != 0) c = db->upper[c];
    u.push_back(0);
    return u;
  };
  const units ua = upper(a), ub = upper(b);
  return uni_strcmp(ua.data(), ub.data(), db);
}

int32_t uni_strchr(const uint16_t *text, uint32_t unit, const unicode_db *db) {
  units c;
  composed(text, &c, db);
  if ((unit & 0xFFFF) == 0) return static_cast<int32_t>(c.size());
  auto at = std::find(c.begin(), c.end(), static_cast<uint16_t>(unit));
  return at == c.end() ? -1 : static_cast<int32_t>(at - c.begin());
}

int32_t uni_strrchr(const uint16_t *text, uint32_t unit, const unicode_db *db) {
  units c;
  composed(text, &c, db);
  if ((unit & 0xFFFF) == 0) return static_cast<int32_t>(c.size());
  for (size_t i = c.size(); i > 0; --i)
    if (c[i - 1] == static_cast<uint16_t>(unit)) return static_cast<int32_t>(i - 1);
  return -1;
}

int32_t uni_strstr(const uint16_t *haystack, const uint16_t *needle, const unicode_db *db) {
  const units h = composed_ended(haystack, db), n = composed_ended(needle, db);
  // The needle, up to its end, must be a prefix of the haystack from p; its
  // end may meet any unit of the haystack, the haystack's own end included.
  auto found_at = [&](size_t p) {
    for (size_t i = 0;; ++i) {
      if (ends(n[i])) return true;
      if (h[p + i] != n[i]) return false;
    }
  };
  for (size_t p = 0; p + 1 < h.size(); ++p)
    if (found_at(p)) return static_cast<int32_t>(p);
  return ends(n[0]) ? static_cast<int32_t>(h.size() - 1) : -1;
}
