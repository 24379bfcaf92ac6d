#include "morphology/wdic.h"

#include <cctype>
#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fso_display.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/at_lt44.h"
#include "morphology/mdic.h"
#include "morphology/morph_io.h"
#include "morphology/mrph_dic.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint32_t kNone = 100000000;
constexpr int32_t kTokenizerMarker = 8872393;
constexpr int32_t kMorphoMarker = 1114343;
constexpr int32_t kAtL13Type = 24;

void hold_fso(FSOBJECT *fso) {
  if (fso != nullptr) ++fso->ref_count;
}

bool all_digits(const char *w, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i)
    if (!std::isdigit(static_cast<unsigned char>(w[i]))) return false;
  return n > 0;
}

bool ends_with(const char *w, uint64_t n, const char *tail) {
  return n >= 2 && std::memcmp(w + n - 2, tail, 2) == 0;
}

// The class labels of a digit word, one or two of them.
int digit_classes(const char *w, const char **first, const char **second) {
  const uint64_t n = std::strlen(w);
  *second = nullptr;
  *first = "inc";
  if (n > 2 && (ends_with(w, n, "st") || ends_with(w, n, "nd") || ends_with(w, n, "rd") ||
                ends_with(w, n, "th")))
    *first = "ord";
  const bool decade = (n == 4 && w[1] == '0' && w[2] == '\'' && w[3] == 's') ||
                      (n == 4 && w[0] == '\'' && w[2] == '0' && w[3] == 's') ||
                      (n == 3 && w[1] == '0' && w[2] == 's');
  if (decade) {
    *first = "decade";
    return 1;
  }
  if (std::strcmp(*first, "ord") == 0) return 1;
  if (all_digits(w, n)) {
    // Longer strings cannot be years; the value is only compared.
    uint64_t value = 0;
    for (uint64_t i = 0; i < n && value <= 3000; ++i) value = value * 10 + (w[i] - '0');
    if (value <= 3000) {
      *first = "num";
      *second = "year";
      return 2;
    }
    *first = "num";
    return 1;
  }
  bool digits_commas = n > 0;
  for (uint64_t i = 0; i < n; ++i)
    if (!std::isdigit(static_cast<unsigned char>(w[i])) && w[i] != ',') digits_commas = false;
  if (digits_commas) *first = "num";
  return 1;
}

AT_LT44 *fixed_start(AT_LT44 *lat, WDIC *d) {
  if (lat == nullptr) lat = init_at_lt44(100, 1000);
  else clear_at_lt44(lat);
  if (lat->alph == nullptr && d->codes != nullptr && d->codes->alph != nullptr) {
    lat->alph = d->codes->alph;
    add_count_alph_o(lat->alph);
  }
  return lat;
}

// tag -> (class labels) -> word, or tag -> word when there is no class.
AT_LT44 *fixed_lattice(AT_LT44 *lat, WDIC *d, const char *tag, const char *c1, const char *c2,
                       const char *word) {
  lat = fixed_start(lat, d);
  if (lat == nullptr) return nullptr;
  ALPH_O *a = lat->alph;
  const uint32_t states = c1 != nullptr ? 4 : 3;
  adjust_to_size_at_lt44(lat, states);
  add_state_at_lt44(lat);
  add_tr_at_lt44(lat, inAddString_alph_o(a, tag), 1);
  add_state_at_lt44(lat);
  if (c1 != nullptr) {
    add_tr_at_lt44(lat, inAddString_alph_o(a, c1), 2);
    if (c2 != nullptr) add_tr_at_lt44(lat, inAddString_alph_o(a, c2), 2);
    add_state_at_lt44(lat);
  }
  add_tr_at_lt44(lat, inAddString_alph_o(a, word), states - 1);
  add_state_at_lt44(lat);
  lat->type[states - 1] = 5;
  return lat;
}

void zero_weights(dl_tab *weights, const AT_LT44 *lat) {
  for (uint32_t j = 0; j < lat->nb_trans; ++j) set_at_dl_tab(weights, j, 0);
}

uint32_t lookup(WDIC *d, const char *word) {
  if (d->words == nullptr) return kNone;
  const uint32_t t = isin_asword_det_fso(d->words, word);
  return t == kNone || t == 0 ? kNone : t - 1;
}

// The plain word lookup for both forms; `weights` null for the plain one.
AT_LT44 *word_lattice(AT_LT44 *lat, dl_tab *weights, char *word, WDIC *d, d_string *scratch) {
  auto apply = [&](uint32_t code, const char *w) {
    return weights != nullptr
               ? mcode_at_lt44_and_weights_mrph_dic(lat, weights, code, w, d->codes, scratch)
               : mcode_at_lt44_mrph_dic(lat, code, w, d->codes, scratch);
  };
  uint32_t code = lookup(d, word);
  if (code != kNone) return apply(code, word);
  const unsigned char first = static_cast<unsigned char>(word[0]);
  if (first >= 'A' && first <= 'Z') {
    word[0] = static_cast<char>(first + ('a' - 'A'));
    code = lookup(d, word);
    AT_LT44 *out = code != kNone ? apply(code, word) : nullptr;
    word[0] = static_cast<char>(first);
    return code != kNone ? out : apply(kNone, word);
  }
  AT_LT44 *fixed = nullptr;
  if (is_word_digit_wdic(word)) fixed = digit_at_lt44_wdic(lat, word, d);
  else if (std::strcmp(word, "/") == 0) fixed = slash_at_lt44_wdic(lat, word, d);
  else return apply(kNone, word);
  if (fixed != nullptr && weights != nullptr) zero_weights(weights, fixed);
  return fixed;
}

}  // namespace

WDIC *init_wdic() { return static_cast<WDIC *>(kx_alloc0(sizeof(WDIC))); }

WDIC *make_wdic_from_fso(FSOBJECT *words, MRPH_DIC *codes, tokenizer_o *tokenizer, mdic *morpho) {
  WDIC *d = init_wdic();
  if (d == nullptr) return nullptr;
  d->words = words;
  hold_fso(words);
  d->codes = codes;
  if (codes != nullptr && codes->owner_tag == 0) ++codes->ref_count;
  d->tokenizer = tokenizer;
  if (tokenizer != nullptr && tokenizer->owner == 0) ++tokenizer->ref_count;
  if (morpho != nullptr) {
    if (morpho->fso != words) {
      if (morpho->fso != nullptr) rm_fsobject(morpho->fso);
      morpho->fso = words;
      hold_fso(words);
    }
    d->morpho = morpho;
    ++morpho->refcount;
  }
  return d;
}

WDIC *make_wdic_from_at_l13(AT_L13 *words, MRPH_DIC *codes) {
  FSOBJECT *fso = at_l13_to_fsobject(words);
  if (fso == nullptr) return nullptr;
  WDIC *d = make_wdic_from_fso(fso, codes, nullptr, nullptr);
  if (d == nullptr) rm_fsobject(fso);
  return d;
}

WDIC *read_wdic(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!morph_io::read_i32(stream, &type) || !morph_io::read_i32(stream, &version)) {
    morph_report(KX_LEVEL_ERROR, "Bad WDIC in file.\n");
    return nullptr;
  }
  if (type != WDIC_TYPE) morph_report(KX_LEVEL_ERROR, "Incorrect object type (%u)\n", type);
  if (version == 2) morph_report(KX_LEVEL_WARNING, "Old version (predates 1998-2-20)\n");
  else if (version != 3) morph_report(KX_LEVEL_ERROR, "Old/unknown version\n");
  WDIC *d = init_wdic();
  if (d == nullptr) return nullptr;
  bool ok = (d->codes = read_mrph_dic(stream)) != nullptr;
  if (ok) ++d->codes->ref_count;
  if (ok && (version == 2 || version == 3)) {
    ok = (d->words = read_fsobject(stream)) != nullptr;
    hold_fso(d->words);
    // Words are looked up byte by byte in one band.
    ok = ok && d->words->spaceDim != nullptr && d->words->spaceDim(d->words) == 1;
  } else if (ok) {
    int32_t marker = 0;
    ok = morph_io::read_i32(stream, &marker);
    if (ok && marker == kAtL13Type) {
      AT_L13 *aut = read_at_l13(stream);
      ok = aut != nullptr && (d->words = at_l13_to_fsobject(aut)) != nullptr;
      hold_fso(d->words);
    }
  }
  if (ok && version == 3) {
    int32_t marker = 0;
    ok = morph_io::read_i32(stream, &marker);
    if (ok && marker == kTokenizerMarker) {
      ok = (d->tokenizer = read_tokenizer_o(stream)) != nullptr;
      if (ok) ++d->tokenizer->ref_count;
    }
    ok = ok && morph_io::read_i32(stream, &marker);
    if (ok && marker == kMorphoMarker) {
      morpho_dic *table = read_morpho_dic(stream);
      ok = table != nullptr && (d->morpho = init_mdic()) != nullptr;
      if (ok) {
        d->morpho->morpho_dic = table;
        d->morpho->fso = d->words;
        hold_fso(d->words);
        ++d->morpho->refcount;
      } else if (table != nullptr) {
        rm_morpho_dic(table, 0);
      }
    }
  }
  if (!ok) {
    morph_report(KX_LEVEL_ERROR, "Bad WDIC in file.\n");
    rm_wdic(d, 0);
    return nullptr;
  }
  return d;
}

int32_t write_wdic(FILE *stream, WDIC *d) {
  kx_write_int32_t(stream, WDIC_TYPE);
  kx_write_int32_t(stream, 3);
  write_mrph_dic(stream, d->codes);
  write_fsobject(d->words, stream);
  if (d->tokenizer != nullptr) {
    kx_write_int32_t(stream, kTokenizerMarker);
    write_tokenizer_o(d->tokenizer, stream);
  } else {
    kx_write_int32_t(stream, static_cast<int32_t>(kNone));
  }
  if (d->morpho != nullptr && d->morpho->morpho_dic != nullptr) {
    kx_write_int32_t(stream, kMorphoMarker);
    write_morpho_dic(stream, d->morpho->morpho_dic);
  } else {
    kx_write_int32_t(stream, static_cast<int32_t>(kNone));
  }
  return 1;
}

void rm_wdic(WDIC *d, int32_t tag) {
  if (d == nullptr) return;
  if (d->ref_count > 1) {
    if (tag == d->owner_tag) --d->ref_count;
    return;
  }
  rm_mrph_dic(d->codes, 0);
  if (d->words != nullptr) rm_fsobject(d->words);
  if (d->tokenizer != nullptr) rm_tokenizer_o(d->tokenizer, 0);
  if (d->morpho != nullptr) rm_mdic(d->morpho, 0);
  kx_free(d);
}

void unify_alph_wdic(WDIC *d, ALPH_O *alph) {
  if (d->codes != nullptr) unify_alph_mrph_dic(d->codes, alph);
}

void display_wdic(FILE *out, WDIC *d) {
  fprintf(out, "Structure of type WDIC:\n");
  fprintf(out, "MRPH_DIC:\n");
  if (d->codes != nullptr) display_mrph_dic(out, d->codes, kNone);
  fprintf(out, "FSOBJECT:\n");
  if (d->words != nullptr) display_fso(out, d->words, 1);
}

AT_LT44 *digit_at_lt44_wdic(AT_LT44 *lat, const char *word, WDIC *d) {
  const char *c1 = nullptr, *c2 = nullptr;
  digit_classes(word, &c1, &c2);
  return fixed_lattice(lat, d, "digit", c1, c2, word);
}

AT_LT44 *slash_at_lt44_wdic(AT_LT44 *lat, const char *word, WDIC *d) {
  return fixed_lattice(lat, d, "slash", nullptr, nullptr, word);
}

AT_LT44 *separator_at_lt44_wdic(AT_LT44 *lat, const char *word, WDIC *d) {
  return fixed_lattice(lat, d, "sep", nullptr, nullptr, word);
}

int32_t is_word_digit_wdic(const char *w) {
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  return digit(w[0]) || (w[0] == '\'' && digit(w[1])) ? 1 : 0;
}

AT_LT44 *word_to_at_lt44_wdic(AT_LT44 *lat, char *word, WDIC *d, d_string *scratch) {
  return word_lattice(lat, nullptr, word, d, scratch);
}

AT_LT44 *word_to_at_lt44_with_weights_wdic(AT_LT44 *lat, dl_tab *weights, char *word, WDIC *d,
                                           d_string *scratch) {
  return word_lattice(lat, weights, word, d, scratch);
}

uint32_t default_code_for_case_wdic() { return kNone; }
