// Builders of dictionaries from text: code derivation from word/root
// pairs, unaccented entries, code-table compilers and the record assembly.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13_fso.h"
#include "morphology/mdic.h"
#include "morphology/mdic_stream.h"

namespace {

using mdic_stream::read_line;

bool parse_count(const std::string &line, int64_t *value) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i == line.size() || line[i] < '0' || line[i] > '9') return false;
  int64_t v = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    v = v * 10 + (line[i++] - '0');
    if (v > 0x7FFFFFFF) return false;
  }
  *value = v;
  return true;
}

uint32_t digits(const std::string &line, size_t *i) {
  uint32_t v = 0;
  while (*i < line.size() && line[*i] >= '0' && line[*i] <= '9') {
    v = v * 10 + static_cast<uint32_t>(line[*i] - '0');
    if (v > 255) v = 255;  // one byte per count
    ++*i;
  }
  return v;
}

// The growable form of a code table while it is compiled.
struct table_text {
  std::vector<int32_t> code_offsets, item_offsets, prefix_offsets, prefix_count_offsets,
      accent_offsets;
  std::string code_text, prefix_text, accent_text;
  std::vector<unsigned char> suffix_counts, prefix_counts;
};

template <class T>
T *copy_out(const T *data, size_t n) {
  T *a = static_cast<T *>(kx_alloc0(n * sizeof(T) + 1));
  if (a != nullptr && n > 0) std::memcpy(a, data, n * sizeof(T));
  return a;
}

morpho_dic *table_of(const table_text &t, bool prefixes, bool accents) {
  morpho_dic *m = init_morpho_dic();
  if (m == nullptr) return nullptr;
  m->nb_codes = static_cast<uint32_t>(t.code_offsets.size());
  m->code_offsets = copy_out(t.code_offsets.data(), t.code_offsets.size());
  m->item_offsets = copy_out(t.item_offsets.data(), t.item_offsets.size());
  m->code_text_size = static_cast<int32_t>(t.code_text.size());
  m->code_text = copy_out(t.code_text.data(), t.code_text.size());
  m->nb_items = static_cast<int32_t>(t.suffix_counts.size());
  m->suffix_counts = copy_out(t.suffix_counts.data(), t.suffix_counts.size());
  if (prefixes) {
    m->has_prefixes = 1;
    m->prefix_offsets = copy_out(t.prefix_offsets.data(), t.prefix_offsets.size());
    m->prefix_text_size = static_cast<int32_t>(t.prefix_text.size());
    m->prefix_text = copy_out(t.prefix_text.data(), t.prefix_text.size());
    m->prefix_count_offsets =
        copy_out(t.prefix_count_offsets.data(), t.prefix_count_offsets.size());
    m->nb_prefix_counts = static_cast<int32_t>(t.prefix_counts.size());
    m->prefix_counts = copy_out(t.prefix_counts.data(), t.prefix_counts.size());
  }
  if (accents) {
    m->has_accents = 1;
    m->accent_offsets = copy_out(t.accent_offsets.data(), t.accent_offsets.size());
    m->accent_text_size = static_cast<int32_t>(t.accent_text.size());
    m->accent_text = copy_out(t.accent_text.data(), t.accent_text.size());
  }
  m->separator = ',';
  return m;
}

bool read_header(FILE *stream, int64_t *codes) {
  std::string line;
  int64_t size;
  if (!read_line(stream, line) || !parse_count(line, codes)) return false;
  return read_line(stream, line) && parse_count(line, &size);
}

void fewer_lines() {
  kx_exception(KX_LEVEL_WARNING,
               "The input file has fewer lines than is specified in its header\n");
}

// Ends the text of an item: "," before another item, a 0 byte at the end.
void end_item(std::string &text, bool more) { text.push_back(more ? ',' : '\0'); }

morpho_dic *compile(FILE *stream, bool pref_accent, bool prefixes, bool accents) {
  int64_t codes = 0;
  if (!read_header(stream, &codes)) {
    kx_exception(KX_LEVEL_ERROR, "Bad code file header: two numbers expected\n");
    return nullptr;
  }
  table_text t;
  std::string line;
  int64_t read = 0;
  while (read < codes && read_line(stream, line)) {
    ++read;
    t.code_offsets.push_back(static_cast<int32_t>(t.code_text.size()));
    t.item_offsets.push_back(static_cast<int32_t>(t.suffix_counts.size()));
    if (pref_accent) {
      t.prefix_offsets.push_back(static_cast<int32_t>(t.prefix_text.size()));
      t.prefix_count_offsets.push_back(static_cast<int32_t>(t.prefix_counts.size()));
      t.accent_offsets.push_back(static_cast<int32_t>(t.accent_text.size()));
    }
    size_t i = 0;
    for (;;) {
      if (pref_accent && prefixes) {
        t.prefix_counts.push_back(static_cast<unsigned char>(digits(line, &i)));
        // The prefix text runs to "|" or the end of the line, commas included.
        size_t bar = line.find('|', i);
        const size_t stop = bar == std::string::npos ? line.size() : bar;
        t.prefix_text.append(line, i, stop - i);
        i = bar == std::string::npos ? line.size() : bar + 1;
      }
      t.suffix_counts.push_back(static_cast<unsigned char>(digits(line, &i)));
      size_t j = i;
      if (!pref_accent) {
        while (j < line.size() && line[j] != ',') ++j;
        t.code_text.append(line, i, j - i);
      } else {
        while (j < line.size() && line[j] != ',' && line[j] != '!') ++j;
        t.code_text.append(line, i, j - i);
        if (j < line.size() && line[j] == '!') {
          if (accents) {
            size_t k = j + 1;
            while (k < line.size() && line[k] != ':' && line[k] != ',') ++k;
            t.accent_text.append(line, j + 1, k - j - 1);
            j = k;
            if (j < line.size() && line[j] == ':') {
              size_t e = j;
              while (e < line.size() && line[e] != ',') ++e;
              t.code_text.append(line, j, e - j);
              j = e;
            }
          } else {
            size_t e = j;
            while (e < line.size() && line[e] != ',') ++e;
            t.code_text.append(line, j, e - j);
            j = e;
          }
        }
      }
      const bool more = j < line.size();
      end_item(t.code_text, more);
      if (pref_accent) {
        if (prefixes) end_item(t.prefix_text, more);
        end_item(t.accent_text, more);
      }
      if (!more) break;
      i = j + 1;
    }
  }
  if (read < codes) fewer_lines();
  if (pref_accent && !prefixes) t.prefix_offsets.clear();
  return table_of(t, pref_accent && prefixes, pref_accent && accents);
}

mdic *assemble(FSOBJECT *fso, morpho_dic *table, const unsigned char *lower) {
  if (fso == nullptr || table == nullptr) {
    rm_morpho_dic(table, 0);
    return nullptr;
  }
  mdic *md = init_mdic();
  if (md == nullptr) {
    rm_morpho_dic(table, 0);
    return nullptr;
  }
  md->fso = fso;
  md->morpho_dic = table;
  if (lower != nullptr) std::memcpy(md->tolower_tab, lower, 256);
  return md;
}

}  // namespace

morpho_dic *compile_cod(FILE *stream) { return compile(stream, false, false, false); }

morpho_dic *compile_cod_pref_accent(FILE *stream, int32_t prefixes, int32_t accents) {
  return compile(stream, true, prefixes != 0, accents != 0);
}

mdic *mk_mdic_from_fso(FSOBJECT *fso, FILE *codes, const unsigned char *lower) {
  if (fso == nullptr) return nullptr;
  mdic *md = assemble(fso, compile_cod(codes), lower);
  if (md != nullptr && fso->owner_tag == 0) ++fso->ref_count;
  return md;
}

mdic *mk_mdic_from_fso_new(FSOBJECT *fso, FILE *codes, const unsigned char *lower,
                           int32_t prefixes, int32_t accent_flag) {
  if (fso == nullptr) return nullptr;
  mdic *md = assemble(fso, compile_cod_pref_accent(codes, prefixes, accent_flag), lower);
  if (md != nullptr && fso->owner_tag == 0) ++fso->ref_count;
  return md;
}

mdic *mk_mdic_from_atl13(AT_L13 *aut, FILE *codes, const unsigned char *lower) {
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  if (fso == nullptr) return nullptr;
  mdic *md = assemble(fso, compile_cod(codes), lower);
  if (md == nullptr) free_fso_surface(&fso);
  return md;
}

void pref_suf_code_morph(d_string *out, const char *word, uint32_t wl, const char *root,
                         uint32_t rl) {
  uint32_t best = 0, f = 0, a = 0;
  for (uint32_t i = 0; i < wl; ++i)
    for (uint32_t j = 0; j < rl; ++j) {
      uint32_t k = 0;
      while (i + k < wl && j + k < rl && word[i + k] == root[j + k]) ++k;
      if (k > best) {
        best = k;
        f = i;
        a = j;
      }
    }
  std::string code;
  if (best == 0) {
    code = "|" + std::to_string(wl) + std::string(root, rl);
  } else {
    const uint32_t b = f + best, e = a + best;
    if (f > 0) code += std::to_string(f);
    code.append(root, a);
    code += '|';
    if (b < wl) code += std::to_string(wl - b);
    code.append(root + e, rl - e);
  }
  memcpy_d_string(out, code.data(), code.size());
}

void fact_pref_suf_morph(FILE *out, FILE *in) {
  std::string line;
  d_string *code = init_d_string(64);
  while (read_line(in, line)) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    const size_t stop = line.find_first_of("!:", comma + 1);
    if (stop == std::string::npos) continue;
    pref_suf_code_morph(code, line.data(), static_cast<uint32_t>(comma), line.data() + comma + 1,
                        static_cast<uint32_t>(stop - comma - 1));
    std::fprintf(out, "%.*s,%s%c%s\n", static_cast<int>(comma), line.data(), code->buffer,
                 line[stop], line.c_str() + stop + 1);
  }
  free_d_string(code);
}

unsigned char *load_conf_remove_accent_tab(const char *path) {
  FILE *f = std::fopen(path, "r");
  if (f == nullptr) {
    char text[1200];
    std::snprintf(text, sizeof text, "%s: cannot open file\n", path);
    kx_exception(KX_LEVEL_ERROR, text);
    return nullptr;
  }
  auto *tab = static_cast<unsigned char *>(kx_alloc0(256));
  std::string line;
  while (tab != nullptr && read_line(f, line))
    if (line.size() >= 2)
      tab[static_cast<unsigned char>(line[0])] = static_cast<unsigned char>(line[1]);
  std::fclose(f);
  return tab;
}

void de_accent_morph(char *unaccented, char *instructions, const char *word,
                     const unsigned char *base) {
  size_t n = std::strlen(word), out = 0;
  size_t previous = 0;  // first position after the previous accented byte
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(word[i]);
    const unsigned char b = base[c];
    if (b == 0) {
      unaccented[i] = static_cast<char>(c);
      continue;
    }
    uint32_t k = 0;
    for (size_t j = previous; j < i; ++j)
      if (static_cast<unsigned char>(word[j]) == b) ++k;
    if (k > 0) out += static_cast<size_t>(std::sprintf(instructions + out, "%u", k));
    instructions[out++] = static_cast<char>(c);
    unaccented[i] = static_cast<char>(b);
    previous = i + 1;
  }
  unaccented[n] = 0;
  instructions[out] = 0;
}

void add_without_accents_morph(FILE *out, FILE *in, const char *accent_table_path) {
  unsigned char *base = load_conf_remove_accent_tab(accent_table_path);
  if (base == nullptr) return;
  std::string line;
  while (read_line(in, line)) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    const size_t colon = line.find(':', comma + 1);
    if (colon == std::string::npos) continue;
    const std::string word = line.substr(0, comma);
    const std::string root = line.substr(comma + 1, colon - comma - 1);
    // Instructions take at most 11 bytes per accented byte.
    std::vector<char> w(word.size() + 1), wi(word.size() * 12 + 1), r(root.size() + 1),
        ri(root.size() * 12 + 1);
    de_accent_morph(w.data(), wi.data(), word.c_str(), base);
    if (wi[0] == 0) continue;
    de_accent_morph(r.data(), ri.data(), root.c_str(), base);
    if (ri[0] != 0)
      std::fprintf(out, "%s,%s!%s:%s\n", w.data(), r.data(), ri.data(), line.c_str() + colon + 1);
    else
      std::fprintf(out, "%s,%s:%s\n", w.data(), root.c_str(), line.c_str() + colon + 1);
  }
  kx_free(base);
}
