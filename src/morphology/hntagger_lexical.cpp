#include "morphology/hntagger_lexical.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/alph_o.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_dic.h"
#include "morphology/morph_io.h"
#include "tokenize/fpat.h"
#include "tokenize/fpat_builders.h"

namespace {

constexpr uint32_t NONE = HNTAGGER_NONE;

void release_all(hntagger_lexical *x) {
  kx_free(x->right_rules);
  kx_free(x->right_concepts);
  kx_free(x->rule_lengths);
  kx_free(x->rule_weights);
  kx_free(x->rule_equivalents);
  kx_free(x->concept_tags);
  if (x->rule_outputs != nullptr) rm_static_dl2_tab(x->rule_outputs, x->rule_outputs->owner);
  if (x->patterns != nullptr) rm_fpat(x->patterns, x->patterns->owner);
  kx_free(x);
}

template <class T>
T *copy_out(const std::vector<T> &v) {
  T *cells = static_cast<T *>(kx_alloc0((v.size() + 1) * sizeof(T)));
  if (cells != nullptr && !v.empty()) memcpy(cells, v.data(), v.size() * sizeof(T));
  return cells;
}

struct right_side {
  std::vector<int32_t> outputs;
  uint32_t weight = 0;
  uint32_t equivalent = NONE;
  std::string concept_name;  // empty: none
  bool concept_only = false;
  std::string key() const {
    std::string k(reinterpret_cast<const char *>(outputs.data()), outputs.size() * 4);
    k.append(reinterpret_cast<const char *>(&weight), 4);
    k.append(reinterpret_cast<const char *>(&equivalent), 4);
    k.push_back(concept_only ? '\1' : '\0');
    k.append(concept_name);
    return k;
  }
};

uint32_t find_tag(ALPH_O *alph, const std::string &name) {
  std::string prefixed = ":" + name;
  return inString_alph_o(alph, prefixed.c_str(), nullptr);
}

// The right side of a rule line.
right_side parse_right(const std::string &r, ALPH_O *alph) {
  right_side rs;
  if (!r.empty() && r[0] == ';') {
    rs.concept_only = true;
    rs.concept_name = r.substr(1);
    return rs;
  }
  size_t i = 0;
  bool after_slash = false;
  while (i <= r.size()) {
    if (i < r.size() && r[i] == ';' && after_slash) {
      rs.concept_name = r.substr(i + 1);
      return rs;
    }
    size_t end = r.find_first_of("/:", i);
    if (end == std::string::npos) end = r.size();
    std::string name = r.substr(i, end - i);
    if (!name.empty()) {
      uint32_t code = find_tag(alph, name);
      if (code == NONE)
        morph_report(KX_LEVEL_ERROR, "error: tag \"%s\" does not occur in tagger dictionary",
                     (":" + name).c_str());
      rs.outputs.push_back(static_cast<int32_t>(code));
    }
    i = end;
    if (i >= r.size()) return rs;
    if (r[i] == ':') break;
    ++i;  // past "/"
    after_slash = true;
  }
  // Weight.
  ++i;
  size_t end = r.find(':', i);
  std::string weight = r.substr(i, end == std::string::npos ? std::string::npos : end - i);
  rs.weight = weight == "-" ? HNTAGGER_FORCE_WEIGHT
                            : static_cast<uint32_t>(strtoul(weight.c_str(), nullptr, 10));
  if (end == std::string::npos) return rs;  // a weight without an equivalent ends the line
  i = end + 1;
  size_t semi = r.find(';', i);
  std::string eq = r.substr(i, semi == std::string::npos ? std::string::npos : semi - i);
  uint32_t code = find_tag(alph, eq);
  if (code == NONE)
    morph_report(KX_LEVEL_ERROR, "Incorrect tag in lexical rules: %s.", (":" + eq).c_str());
  rs.equivalent = code;
  if (semi != std::string::npos) rs.concept_name = r.substr(semi + 1);
  return rs;
}

}  // namespace

hntagger_lexical *init_hntagger_lexical() {
  return static_cast<hntagger_lexical *>(kx_alloc0(sizeof(hntagger_lexical)));
}

void rm_hntagger_lexical(hntagger_lexical *lex, int32_t tag) {
  if (lex == nullptr || lex->owner != tag) return;
  if (lex->ref_count > 1) {
    --lex->ref_count;
    return;
  }
  release_all(lex);
}

hntagger_lexical *build_hntagger_lexical(const char *path, hntagger *tagger) {
  if (tagger == nullptr || tagger->dic == nullptr) {
    pup_exeption(KX_LEVEL_ERROR, "The dictionary needs to be built before lexical rules");
    return nullptr;
  }
  FILE *in = nullptr, *list = nullptr;
  d_string *list_path = init_d_string(256);
  if (!morph_open_build(path, "tmp.hntagger_lexical.txt", &in, &list, list_path)) {
    free_d_string(list_path);
    return nullptr;
  }
  ALPH_O *alph = tagger->dic->tags_alph;
  std::unordered_map<std::string, uint32_t> rights;
  std::vector<int32_t> right_rules;
  std::vector<uint32_t> right_concepts, lengths, weights, equivalents;
  std::vector<int32_t> concept_tags;
  std::vector<std::vector<int32_t>> outputs;
  std::string line;
  while (morph_read_line(in, line)) {
    if (line.empty()) continue;
    size_t comma = line.find(',');
    if (comma == std::string::npos) {
      fprintf(stderr, "Incorrect lexical line: [%s]\n", line.c_str());
      continue;
    }
    right_side rs = parse_right(line.substr(comma + 1), alph);
    std::string key = rs.key();
    auto it = rights.find(key);
    uint32_t index;
    if (it != rights.end()) {
      index = it->second;
    } else {
      index = static_cast<uint32_t>(right_rules.size());
      rights.emplace(key, index);
      int32_t rule = HNTAGGER_NONE;
      if (!rs.concept_only) {
        rule = static_cast<int32_t>(outputs.size());
        outputs.push_back(rs.outputs);
        lengths.push_back(static_cast<uint32_t>(rs.outputs.size()));
        weights.push_back(rs.weight);
        equivalents.push_back(rs.equivalent);
      }
      uint32_t concept_index = NONE;
      if (!rs.concept_name.empty()) {
        concept_index = static_cast<uint32_t>(concept_tags.size());
        std::string name = "_" + rs.concept_name;
        concept_tags.push_back(static_cast<int32_t>(inAddString_alph_o(alph, name.c_str())));
      }
      right_rules.push_back(rule);
      right_concepts.push_back(concept_index);
    }
    fprintf(list, "/%s/,%u\n", line.substr(0, comma).c_str(), index);
  }
  fclose(in);
  fclose(list);
  hntagger_lexical *x = init_hntagger_lexical();
  x->nb_rules = static_cast<uint32_t>(outputs.size());
  x->rule_lengths = copy_out(lengths);
  x->rule_weights = copy_out(weights);
  x->rule_equivalents = copy_out(equivalents);
  x->rule_outputs = init_semi_static_dl2_tab(x->nb_rules + 1);
  for (const auto &row : outputs)
    add_row_static_dl2_tab(x->rule_outputs, row.data(), static_cast<uint32_t>(row.size()));
  freeze_static_dl2_tab(x->rule_outputs);
  x->nb_concepts = static_cast<uint32_t>(concept_tags.size());
  x->concept_tags = copy_out(concept_tags);
  if (x->nb_concepts > 0) {
    x->nb_rights = static_cast<uint32_t>(right_rules.size());
    x->right_rules = copy_out(right_rules);
    x->right_concepts = copy_out(right_concepts);
  }
  // Without concepts every right side is its own rule: the numbers written
  // are then the rule indexes.
  x->patterns = build_dicnum_fpat(get_buff_d_string(list_path), 0, 1, 0);
  if (x->patterns != nullptr) at_l13_at_dir_13_fpat(x->patterns, 0);
  remove(get_buff_d_string(list_path));
  free_d_string(list_path);
  return x;
}

void write_hntagger_lexical(FILE *stream, hntagger_lexical *x) {
  const int32_t date = get_kx_write_time_stamp();
  const int32_t version = (date != 0 && date < 20030621) ? 1 : 2;
  if (version == 1 && x->nb_concepts > 0)
    pup_exeption(KX_LEVEL_ERROR, "Cannot write old version if any lexical concept is defined");
  kx_write_int32_t(stream, HNTAGGER_LEXICAL_TYPE);
  kx_write_int32_t(stream, version);
  if (version == 2) {
    kx_write_int32_t(stream, static_cast<int32_t>(x->nb_rights));
    if (x->nb_rights > 0) {
      morph_io::write_array(stream, x->right_rules, x->nb_rights);
      morph_io::write_array(stream, x->right_concepts, x->nb_rights);
    }
  }
  kx_write_int32_t(stream, static_cast<int32_t>(x->nb_rules));
  if (x->nb_rules > 0) {
    morph_io::write_array(stream, x->rule_lengths, x->nb_rules);
    morph_io::write_array(stream, x->rule_weights, x->nb_rules);
    morph_io::write_array(stream, x->rule_equivalents, x->nb_rules);
    write_static_dl2_tab(stream, x->rule_outputs);
  }
  if (version == 2) {
    kx_write_int32_t(stream, static_cast<int32_t>(x->nb_concepts));
    if (x->nb_concepts > 0) morph_io::write_array(stream, x->concept_tags, x->nb_concepts);
  }
  if (x->patterns != nullptr) {
    kx_write_int32_t(stream, FPAT_TYPE);
    // Without right sides the pattern numbers must be the rule indexes: the
    // old form gets them through the right sides (none for a concept).
    fpat_info *info = x->patterns->info;
    std::vector<int32_t> kept;
    if (version == 1 && x->nb_rights > 0 && info != nullptr) {
      kept.assign(info->nums, info->nums + info->num_count);
      for (uint32_t i = 0; i < info->num_count; ++i) {
        int32_t n = info->nums[i];
        info->nums[i] = (n >= 0 && static_cast<uint32_t>(n) < x->nb_rights) ? x->right_rules[n]
                                                                           : HNTAGGER_NONE;
      }
    }
    write_fpat(stream, x->patterns);
    if (!kept.empty()) std::copy(kept.begin(), kept.end(), info->nums);
  } else {
    kx_write_int32_t(stream, HNTAGGER_NONE);
  }
}

hntagger_lexical *read_hntagger_lexical(FILE *stream) {
  using namespace morph_io;
  int32_t type = 0, version = 0;
  if (!read_i32(stream, &type) || type != HNTAGGER_LEXICAL_TYPE) {
    pup_exeption(KX_LEVEL_ERROR, "Incorrect file type.");
    return nullptr;
  }
  if (!read_i32(stream, &version) || (version != 1 && version != 2)) {
    pup_exeption(KX_LEVEL_ERROR, "Unknown version");
    return nullptr;
  }
  hntagger_lexical *x = init_hntagger_lexical();
  auto fail = [&]() -> hntagger_lexical * {
    pup_exeption(KX_LEVEL_ERROR, "Bad hntagger_lexical in file.");
    release_all(x);
    return nullptr;
  };
  if (version == 2) {
    if (!read_u32(stream, &x->nb_rights)) return fail();
    if (x->nb_rights > 0) {
      x->right_rules = read_array<int32_t>(stream, x->nb_rights);
      if (x->right_rules == nullptr) return fail();
      x->right_concepts = read_array<uint32_t>(stream, x->nb_rights);
      if (x->right_concepts == nullptr) return fail();
    }
  }
  if (!read_u32(stream, &x->nb_rules)) return fail();
  if (x->nb_rules > 0) {
    x->rule_lengths = read_array<uint32_t>(stream, x->nb_rules);
    if (x->rule_lengths == nullptr) return fail();
    x->rule_weights = read_array<uint32_t>(stream, x->nb_rules);
    if (x->rule_weights == nullptr) return fail();
    x->rule_equivalents = read_array<uint32_t>(stream, x->nb_rules);
    if (x->rule_equivalents == nullptr) return fail();
    x->rule_outputs = read_static_dl2_tab(stream);
    if (x->rule_outputs == nullptr || x->rule_outputs->nb_rows != x->nb_rules) return fail();
    for (uint32_t r = 0; r < x->nb_rules; ++r)
      if (get_row_size_static_dl2_tab(x->rule_outputs, r) != x->rule_lengths[r]) return fail();
  }
  if (version == 2) {
    if (!read_u32(stream, &x->nb_concepts)) return fail();
    if (x->nb_concepts > 0) {
      x->concept_tags = read_array<int32_t>(stream, x->nb_concepts);
      if (x->concept_tags == nullptr) return fail();
    }
  }
  for (uint32_t i = 0; i < x->nb_rights; ++i) {
    if (x->right_rules[i] != HNTAGGER_NONE &&
        (x->right_rules[i] < 0 || static_cast<uint32_t>(x->right_rules[i]) >= x->nb_rules))
      return fail();
    if (x->right_concepts[i] != NONE && x->right_concepts[i] >= x->nb_concepts) return fail();
  }
  int32_t mark = 0;
  if (!read_i32(stream, &mark)) return fail();
  if (mark == FPAT_TYPE) {
    x->patterns = read_fpat(stream);
    if (x->patterns == nullptr) return fail();
    // Pattern numbers lead to right sides (rules when there are none).
    const uint32_t bound = x->nb_rights > 0 ? x->nb_rights : x->nb_rules;
    if (x->patterns->info != nullptr) {
      for (uint32_t i = 0; i < x->patterns->info->num_count; ++i) {
        int32_t v = x->patterns->info->nums[i];
        if (v != HNTAGGER_NONE && (v < 0 || static_cast<uint32_t>(v) >= bound)) return fail();
      }
    }
  }
  return x;
}

uint32_t rule_of_pattern_hntagger_lexical(const hntagger_lexical *x, int32_t value,
                                          uint32_t *concept_index) {
  *concept_index = NONE;
  int32_t n = get_num_info_fpat(value, x->patterns);
  if (n < 0 || n == HNTAGGER_NONE) return NONE;
  uint32_t u = static_cast<uint32_t>(n);
  if (x->nb_rights == 0) return u < x->nb_rules ? u : NONE;
  if (u >= x->nb_rights) return NONE;
  *concept_index = x->right_concepts[u];
  int32_t rule = x->right_rules[u];
  return (rule >= 0 && static_cast<uint32_t>(rule) < x->nb_rules) ? static_cast<uint32_t>(rule)
                                                                  : NONE;
}

void display_rule_hntagger_lexical(FILE *stream, uint32_t rule, const hntagger_lexical *x,
                                   const hntagger *tagger) {
  if (rule >= x->nb_rules) return;
  fprintf(stream, "LEXICAL RULE %u. WEIGHT=%u. LEN=%u\n", rule, x->rule_weights[rule],
          x->rule_lengths[rule]);
  d_string *name = init_d_string(32);
  ALPH_O *alph = tagger->dic->tags_alph;
  if (x->rule_equivalents[rule] == NONE) {
    fputs("-- NO EQUIVALENT TAG --\n", stream);
  } else {
    getDString_alph_o(alph, name, x->rule_equivalents[rule]);
    fprintf(stream, "-- EQUIVALENT TAG: << %s >> --\n", get_buff_d_string(name));
  }
  fputs("OUTPUTS: ", stream);
  for (uint32_t m = 0; m < x->rule_lengths[rule]; ++m) {
    clear_d_string(name);
    getDString_alph_o(alph, name, get_at_static_dl2_tab(x->rule_outputs, rule, m));
    fprintf(stream, "/%s", get_buff_d_string(name));
  }
  fputs("\n", stream);
  free_d_string(name);
}
