#include "morphology/bugw_build.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/hooks.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/edit_fso.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "morphology/bugw.h"
#include "morphology/morph_io.h"

namespace {

constexpr uint32_t kEnd = 100000001;

// The state a label sequence reaches in the tree, or 100000000.
uint32_t walk(FSOBJECT *tree, const std::vector<uint32_t> &labels) {
  uint32_t s = 0;
  void *c = tree->getTransX(tree);
  for (uint32_t l : labels) {
    uint32_t next = 100000000;
    for (void *p = tree->firstTransX(tree, c, s); p != nullptr; p = tree->nextTransX(tree, p))
      if (tree->labelX(tree, p, 0) == l) next = tree->arrStateX(tree, p);
    if (next == 100000000) {
      s = next;
      break;
    }
    s = next;
  }
  tree->freeTransX(tree, c);
  return s;
}

}  // namespace

bool build_rules_bugw(FILE *rules, FSOBJECT **main_out, FSOBJECT **names_out) {
  *main_out = *names_out = nullptr;
  ALPH_O *labels_alph = init_default_alph_o(1000);
  ALPH_O *names_alph = init_default_alph_o(100);
  ALPH_O *numbers = init_alph_o_from_type(ALPH_KIND_INT);
  ALPH_O *one[1] = {labels_alph};
  ALPH_O *two[2] = {names_alph, numbers};
  FSOBJECT *main = labels_alph != nullptr ? init_fso_from_model(1, one, 1) : nullptr;
  FSOBJECT *names = names_alph != nullptr && numbers != nullptr ? init_fso_from_model(2, two, 1)
                                                                : nullptr;
  bool ok = main != nullptr && names != nullptr;
  if (ok) {
    main->addState(main);
    names->addState(names);
  }
  std::map<std::string, uint32_t> numbered;
  std::string line;
  uint32_t n = 0;
  while (ok && morph_read_line(rules, line)) {
    ++n;
    std::istringstream in(line);
    std::string name, label;
    if (!(in >> name) || name[0] == '#') continue;
    std::vector<uint32_t> path;
    while (in >> label) path.push_back(inAddString_alph_o(labels_alph, label.c_str()));
    if (path.empty()) {
      morph_report(KX_LEVEL_ERROR, "line %u: %s\n", n, "a rule needs at least one label");
      ok = false;
      break;
    }
    auto [it, fresh] = numbered.emplace(name, static_cast<uint32_t>(numbered.size() + 1));
    const uint32_t rule = it->second;
    const uint32_t reached = walk(main, path);
    if (reached != 100000000 && main->stateType(main, reached) != 0 &&
        static_cast<uint32_t>(main->stateType(main, reached)) != rule) {
      morph_report(KX_LEVEL_ERROR, "line %u: %s\n", n, "these labels already end another rule");
      ok = false;
      break;
    }
    path.push_back(kEnd);
    add_path_tree_fso(main, 0, path.data(), static_cast<int32_t>(rule));
    if (fresh) {
      const uint32_t pair[2] = {inAddString_alph_o(names_alph, name.c_str()), rule};
      names->addState(names);
      const uint32_t end = names->nb_states - 1;
      names->addTrans(names, 0, pair, end);
      names->setStateType(names, end, 5);
    }
  }
  // The automata hold what they use; what none took goes.
  for (ALPH_O *a : {labels_alph, names_alph, numbers})
    if (a != nullptr && a->ref_count == 0) rm_alph_o(a, 0);
  if (!ok) {
    if (main != nullptr) rm_fsobject(main);
    if (names != nullptr) rm_fsobject(names);
    return false;
  }
  *main_out = main;
  *names_out = names;
  return true;
}

BOTUP_GRAM_WORD *build_botup_gram_word(FILE *rules, FILE *top, FILE *sub, WDIC *dic) {
  FSOBJECT *main = nullptr, *names = nullptr;
  const bool ok = build_rules_bugw(rules, &main, &names);
  std::fclose(rules);
  if (!ok) {
    std::fclose(top);
    if (sub != nullptr) std::fclose(sub);
    return nullptr;
  }
  BOTUP_GRAM_WORD *g = init_with_main_fso_botup_gram_word(main);
  bool good = g != nullptr && add_top_fsos_bugw(g, names, top) == 1;
  if (!good && g == nullptr) std::fclose(top);
  if (sub != nullptr) {
    if (good) good = add_sub_fsos_bugw(g, names, sub) == 1;
    else std::fclose(sub);
  }
  rm_fsobject(names);
  if (good && dic != nullptr) set_wdic_botup_gram_word(g, dic);
  if (good) {
    unify_alph_o_bugw(g, g->main, g->alph);
    good = g->main != nullptr && g->main->type == FSO_TYPE_MUL_DIR_4;
    set_internal_state_botup_gram_word(g, "BUGW_COMPLETE");
  }
  if (!good) {
    if (g != nullptr) rm_botup_gram_word(g, 0);
    else rm_fsobject(main);
    return nullptr;
  }
  return g;
}
