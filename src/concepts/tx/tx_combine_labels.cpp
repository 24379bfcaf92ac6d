// The label tables of a grammar pattern and the match automaton of a
// normaliser pattern.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "concepts/tx/tx_combine.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/det_fsobject.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"

namespace {

constexpr uint32_t kAbsent = 100000000;

// A new state's number (layouts differ in what addState answers).
uint32_t new_state(FSOBJECT *fso) {
  const uint32_t n = fso->nb_states;
  fso->addState(fso);
  return n;
}

std::string label_text(ALPH_O *alph, d_string *scratch, uint32_t label) {
  clear_d_string(scratch);
  alph->getDString(alph, scratch, label);
  return std::string(scratch->buffer, scratch->length);
}

// The band-0 labels of the transitions of the states, each text once, in
// the order first met.
template <typename Keep>
std::vector<std::pair<uint32_t, std::string>> labels_of(FSOBJECT *fso, uint32_t first_state,
                                                         uint32_t end_state, Keep keep) {
  ALPH_O *alph = fso->getAlph(fso, 0);
  d_string *scratch = init_d_string(32);
  std::vector<std::pair<uint32_t, std::string>> found;
  std::set<uint32_t> seen;
  void *cursor = fso->getTransX(fso);
  for (uint32_t s = first_state; s < end_state; ++s) {
    for (void *c = fso->firstTransX(fso, cursor, s); c; c = fso->nextTransX(fso, cursor)) {
      uint32_t label = fso->labelX(fso, cursor, 0);
      if (!seen.insert(label).second) continue;
      std::string text = label_text(alph, scratch, label);
      if (keep(text)) found.emplace_back(label, text);
    }
  }
  fso->freeTransX(fso, cursor);
  free_d_string(scratch);
  return found;
}

}  // namespace

int32_t compute_label_type(d_string *label_types, uint32_t *types_length, dl_tab *label_pairs,
                           uint32_t *pairs_count, FSOBJECT *automaton) {
  *types_length = 0;
  *pairs_count = 0;
  if (automaton == nullptr || automaton->nb_states == 0) return 0;
  ALPH_O *alph = automaton->getAlph(automaton, 0);
  if (alph == nullptr) return 0;
  auto starred = labels_of(automaton, 0, 1, [](const std::string &t) { return !t.empty() && t[0] == '*'; });
  auto patterns = labels_of(automaton, 0, automaton->nb_states,
                            [](const std::string &t) { return !t.empty() && t[0] == '!'; });
  std::vector<char> types;
  auto mark = [&](uint32_t label) {
    if (label >= kAbsent) return;
    if (types.size() < label + 1) types.resize(label + 1, 0);
    types[label] = 1;
  };
  for (const auto &[label, text] : starred) {
    mark(alph->inAddString(alph, ("(" + text).c_str()));
    mark(alph->inAddString(alph, (text + ")").c_str()));
  }
  for (const auto &[label, text] : patterns) {
    const std::string rest = text.substr(1);
    uint32_t open = alph->inAddString(alph, ("(*" + rest).c_str());
    uint32_t close = alph->inAddString(alph, ("*" + rest + ")").c_str());
    for (uint32_t i = *pairs_count; i < 2 * label; ++i) set_at_dl_tab(label_pairs, i, 0);
    set_at_dl_tab(label_pairs, 2ull * label, static_cast<int32_t>(open));
    set_at_dl_tab(label_pairs, 2ull * label + 1, static_cast<int32_t>(close));
    if (2 * label + 2 > *pairs_count) *pairs_count = 2 * label + 2;
  }
  memcpy_d_string(label_types, types.data(), types.size());
  *types_length = static_cast<uint32_t>(types.size());
  return 1;
}

FSOBJECT *modify_match_pattern_noramlizer(FSOBJECT *automaton) {
  if (automaton == nullptr) return nullptr;
  FSOBJECT *out = init_fso_from_fso_model(automaton, 1);
  if (out == nullptr) return nullptr;
  const uint32_t states = automaton->nb_states;
  for (uint32_t s = 0; s < states; ++s) {
    out->addState(out);
    out->setStateType(out, s, automaton->stateType(automaton, s));
  }
  ALPH_O *alph = out->getAlph(out, 0);
  const uint32_t word = alph->inAddString(alph, "#w");
  const uint32_t year = alph->inString(alph, "_YEAR", nullptr);
  uint32_t year_path[4] = {kAbsent, kAbsent, kAbsent, kAbsent};
  if (year != kAbsent) {
    const char *texts[4] = {"##", "digit", "year", "?"};
    for (int i = 0; i < 4; ++i) year_path[i] = alph->inAddString(alph, texts[i]);
  }
  void *cursor = automaton->getTransX(automaton);
  for (uint32_t s = 0; s < states; ++s) {
    for (void *c = automaton->firstTransX(automaton, cursor, s); c;
         c = automaton->nextTransX(automaton, cursor)) {
      const uint32_t label = automaton->labelX(automaton, cursor, 0);
      const uint32_t target = automaton->arrStateX(automaton, cursor);
      if (label == year) {
        uint32_t from = s;
        for (int i = 0; i < 4; ++i) {
          uint32_t to = i == 3 ? target : new_state(out);
          out->addTrans(out, from, &year_path[i], to);
          from = to;
        }
        continue;
      }
      uint32_t middle = new_state(out);
      out->addTrans(out, s, &word, middle);
      out->addTrans(out, middle, &label, target);
    }
  }
  automaton->freeTransX(automaton, cursor);
  FSOBJECT *det = det_fsobject(nullptr, out, 1);
  out->rmO(out, 0);
  return det;
}
