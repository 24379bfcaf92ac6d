#include "morphology/hntagger_build.h"

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/hash_long.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_dic.h"
#include "morphology/morph_io.h"

namespace {

void drop_rules(hntagger *t) {
  kx_free(t->rule_weights);
  kx_free(t->rule_lengths);
  if (t->rule_outputs != nullptr) rm_static_dl2_tab(t->rule_outputs, t->rule_outputs->owner);
  if (t->rule_inputs != nullptr) rm_static_dl2_tab(t->rule_inputs, t->rule_inputs->owner);
  if (t->rule_aut != nullptr) rm_fsobject(t->rule_aut);
  t->rule_weights = t->rule_lengths = nullptr;
  t->rule_outputs = t->rule_inputs = nullptr;
  t->rule_aut = nullptr;
  t->nb_rules = 0;
}

bool is_blank_line(const std::string &line) {
  for (char c : line)
    if (!isspace(static_cast<unsigned char>(c))) return c == '#';
  return true;
}

}  // namespace

int32_t set_rules_hntagger(hntagger *t, const char *path) {
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    morph_report(KX_LEVEL_ERROR, "Unable to open %s.", path);
    return 0;
  }
  ALPH_O *alph = t->dic->tags_alph;
  struct rule {
    uint32_t weight;
    std::vector<int32_t> inputs, outputs;
  };
  std::vector<rule> rules;
  std::unordered_set<std::string> seen;
  std::string line;
  int number = 0;
  bool ok = true;
  while (ok && morph_read_line(in, line)) {
    ++number;
    if (is_blank_line(line)) continue;
    std::istringstream words(line);
    std::string weight, pair;
    words >> weight;
    rule r;
    char *end = nullptr;
    r.weight = static_cast<uint32_t>(strtoul(weight.c_str(), &end, 10));
    ok = !weight.empty() && end != nullptr && *end == 0;
    while (ok && words >> pair) {
      size_t slash = pair.rfind('/');
      if (slash == std::string::npos || slash == 0 || slash + 1 == pair.size()) {
        ok = false;
        break;
      }
      std::string input = pair.substr(0, slash), output = pair.substr(slash + 1);
      // "*" leaves the position's word as it is (a context only).
      const bool keep = output == "*";
      if (!keep && output[0] != ':') output = ":" + output;
      uint32_t out = keep ? static_cast<uint32_t>(HNTAGGER_NONE)
                          : inString_alph_o(alph, output.c_str(), nullptr);
      uint32_t inp = input[0] == ':' ? inString_alph_o(alph, input.c_str(), nullptr)
                                     : inAddString_alph_o(alph, input.c_str());
      if ((!keep && out == static_cast<uint32_t>(HNTAGGER_NONE)) ||
          inp == static_cast<uint32_t>(HNTAGGER_NONE)) {
        morph_report(KX_LEVEL_ERROR, "Unknown tag in rule line %d: %s", number, line.c_str());
        fclose(in);
        return 0;
      }
      r.inputs.push_back(static_cast<int32_t>(inp));
      r.outputs.push_back(static_cast<int32_t>(out));
    }
    if (!ok || r.inputs.empty()) {
      morph_report(KX_LEVEL_ERROR, "Bad rule line %d: %s", number, line.c_str());
      fclose(in);
      return 0;
    }
    std::string key(reinterpret_cast<const char *>(r.inputs.data()), r.inputs.size() * 4);
    if (!seen.insert(key).second) {
      morph_report(KX_LEVEL_ERROR, "Repeated rule input on line %d: %s", number, line.c_str());
      fclose(in);
      return 0;
    }
    rules.push_back(std::move(r));
  }
  fclose(in);
  drop_rules(t);
  if (rules.empty()) return 1;
  const uint32_t n = static_cast<uint32_t>(rules.size());
  t->rule_weights = static_cast<uint32_t *>(kx_alloc0((n + 1) * 4ull));
  t->rule_lengths = static_cast<uint32_t *>(kx_alloc0((n + 1) * 4ull));
  t->rule_outputs = init_semi_static_dl2_tab(n);
  t->rule_inputs = init_semi_static_dl2_tab(n);
  AT_L44 *aut = init_at_l44(100);
  add_state_at_l44(aut);
  std::vector<uint32_t> labels;
  for (uint32_t r = 0; r < n; ++r) {
    t->rule_weights[r] = rules[r].weight;
    t->rule_lengths[r] = static_cast<uint32_t>(rules[r].inputs.size());
    add_row_static_dl2_tab(t->rule_outputs, rules[r].outputs.data(), t->rule_lengths[r]);
    add_row_static_dl2_tab(t->rule_inputs, rules[r].inputs.data(), t->rule_lengths[r]);
    labels.assign(rules[r].inputs.begin(), rules[r].inputs.end());
    labels.push_back(HNTAGGER_END);
    add_path_tree_at_l44(aut, 0, labels.data(), static_cast<int32_t>(r + 1));
  }
  freeze_static_dl2_tab(t->rule_outputs);
  freeze_static_dl2_tab(t->rule_inputs);
  t->rule_aut = at_l44_to_fsobject(aut);
  t->nb_rules = n;
  return 1;
}

int32_t set_syntax_hntagger(hntagger *t, const char *path) {
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    morph_report(KX_LEVEL_ERROR, "Unable to open %s.", path);
    return 0;
  }
  ALPH_O *alph = t->dic->tags_alph;
  for (const char *s : {"##", "WORD", "CAN"}) inAddString_alph_o(alph, s);
  hash_long *index = init_hash_long(1000);
  dl_tab *lists = init_dl_tab(1000);
  uint32_t used = 0;
  std::string line;
  bool ok = true;
  while (ok && morph_read_line(in, line)) {
    size_t blank = line.find_first_of(" \t");
    std::string name = line.substr(0, blank);
    if (name.empty()) continue;
    uint32_t code = inAddString_alph_o(alph, name.c_str());
    if (get_info_hash_long(code, index) != static_cast<uint32_t>(HNTAGGER_NONE)) {
      morph_report(KX_LEVEL_ERROR, "%s redefined.", name.c_str());
      ok = false;
      break;
    }
    add_elt_hash_long(index, code, used);
    if (blank != std::string::npos) {
      size_t i = line.find_first_not_of(" \t", blank);
      while (i != std::string::npos && i < line.size()) {
        size_t slash = line.find('/', i);
        std::string symbol = line.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
        if (!symbol.empty())
          set_at_dl_tab(lists, used++, static_cast<int32_t>(inAddString_alph_o(alph, symbol.c_str())));
        i = slash == std::string::npos ? slash : slash + 1;
      }
    }
    set_at_dl_tab(lists, used++, HNTAGGER_NONE);
  }
  fclose(in);
  if (!ok) {
    rm_hash_long(index, 0);
    free_dl_tab(lists);
    return 0;
  }
  lists->size = used;  // the lists are exactly the runs written
  if (t->syntax_index != nullptr) rm_static_hash_long(t->syntax_index, t->syntax_index->owner);
  if (t->syntax_lists != nullptr) free_dl_tab(t->syntax_lists);
  t->syntax_index = hash_long_to_static_hash_long(index);
  t->syntax_lists = lists;
  rm_hash_long(index, 0);
  return 1;
}
