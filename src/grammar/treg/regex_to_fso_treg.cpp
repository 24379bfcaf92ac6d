// The compilation entry points of one pattern: the automaton as an
// FSOBJECT or as its AT_L13, and the case-insensitive form over the
// lower-cased pattern.
#include <cctype>
#include <cstring>

#include "foundation/d_string.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "grammar/treg/treg.h"
#include "grammar/treg/treg_engine.h"

FSOBJECT *regex_to_fso_treg(const char *pattern, treg_rep *cache, const treg_context *context,
                            treg_engine *engine) {
  if (pattern == nullptr) return nullptr;
  if (cache != nullptr) {
    FSOBJECT *hit = get_reg_treg_rep(cache, pattern, context);
    if (hit != nullptr) return hit;
  }
  treg_context *own_context = context == nullptr ? init_treg_context() : nullptr;
  treg_engine *own_engine = engine == nullptr ? init_treg_engine() : nullptr;
  if (own_context != nullptr) context = own_context;
  if (own_engine != nullptr) engine = own_engine;
  FSOBJECT *result = nullptr;
  if (context != nullptr && engine != nullptr) {
    treg *reg = get_reg_treg_engine(engine);
    if (reg != nullptr) {
      set_pattern_treg(reg, pattern);
      if (compile_treg(reg, context, engine) != 0 && reg->fso != nullptr) {
        result = reg->fso;
        ++result->ref_count;
      }
      release_reg_treg_engine(engine, reg);
    }
  }
  if (own_engine != nullptr) rm_treg_engine(own_engine, 0);
  if (own_context != nullptr) rm_treg_context(own_context, 0);
  return result;
}

AT_L13 *regex_to_at_l13_treg(const char *pattern, treg_rep *cache, const treg_context *context,
                             treg_engine *engine) {
  FSOBJECT *fso = regex_to_fso_treg(pattern, cache, context, engine);
  if (fso == nullptr) return nullptr;
  if (fso->type != FSO_TYPE_AT_L13) {
    fso->rmO(fso, 0);
    return nullptr;
  }
  auto *aut = static_cast<AT_L13 *>(fso->fso_object);
  free_fso_surface(&fso);
  return aut;
}

void lower_pattern_treg(d_string *out, const char *pattern) {
  const size_t n = std::strlen(pattern);
  renew_d_string(out, n + 9);
  clear_d_string(out);
  bool escaped = false, named = false;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(pattern[i]);
    if (!named && !escaped && std::strncmp(pattern + i, "(?$", 3) == 0) named = true;
    const bool keep = escaped || named;
    d_string_add_char(out, static_cast<char>(keep ? c : std::tolower(c)));
    if (named && c == ')') named = false;
    escaped = !escaped && !named && c == '\\';
  }
}

void without_captures_pattern_treg(d_string *out, const char *pattern) {
  const size_t n = std::strlen(pattern);
  renew_d_string(out, n + n / 2 + 9);
  clear_d_string(out);
  bool in_set = false;
  for (size_t i = 0; i < n; ++i) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < n) {  // an escaped byte, in a set or not
      d_string_add_char(out, c);
      d_string_add_char(out, pattern[++i]);
      continue;
    }
    if (in_set) {
      in_set = c != ']';
    } else if (c == '[') {
      in_set = true;
      d_string_add_char(out, c);
      if (pattern[i + 1] == '^') d_string_add_char(out, pattern[++i]);
      continue;
    } else if (c == '(' && std::strncmp(pattern + i, "(?$", 3) == 0) {
      // A name runs to the first ')', whatever it holds.
      const char *close = std::strchr(pattern + i, ')');
      const size_t end = close != nullptr ? static_cast<size_t>(close - pattern) : n - 1;
      for (; i <= end; ++i) d_string_add_char(out, pattern[i]);
      i = end;
      continue;
    } else if (c == '(' && pattern[i + 1] != '?') {
      d_string_add_char(out, '(');
      d_string_add_char(out, '?');
      d_string_add_char(out, ':');
      continue;
    }
    d_string_add_char(out, c);
  }
}

FSOBJECT *regex_to_fso_treg_insensitive(const char *pattern, treg_rep *cache,
                                        const treg_context *context, treg_engine *engine) {
  if (pattern == nullptr) return nullptr;
  d_string *lower = init_d_string(std::strlen(pattern) + 9);
  if (lower == nullptr) return nullptr;
  lower_pattern_treg(lower, pattern);
  FSOBJECT *fso = regex_to_fso_treg(lower->buffer, cache, context, engine);
  free_d_string(lower);
  return fso;
}
