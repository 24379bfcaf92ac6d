#include "morphology/wdic_build.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/hooks.h"
#include "fst/alph_kind_rows.h"
#include "fst/alph_o.h"
#include "fst/alp_int.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/codes/bit_vector.h"
#include "morphology/morph_io.h"
#include "morphology/mrph_dic.h"
#include "morphology/wdic.h"

namespace {

constexpr int32_t kEnd = 100000001;

struct analysis {
  std::string recipe, tag;
  bool weighted;
  int32_t weight;
  bool operator<(const analysis &o) const {
    return std::tie(tag, recipe, weighted, weight) < std::tie(o.tag, o.recipe, o.weighted, o.weight);
  }
  bool operator==(const analysis &o) const = default;
};

using code_set = std::vector<analysis>;

// Flat tables under construction, moved into the record at the end.
struct tables {
  std::vector<uint32_t> nb_states, trans_offset, state_offset, first_weight, first_str, first_pos;
  std::vector<uint32_t> str_offset, pos_offset, word_offset;
  std::vector<int32_t> trans, types, weights, pos_lists, word_lists;
  std::vector<uint8_t> nb_can;
  std::string strings;
  std::vector<uint32_t> weighted_slots;
};

// Code of m analyses: 0 -tag_i-> 1+i -form_i-> m+1 -word-> m+2.
void add_code(tables &t, ALPH_O *alph, const code_set &set) {
  const uint32_t m = static_cast<uint32_t>(set.size());
  t.nb_states.push_back(m + 3);
  t.trans_offset.push_back(static_cast<uint32_t>(t.trans.size()));
  t.state_offset.push_back(static_cast<uint32_t>(t.types.size()));
  t.first_weight.push_back(static_cast<uint32_t>(t.weights.size()));
  t.first_str.push_back(static_cast<uint32_t>(t.str_offset.size()));
  t.first_pos.push_back(static_cast<uint32_t>(t.pos_offset.size()));
  t.nb_can.push_back(static_cast<uint8_t>(m));
  const size_t base = t.trans.size();
  const uint32_t form_placeholder = inAddString_alph_o(alph, "@FORM");
  for (uint32_t i = 0; i < m; ++i) {
    if (set[i].weighted) {
      t.weighted_slots.push_back(static_cast<uint32_t>(t.trans.size()));
      t.weights.push_back(set[i].weight);
    }
    t.trans.push_back(static_cast<int32_t>(inAddString_alph_o(alph, set[i].tag.c_str())));
    t.trans.push_back(static_cast<int32_t>(1 + i));
  }
  t.trans.push_back(kEnd);
  for (uint32_t i = 0; i < m; ++i) {
    t.str_offset.push_back(static_cast<uint32_t>(t.strings.size()));
    t.strings += set[i].recipe;
    t.strings.push_back('\0');
    t.pos_offset.push_back(static_cast<uint32_t>(t.pos_lists.size()));
    t.pos_lists.push_back(static_cast<int32_t>(t.trans.size() - base));
    t.pos_lists.push_back(kEnd);
    t.trans.push_back(static_cast<int32_t>(form_placeholder));
    t.trans.push_back(static_cast<int32_t>(m + 1));
    t.trans.push_back(kEnd);
  }
  t.word_offset.push_back(static_cast<uint32_t>(t.word_lists.size()));
  t.word_lists.push_back(static_cast<int32_t>(t.trans.size() - base));
  t.word_lists.push_back(kEnd);
  t.trans.push_back(static_cast<int32_t>(inAddString_alph_o(alph, "@WORD")));
  t.trans.push_back(static_cast<int32_t>(m + 2));
  t.trans.push_back(kEnd);
  t.trans.push_back(kEnd);
  for (uint32_t s = 0; s < m + 3; ++s) t.types.push_back(s == m + 2 ? 1 : 0);
}

template <class T>
T *copy_out(const std::vector<T> &v) {
  T *cells = static_cast<T *>(kx_alloc0((v.size() + 1) * sizeof(T)));
  if (cells != nullptr && !v.empty()) std::memcpy(cells, v.data(), v.size() * sizeof(T));
  return cells;
}

MRPH_DIC *to_record(tables &t, ALPH_O *alph, bool weighted) {
  MRPH_DIC *d = static_cast<MRPH_DIC *>(kx_alloc0(sizeof(MRPH_DIC)));
  if (d == nullptr) return nullptr;
  d->alph = alph;
  add_count_alph_o(alph);
  d->nb_codes = static_cast<uint32_t>(t.nb_states.size());
  d->nb_states = copy_out(t.nb_states);
  d->size_state = static_cast<uint32_t>(t.types.size());
  d->size_trans = static_cast<uint32_t>(t.trans.size());
  d->trans = copy_out(t.trans);
  d->trans_offset = copy_out(t.trans_offset);
  d->state_offset = copy_out(t.state_offset);
  d->state_types = copy_out(t.types);
  d->nb_can = copy_out(t.nb_can);
  d->nb_can_total = static_cast<uint32_t>(t.str_offset.size());
  d->first_can_str = copy_out(t.first_str);
  d->str_offset = copy_out(t.str_offset);
  d->strings = copy_out(std::vector<char>(t.strings.begin(), t.strings.end()));
  d->str_len = static_cast<uint32_t>(t.strings.size());
  d->first_can_pos = copy_out(t.first_pos);
  d->pos_offset = copy_out(t.pos_offset);
  d->pos_lists = copy_out(t.pos_lists);
  d->pos_len = static_cast<uint32_t>(t.pos_lists.size());
  d->word_pos_offset = copy_out(t.word_offset);
  d->word_pos = copy_out(t.word_lists);
  d->word_pos_len = static_cast<uint32_t>(t.word_lists.size());
  if (weighted) {
    d->weight_flag = 1;
    d->first_weight = copy_out(t.first_weight);
    d->nb_first_weight = d->nb_codes;
    d->weighted = init_bit_vector(d->size_trans);
    for (uint32_t p : t.weighted_slots) set_bit_at_bv(d->weighted, p, 1);
    d->weights = copy_out(t.weights);
    d->nb_weights = static_cast<uint32_t>(t.weights.size());
    d->weight_alph = alp_int_to_alph_o(init_alp_int(1));
    add_count_alph_o(d->weight_alph);
  }
  return d;
}

// The leading digits count bytes to remove; more than nine cannot be meant.
bool recipe_sound(const std::string &r) {
  return r.find_first_not_of("0123456789") > 9 ? r.size() <= 9 : true;
}

std::vector<std::string> fields_of(const std::string &line) {
  std::vector<std::string> f;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return f;
    start = tab + 1;
  }
}

}  // namespace

WDIC *build_wdic(FILE *in, const wdic_build_options *options) {
  std::map<std::string, code_set> words;
  std::string line;
  uint32_t number = 0;
  bool weighted = false;
  while (morph_read_line(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = fields_of(line);
    const char *problem = nullptr;
    analysis a{f.size() > 1 ? f[1] : "", f.size() > 2 ? f[2] : "", f.size() > 3, 0};
    if (f.size() < 3 || f.size() > 4) problem = "word, recipe, tag and an optional weight expected";
    else if (f[0].empty() || f[2].empty()) problem = "empty word or tag";
    else if (!recipe_sound(f[1])) problem = "a recipe removes at most 999999999 bytes";
    if (problem == nullptr && a.weighted) {
      char *end = nullptr;
      errno = 0;
      const long w = std::strtol(f[3].c_str(), &end, 10);
      if (f[3].empty() || *end != 0 || errno != 0 || w < INT32_MIN || w > INT32_MAX)
        problem = "the weight is not an integer";
      a.weight = static_cast<int32_t>(w);
      weighted = true;
    }
    if (problem != nullptr) {
      morph_report(KX_LEVEL_ERROR, "line %u: %s\n", number, problem);
      return nullptr;
    }
    code_set &set = words[f[0]];
    if (set.size() < 255) set.push_back(a);
  }
  ALPH_O *alph = create_string_alph();
  tables t;
  std::map<code_set, uint32_t> codes;
  const auto code_of = [&](code_set set) {
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    auto [it, fresh] = codes.emplace(set, static_cast<uint32_t>(codes.size()));
    if (fresh) add_code(t, alph, set);
    return it->second;
  };
  const uint32_t default_code = code_of({{"0", options->default_tag, false, 0}});
  uint32_t pn_code = 100000000;
  if (options->proper_tag != nullptr) pn_code = code_of({{"0", options->proper_tag, false, 0}});
  AT_L13 *aut = init_at_l13(16);
  add_state_atl13(aut);
  for (const auto &[word, set] : words) {
    const uint32_t code = code_of(set);
    add_path_tree_len_atl13(aut, 0, word.data(), static_cast<uint32_t>(word.size()), code + 1);
  }
  MRPH_DIC *d = to_record(t, alph, weighted);
  d->default_code = default_code;
  d->pn_code = pn_code;
  d->word_sep = inAddString_alph_o(alph, "##");
  WDIC *dic = make_wdic_from_at_l13(aut, d);
  return dic;
}
