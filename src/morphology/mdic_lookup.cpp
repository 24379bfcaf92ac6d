// Lookups of a dictionary: analyses rebuilt from the word and its code,
// roots, information parts, generation and the lookup context.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "fst/transduce_fso.h"
#include "morphology/mdic.h"
#include "morphology/mdic_o.h"

namespace {

// UTF-8 to ISO-8859-1; characters beyond U+00FF become "?". The output
// holds at most as many bytes as the input.
uint32_t utf8_to_latin1(char *out, const char *in) {
  uint32_t n = 0;
  const auto *p = reinterpret_cast<const unsigned char *>(in);
  while (*p != 0) {
    unsigned c = *p;
    if (c < 0x80) {
      out[n++] = static_cast<char>(c);
      ++p;
    } else if ((c == 0xC2 || c == 0xC3) && (p[1] & 0xC0) == 0x80) {
      out[n++] = static_cast<char>(((c & 0x1F) << 6) | (p[1] & 0x3F));
      p += 2;
    } else {
      out[n++] = '?';
      ++p;
      while ((*p & 0xC0) == 0x80) ++p;
    }
  }
  out[n] = 0;
  return n;
}

void latin1_to_utf8(d_string *s) {
  std::string u;
  u.reserve(s->length * 2);
  for (uint64_t i = 0; i < s->length; ++i) {
    auto c = static_cast<unsigned char>(s->buffer[i]);
    if (c < 0x80) {
      u.push_back(static_cast<char>(c));
    } else {
      u.push_back(static_cast<char>(0xC0 | (c >> 6)));
      u.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  memcpy_d_string(s, u.data(), u.size());
}

void report_short(const char *word, int n) {
  char text[1200];
  std::snprintf(text, sizeof text,
                "The word \"%.1000s\" is shorter than the number of letters to remove (%d)\n", word,
                n);
  kx_exception(KX_LEVEL_ERROR, text);
}

// Applies one item's accent instructions to root[0 .. length); the
// instructions end at the separator, "," or a 0 byte.
void apply_accents(char *root, uint64_t length, const char *ins, char separator,
                   const unsigned char *base) {
  uint64_t pos = 0;
  const char *p = ins;
  while (*p != 0 && *p != separator && *p != ',') {
    uint32_t k = 0;
    while (*p >= '0' && *p <= '9') k = k * 10 + static_cast<uint32_t>(*p++ - '0');
    if (*p == 0 || *p == separator || *p == ',') break;
    const char c = *p++;
    const unsigned char b = base[static_cast<unsigned char>(c)];
    if (b == 0) continue;
    bool done = false;
    for (uint32_t j = 0; j < k && !done; ++j) {
      while (pos < length && static_cast<unsigned char>(root[pos]) != b) ++pos;
      if (pos >= length) done = true;
      else ++pos;
    }
    if (done) continue;
    while (pos < length && static_cast<unsigned char>(root[pos]) != b) ++pos;
    if (pos < length) root[pos++] = c;
  }
}

// The code index the word reaches, or -1.
int64_t code_of(const mdic *md, const char *form, uint32_t length, int32_t bang) {
  const uint32_t from =
      bang && md->has_bang_branch ? static_cast<uint32_t>(md->bang_state) : 0;
  const int64_t state = walk_mdic(md, from, form, length);
  if (state < 0) return -1;
  const int32_t type = md->fso->stateType(md->fso, static_cast<uint32_t>(state));
  // Types name codes from 1; anything the table does not hold is no word.
  if (type <= 0 || static_cast<uint32_t>(type) > md->morpho_dic->nb_codes) return -1;
  return type - 1;
}

// The simple path: each item is the word less its suffix count, then the
// item's text. 0 (output ended) when an item removes more than the word has.
int32_t simple_path(d_string *out, const char *word, const char *form, uint32_t length,
                    uint32_t code, const morpho_dic *t, bool words_only) {
  const char sep = t->separator;
  const char *text = t->code_text + t->code_offsets[code];
  const unsigned char *counts = t->suffix_counts + t->item_offsets[code];
  int32_t items = 0;
  for (;;) {
    const uint32_t n = counts[items];
    if (n > length) {
      report_short(word, static_cast<int>(n));
      if (words_only) clear_d_string(out);
      return 0;
    }
    memcat_d_string(out, form, length - n);
    const char *end = text;
    while (*end != 0 && *end != sep) ++end;
    if (words_only) {
      const char *colon = static_cast<const char *>(std::memchr(text, ':', end - text));
      memcat_d_string(out, text, static_cast<uint64_t>((colon ? colon : end) - text));
      return 1;
    }
    memcat_d_string(out, text, static_cast<uint64_t>(end - text));
    ++items;
    if (*end != sep) break;
    d_string_add_char(out, sep);
    text = end + 1;
  }
  return items;
}

const char *next_item(const char *p, char sep) {
  while (*p != 0 && *p != sep) ++p;
  return *p == sep ? p + 1 : p;
}

int32_t general_path(d_string *out, const char *word, const char *form, uint32_t length,
                     uint32_t code, const mdic *md, bool words_only) {
  const morpho_dic *t = md->morpho_dic;
  const char sep = t->separator;
  const bool prefixes = md->prefix_mode && t->has_prefixes;
  const bool accents = md->accent_mode && t->has_accents && md->remove_accent_tab != nullptr;
  const char *text = t->code_text + t->code_offsets[code];
  const unsigned char *counts = t->suffix_counts + t->item_offsets[code];
  const char *prefix = prefixes ? t->prefix_text + t->prefix_offsets[code] : nullptr;
  const unsigned char *pcounts =
      prefixes ? t->prefix_counts + t->prefix_count_offsets[code] : nullptr;
  const char *accent = accents ? t->accent_text + t->accent_offsets[code] : nullptr;
  int32_t items = 0;
  for (;;) {
    const uint64_t start = out->length;
    uint32_t o = 0;
    if (prefixes) {
      o = pcounts[items];
      const char *end = prefix;
      while (*end != 0 && *end != sep) ++end;
      memcat_d_string(out, prefix, static_cast<uint64_t>(end - prefix));
      prefix = next_item(prefix, sep);
    }
    const uint32_t n = counts[items];
    if (n > length) {
      report_short(word, static_cast<int>(n));
      if (words_only) clear_d_string(out);
      return 0;
    }
    if (o < length - n) memcat_d_string(out, form + o, length - n - o);
    const char *p = text;
    while (*p != 0 && *p != ':' && *p != sep) ++p;
    memcat_d_string(out, text, static_cast<uint64_t>(p - text));
    if (accents) {
      apply_accents(out->buffer + start, out->length - start, accent, sep,
                    md->remove_accent_tab);
      accent = next_item(accent, sep);
    }
    if (words_only) return 1;
    if (*p == ':') {
      const char *end = p;
      while (*end != 0 && *end != sep) ++end;
      memcat_d_string(out, p, static_cast<uint64_t>(end - p));
      p = end;
    }
    ++items;
    if (*p != sep) break;
    d_string_add_char(out, sep);
    text = p + 1;
  }
  return items;
}

int32_t plain_lookup(d_string *out, const char *word, const mdic *md, int32_t bang,
                     bool words_only) {
  if (md->fso == nullptr || md->morpho_dic == nullptr) return 0;
  char latin[100];
  const char *form = word;
  uint32_t length;
  if (md->latin1) {
    if (std::strlen(word) > 99) return 0;
    length = utf8_to_latin1(latin, word);
    form = latin;
  } else {
    length = static_cast<uint32_t>(std::strlen(word));
  }
  const int64_t code = code_of(md, form, length, bang);
  if (code < 0) return 0;
  clear_d_string(out);
  const bool general = md->prefix_mode || md->remove_accent_tab != nullptr;
  const int32_t n =
      general ? general_path(out, word, form, length, static_cast<uint32_t>(code), md, words_only)
              : simple_path(out, word, form, length, static_cast<uint32_t>(code), md->morpho_dic,
                            words_only);
  if (n > 0 && md->latin1) latin1_to_utf8(out);
  return static_cast<uint8_t>(n);
}

char separator_of(const mdic *md) {
  return md->mdic_o_mode != 0 || md->morpho_dic == nullptr ? ',' : md->morpho_dic->separator;
}

// Splits the analyses of `text` (joined by sep) and calls f(item, length).
template <class F>
void each_item(const char *text, uint64_t length, char sep, F f) {
  uint64_t i = 0;
  while (i <= length) {
    uint64_t j = i;
    while (j < length && text[j] != sep) ++j;
    if (j > i || j < length) f(text + i, j - i);
    i = j + 1;
  }
}

}  // namespace

int64_t walk_mdic(const mdic *md, uint32_t from, const char *word, uint32_t length) {
  FSOBJECT *fso = md->fso;
  // The byte layouts' cursors are small zero-filled blocks: one on the
  // stack spares a lookup its allocation.
  alignas(8) unsigned char local[16] = {};
  const bool on_stack = (fso->type == FSO_TYPE_AT_L13 || fso->type == FSO_TYPE_AT_DIR_13) &&
                        fso->sizeTransX != nullptr && fso->sizeTransX(fso) <= sizeof local;
  void *cursor = on_stack ? local : fso->getTransX(fso);
  if (cursor == nullptr) return -1;
  int64_t state = from;
  for (uint32_t i = 0; i < length && state >= 0; ++i) {
    const uint32_t letter = static_cast<unsigned char>(word[i]);
    void *c = nullptr;
    if (fso->firstTransLetX != nullptr) {
      c = fso->firstTransLetX(fso, cursor, static_cast<uint32_t>(state), letter, 0);
    } else {
      for (c = fso->firstTransX(fso, cursor, static_cast<uint32_t>(state)); c != nullptr;
           c = fso->nextTransX(fso, c)) {
        uint32_t label;
        fso->labelsX(fso, &label, c);
        if (label == letter) break;
      }
    }
    state = c != nullptr ? static_cast<int64_t>(fso->arrStateX(fso, c)) : -1;
  }
  if (!on_stack) fso->freeTransX(fso, cursor);
  return state;
}

int32_t lookup_word_nogermanic_mdic(d_string *out, const char *word, const mdic *md, int32_t bang) {
  return plain_lookup(out, word, md, bang, false);
}

int32_t lookup_word_nogermanic_mdic_words_only(d_string *out, const char *word, const mdic *md,
                                               int32_t bang) {
  return plain_lookup(out, word, md, bang, true);
}

int32_t lookup_word_mdic(d_string *out, const char *word, const mdic *md) {
  if (md->mdic_o_mode != 0) return lookup_text_mdic_o(out, word, md->mdic_o);
  return plain_lookup(out, word, md, 0, false);
}

int32_t analyses_of_code_mdic(d_string *out, const char *word, uint32_t length, uint32_t code,
                              const mdic *md) {
  if (md->morpho_dic == nullptr || code >= md->morpho_dic->nb_codes) return 0;
  clear_d_string(out);
  return simple_path(out, word, word, length, code, md->morpho_dic, false);
}

int32_t lookup_word_str_mdic(char *buffer, int32_t size, const char *word, const mdic *md) {
  if (size <= 0) return 0;
  buffer[0] = 0;
  if (md->fso == nullptr || md->morpho_dic == nullptr) return 0;
  const uint32_t length = static_cast<uint32_t>(std::strlen(word));
  const int64_t code = code_of(md, word, length, 0);
  if (code < 0) return 0;
  const morpho_dic *t = md->morpho_dic;
  const char sep = t->separator;
  const uint64_t room = static_cast<uint64_t>(size) - 1;
  uint64_t n = 0;
  auto put = [&](const char *bytes, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
      if (n >= room) return false;
      buffer[n++] = bytes[i];
    }
    return true;
  };
  const char *text = t->code_text + t->code_offsets[code];
  const unsigned char *counts = t->suffix_counts + t->item_offsets[code];
  int32_t items = 0;
  for (;;) {
    const uint32_t k = counts[items];
    if (k > length) {
      report_short(word, static_cast<int>(k));
      buffer[n] = 0;
      return 0;
    }
    const char *end = text;
    while (*end != 0 && *end != sep) ++end;
    if (!put(word, length - k) || !put(text, static_cast<uint64_t>(end - text))) {
      buffer[n] = 0;
      return 0;
    }
    ++items;
    if (*end != sep) break;
    if (!put(&sep, 1)) {
      buffer[n] = 0;
      return 0;
    }
    text = end + 1;
  }
  buffer[n] = 0;
  return static_cast<uint8_t>(items);
}

int32_t lookup_normalizer_word_mdic(d_string *out, const char *word, const mdic *md, void *) {
  if (md->mdic_o_mode != 0) return lookup_text_mdic_o(out, word, md->mdic_o);
  int32_t n = plain_lookup(out, word, md, 0, false);
  if (n > 0 || md->normalizer_fso == nullptr) return n;
  d_string *rewritten = init_d_string(std::strlen(word) + 16);
  d_string *label = init_d_string(16);
  if (sequ_transduce_ascii_fso(rewritten, word, md->normalizer_fso, 0, 1, label) !=
      100000000u)
    n = plain_lookup(out, rewritten->buffer, md, 0, false);
  free_d_string(rewritten);
  free_d_string(label);
  return n;
}

int32_t isin_mdic(const char *word, const mdic *md) {
  if (md->mdic_o_mode != 0) {
    d_string *s = init_d_string(64);
    const int32_t n = lookup_text_mdic_o(s, word, md->mdic_o);
    free_d_string(s);
    return n > 0 ? 1 : 0;
  }
  if (md->fso == nullptr) return 0;
  const int64_t state = walk_mdic(md, 0, word, static_cast<uint32_t>(std::strlen(word)));
  return state >= 0 && md->fso->stateType(md->fso, static_cast<uint32_t>(state)) != 0 ? 1 : 0;
}

int32_t get_single_root_mdic(d_string *out, const char *word, const mdic *md) {
  d_string *tmp = init_d_string(100);
  const int32_t n = lookup_word_mdic(tmp, word, md);
  if (n > 0) {
    const char *colon = std::strchr(tmp->buffer, ':');
    ncpy_d_string(out, tmp->buffer, colon ? static_cast<uint64_t>(colon - tmp->buffer) : tmp->length);
  }
  free_d_string(tmp);
  return n;
}

namespace {

// Distinct roots (info false) or information parts (info true).
int32_t distinct_parts(d_string *out, const char *word, const mdic *md, char separator,
                       d_string *scratch, bool info) {
  const int32_t n = lookup_word_mdic(scratch, word, md);
  if (n == 0) return 0;
  clear_d_string(out);
  std::string seen_joined;
  std::vector<std::string> seen;
  int32_t distinct = 0;
  each_item(scratch->buffer, scratch->length, separator_of(md), [&](const char *item, uint64_t len) {
    const char *colon = static_cast<const char *>(std::memchr(item, ':', len));
    std::string part = info ? (colon ? std::string(colon + 1, item + len) : std::string())
                            : std::string(item, colon ? static_cast<uint64_t>(colon - item) : len);
    for (const auto &s : seen)
      if (s == part) return;
    seen.push_back(part);
    memcat_d_string(out, part.data(), part.size());
    d_string_add_char(out, separator);
    ++distinct;
  });
  return info ? n : distinct;
}

int32_t generate(d_string *out, const char *word_info, const mdic *md, bool zero_sep) {
  const char *colon = std::strchr(word_info, ':');
  if (colon == nullptr) return 0;
  const std::string word(word_info, colon);
  const std::string wanted(colon);  // ":" and the information
  d_string *tmp = init_d_string(100);
  const int32_t n = lookup_word_mdic(tmp, word.c_str(), md);
  clear_d_string(out);
  const char sep = separator_of(md);
  int32_t roots = 0;
  if (n > 0) {
    each_item(tmp->buffer, tmp->length, sep, [&](const char *item, uint64_t len) {
      const char *c = static_cast<const char *>(std::memchr(item, ':', len));
      if (c == nullptr) return;
      if (std::string(c, item + len) != wanted) return;
      if (roots > 0) d_string_add_char(out, zero_sep ? '\0' : sep);
      memcat_d_string(out, item, static_cast<uint64_t>(c - item));
      ++roots;
    });
  }
  free_d_string(tmp);
  return roots;
}

}  // namespace

int32_t get_can_mdic(d_string *out, const char *word, const mdic *md, char separator,
                     d_string *scratch) {
  return distinct_parts(out, word, md, separator, scratch, false);
}

int32_t get_pps_mdic(d_string *out, const char *word, const mdic *md, char separator,
                     d_string *scratch) {
  return distinct_parts(out, word, md, separator, scratch, true);
}

int32_t generate_with_pps_mdic(d_string *out, const char *word_info, const mdic *md, void *) {
  return generate(out, word_info, md, false);
}

int32_t morpho_generate_mdic(d_string *out, const char *word_info, const mdic *md, void *) {
  return generate(out, word_info, md, true);
}

void accent_word_morph(char *word, const char *instructions,
                       const unsigned char *remove_accent_tab) {
  apply_accents(word, std::strlen(word), instructions, ',', remove_accent_tab);
}

int32_t analyze_sentence_mdic() { return 0; }

mdic_context *load_config_mdic_context(const char *path) {
  auto *c = static_cast<mdic_context *>(kx_alloc0(sizeof(mdic_context)));
  if (c == nullptr) return nullptr;
  if (path == nullptr) {
    c->expand_gcompounds = 1;
    return c;
  }
  FILE *f = std::fopen(path, "r");
  if (f == nullptr) return c;
  char line[4096];
  static const char key[] = "EXPAND_GCOMPOUNDS";
  bool at_start = true;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (at_start && std::strncmp(line, key, sizeof key - 1) == 0) c->expand_gcompounds = 1;
    at_start = std::strchr(line, '\n') != nullptr;
  }
  std::fclose(f);
  return c;
}

void rm_mdic_context(mdic_context *c, int32_t tag) {
  if (c == nullptr || c->owner != tag) return;
  if (c->refcount < 2) kx_free(c);
  else --c->refcount;
}
