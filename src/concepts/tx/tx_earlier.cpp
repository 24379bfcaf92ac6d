// The pieces of the earlier matching path and the pattern data's setters
// that only it reads.
#include "concepts/tx/tx_earlier.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "concepts/tx/tx.h"
#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "concepts/tx/tx_result.h"
#include "tokenize/sent_info.h"

namespace {

// The label of every band of a new transition: the given label on band 0,
// and on the others too (a lattice of several bands carries the same text).
std::vector<uint32_t> label_vector(FSOBJECT *fso, uint32_t label) {
  return std::vector<uint32_t>(std::max<uint32_t>(1, spaceDim_fsobject(fso)), label);
}

void add_labelled(FSOBJECT *fso, uint32_t from, uint32_t label, uint32_t to) {
  const std::vector<uint32_t> labels = label_vector(fso, label);
  fso->addTrans(fso, from, labels.data(), to);
}

uint32_t label_of(FSOBJECT *fso, const char *text) {
  ALPH_O *alph = getAlph_fsobject(fso, 0);
  return alph ? inAddString_alph_o(alph, text) : 100000000u;
}

// The items of one information text: up to each comma.
std::vector<std::string> items_of(const char *info) {
  std::vector<std::string> out;
  std::string item;
  for (const char *p = info;; ++p) {
    if (*p == ',' || *p == '\0') {
      if (!item.empty()) out.push_back(item);
      item.clear();
      if (*p == '\0') break;
    } else {
      item += *p;
    }
  }
  return out;
}

struct Transition {
  std::vector<uint32_t> labels;
  uint32_t target;
};

}  // namespace

uint32_t match_lines_tx(FILE *out, FILE *in, tx_result *result, tx_data *data,
                        tx_context *context, tx_engine *engine) {
  d_string *line = init_d_string(1000);
  uint32_t lines = 0;
  while (d_string_fgets(line, in)) {
    match_analyze_tx(result, line->buffer, data, context, engine);
    display_tx_result(out, result, context, data);
    ++lines;
  }
  free_d_string(line);
  return lines;
}

uint32_t match_file_tx(FILE *out, void *, tx_result *result, tx_data *data, tx_context *context,
                       tx_engine *engine) {
  return match_lines_tx(out, stdin, result, data, context, engine);
}

uint32_t match_file_tx_new(FILE *out, void *, tx_result *result, tx_data *data,
                           tx_context *context, tx_engine *engine) {
  return match_lines_tx(out, stdin, result, data, context, engine);
}

void set_default_context_tx_data(tx_data *data, tx_context *context) {
  if (data->default_context == context) return;
  if (data->default_context) rm_tx_context(data->default_context, data->owner);
  data->default_context = context;
  if (context) ++context->ref_count;
}

int32_t add_stopwords_tx(tx_data *data, const char *path) {
  hash_string *words = path ? build_membership_from_file_hash_string(path) : nullptr;
  if (words == nullptr) return 0;
  static_hash_string *frozen = hash_string_to_static_hash_string(words);
  rm_hash_string(words, 0);
  if (frozen == nullptr) return 0;
  if (data->stopwords) rm_static_hash_string(data->stopwords, 0);
  data->stopwords = frozen;
  return 1;
}

void insert_level_marker(FSOBJECT *lattice, uint32_t pattern, uint32_t from, uint32_t to,
                         const tx_data *data) {
  if (data->pattern_labels == nullptr || pattern >= data->nb_patterns) return;
  // A span whose words have no state (a match beyond the lattice) marks
  // nothing.
  if (from >= nbStates_fsobject(lattice) || to >= nbStates_fsobject(lattice)) return;
  add_labelled(lattice, from, static_cast<uint32_t>(data->pattern_labels[pattern]), to);
}

void add_semantic_words_fso_tx(FSOBJECT *lattice, uint32_t nb_matches, const int32_t *spans,
                               const char *infos, const int32_t *word_states, const sent_info *,
                               tag_engine *) {
  const char *info = infos;
  for (uint32_t i = 0; i < nb_matches; ++i) {
    const auto from = static_cast<uint32_t>(word_states[spans[2 * i]]);
    const auto to = static_cast<uint32_t>(word_states[spans[2 * i + 1] + 1]);
    for (const std::string &item : items_of(info))
      add_labelled(lattice, from, label_of(lattice, item.c_str()), to);
    info += std::strlen(info) + 1;
  }
}

void add_semantic_words_fso_tx_old(FSOBJECT *lattice, uint32_t nb_matches, const int32_t *spans,
                                   const char *infos, const int32_t *word_states,
                                   const sent_info *sentence, tag_engine *) {
  const uint32_t end_label = label_of(lattice, "_s");
  const char *info = infos;
  for (uint32_t i = 0; i < nb_matches; ++i) {
    const int32_t first = spans[2 * i];
    const int32_t last = spans[2 * i + 1];
    const auto from = static_cast<uint32_t>(word_states[first]);
    for (const std::string &item : items_of(info)) {
      // The item, then a copy of each word, then "_s" back to the lattice.
      add_labelled(lattice, from, label_of(lattice, item.c_str()), lattice->nb_states);
      for (int32_t w = first; w <= last; ++w) {
        const uint32_t here = lattice->addState(lattice);
        add_labelled(lattice, here, label_of(lattice, si_word(sentence, static_cast<uint32_t>(w))),
                     lattice->nb_states);
      }
      const uint32_t tail = lattice->addState(lattice);
      add_labelled(lattice, tail, end_label, static_cast<uint32_t>(word_states[last + 1]));
    }
    info += std::strlen(info) + 1;
  }
}

int32_t pseudo_acyclic_minimize_fso(FSOBJECT *out, FSOBJECT *in, tag_engine *) {
  out->clear(out);
  const uint32_t n = in->nb_states;
  const uint32_t bands = std::max<uint32_t>(1, spaceDim_fsobject(in));
  std::vector<std::vector<Transition>> outgoing(n);
  std::vector<std::vector<uint32_t>> incoming(n);
  void *cursor = in->getTransX(in);
  std::vector<uint32_t> labels(bands);
  for (uint32_t s = 0; s < n; ++s) {
    for (void *c = in->firstTransX(in, cursor, s); c; c = in->nextTransX(in, cursor)) {
      in->labelsX(in, labels.data(), cursor);
      const uint32_t target = in->arrStateX(in, cursor);
      if (target >= n) continue;
      outgoing[s].push_back({labels, target});
      incoming[target].push_back(s);
    }
  }
  in->freeTransX(in, cursor);
  // Only the states reached from the start take part: a best-path search
  // leaves the states it pruned behind, without transitions.
  std::vector<uint8_t> reached(n, 0);
  std::vector<uint32_t> todo;
  if (n > 0) {
    reached[0] = 1;
    todo.push_back(0);
  }
  while (!todo.empty()) {
    const uint32_t s = todo.back();
    todo.pop_back();
    for (const Transition &t : outgoing[s])
      if (!reached[t.target]) {
        reached[t.target] = 1;
        todo.push_back(t.target);
      }
  }
  const auto reached_count = static_cast<size_t>(std::count(reached.begin(), reached.end(), 1));
  for (uint32_t s = 0; s < n; ++s) {
    if (!reached[s]) outgoing[s].clear();
    incoming[s].erase(std::remove_if(incoming[s].begin(), incoming[s].end(),
                                     [&](uint32_t from) { return !reached[from]; }),
                      incoming[s].end());
  }
  // Heights from the final states without transitions, taken in order
  // once every target of a state has its height.
  std::vector<int64_t> height(n, -1);
  std::vector<uint32_t> pending(n);
  std::multimap<int64_t, uint32_t> ready;
  for (uint32_t s = 0; s < n; ++s) {
    if (!reached[s]) continue;
    pending[s] = static_cast<uint32_t>(outgoing[s].size());
    if (pending[s] == 0) {
      if (in->stateType(in, s) == 0) return 0;  // a dead end: not the expected shape
      height[s] = 0;
      ready.emplace(0, s);
    }
  }
  std::vector<uint32_t> order;
  while (!ready.empty()) {
    const uint32_t s = ready.begin()->second;
    ready.erase(ready.begin());
    order.push_back(s);
    for (uint32_t p : incoming[s]) {
      height[p] = std::max(height[p], height[s] + 1);
      if (--pending[p] == 0) ready.emplace(height[p], p);
    }
  }
  if (order.size() != reached_count) return 0;  // a cycle
  std::vector<uint32_t> representative(n);
  for (uint32_t s = 0; s < n; ++s) representative[s] = s;
  // States of one height merge when their redirected transitions agree,
  // all of them: two states that agree only on a first pair lead to
  // different paths, and merging them would add paths to the lattice.
  std::map<std::pair<int64_t, std::vector<uint32_t>>, uint32_t> runs;
  for (uint32_t s : order) {
    if (outgoing[s].empty()) continue;
    std::vector<std::vector<uint32_t>> pairs;
    for (Transition &t : outgoing[s]) {
      t.target = representative[t.target];
      pairs.push_back(t.labels);
      pairs.back().push_back(t.target);
    }
    std::sort(pairs.begin(), pairs.end());
    std::vector<uint32_t> flat;
    for (const std::vector<uint32_t> &p : pairs) flat.insert(flat.end(), p.begin(), p.end());
    const auto key = std::make_pair(height[s], std::move(flat));
    const auto found = runs.find(key);
    if (found == runs.end()) runs.emplace(key, s);
    else representative[s] = found->second;
  }
  std::vector<uint32_t> out_labels(std::max<uint32_t>(1, spaceDim_fsobject(out)));
  for (uint32_t s = 0; s < n; ++s) out->addState(out);
  for (uint32_t s = 0; s < n; ++s) {
    out->setStateType(out, s, reached[s] && height[s] == 0 ? in->stateType(in, s) : 0);
    if (representative[s] != s) continue;
    for (const Transition &t : outgoing[s]) {
      for (size_t b = 0; b < out_labels.size(); ++b)
        out_labels[b] = b < t.labels.size() ? t.labels[b] : t.labels[0];
      out->addTrans(out, s, out_labels.data(), t.target);
    }
  }
  return 1;
}

void copy_first_path_in_fso(FSOBJECT *, uint32_t, void *, void *, void *, uint32_t, uint32_t) {
  pup_exeption(KX_LEVEL_ERROR, "pos == 0\n");
}
