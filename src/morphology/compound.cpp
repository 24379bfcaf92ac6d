// Compound analysis: the boundary search, parts and their analyses, stems.
#include "morphology/compound.h"

#include <cstring>
#include <queue>
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/transduce_fso.h"
#include "morphology/mdic.h"
#include "tokenize/classifier.h"

namespace {

constexpr float kLetterCost = -0.05f;
constexpr float kBoundaryCost = 0.1f;

struct search_node {
  int32_t pos;
  int32_t state;
  int32_t bounds;
  float cost;
  int32_t parent;  // -1 for the start node
  uint32_t label;  // the label that led here
  uint32_t seq;    // insertion order, so that equal costs leave in a fixed order
};

struct by_cost {
  const std::vector<search_node> *nodes;
  bool operator()(int32_t a, int32_t b) const {
    const search_node &x = (*nodes)[a], &y = (*nodes)[b];
    if (x.cost != y.cost) return x.cost > y.cost;
    return x.seq > y.seq;
  }
};

// Calls f(arrival) for every transition of the state with the band-0 label.
template <class F>
void each_labelled(FSOBJECT *fso, void *cursor, uint32_t state, uint32_t label, F f) {
  if (fso->firstTransLetX != nullptr && fso->nextTransLetX != nullptr) {
    for (void *c = fso->firstTransLetX(fso, cursor, state, label, 0); c != nullptr;
         c = fso->nextTransLetX(fso, c, label, 0))
      f(fso->arrStateX(fso, c));
    return;
  }
  std::vector<uint32_t> to;
  for (void *c = fso->firstTransX(fso, cursor, state); c != nullptr; c = fso->nextTransX(fso, c)) {
    uint32_t l;
    fso->labelsX(fso, &l, c);
    if (l == label) to.push_back(fso->arrStateX(fso, c));
  }
  for (uint32_t s : to) f(s);
}

// The search of both variants. `nosimple`: "#" and "@" from every state,
// and the last letter refused while no boundary was crossed.
int32_t search(d_string *parts, int32_t *count, std::vector<int32_t> *states, const char *word,
               bool refuse_whole, bool nosimple, FSOBJECT *fso) {
  if (fso == nullptr || fso->nb_states == 0 || fso->getTransX == nullptr) return 0;
  const int32_t length = static_cast<int32_t>(std::strlen(word));
  const float threshold = static_cast<float>(length) * kLetterCost + 0.00005f;
  std::vector<search_node> nodes;
  nodes.reserve(256);
  std::priority_queue<int32_t, std::vector<int32_t>, by_cost> heap(by_cost{&nodes});
  uint32_t seq = 0;
  size_t in_heap = 0;
  auto insert = [&](search_node n) {
    if (in_heap >= GCOMPOUND_MAX_NODES) return;  // a full heap drops the rest
    n.seq = seq++;
    nodes.push_back(n);
    heap.push(static_cast<int32_t>(nodes.size() - 1));
    ++in_heap;
  };
  void *cursor = fso->getTransX(fso);
  if (cursor == nullptr) return 0;
  insert({0, 0, 0, 0.0f, -1, 0, 0});
  int32_t winner = -1;
  while (!heap.empty()) {
    const int32_t i = heap.top();
    heap.pop();
    --in_heap;
    const search_node n = nodes[i];
    if (n.pos == length) {
      if (fso->stateType(fso, static_cast<uint32_t>(n.state)) != 0) {
        winner = i;
        break;
      }
      continue;
    }
    const auto letter = static_cast<unsigned char>(word[n.pos]);
    if (!(nosimple && n.pos == length - 1 && n.bounds == 0)) {
      each_labelled(fso, cursor, static_cast<uint32_t>(n.state), letter, [&](uint32_t to) {
        float cost = n.cost + kLetterCost;
        if (refuse_whole && cost <= threshold) cost = 1000.0f;
        insert({n.pos + 1, static_cast<int32_t>(to), n.bounds, cost, i, letter, 0});
      });
    }
    for (uint32_t b : {GCOMPOUND_BOUNDARY, GCOMPOUND_VOWEL_BOUNDARY}) {
      if (b == GCOMPOUND_BOUNDARY && n.state == 0 && !nosimple) continue;
      each_labelled(fso, cursor, static_cast<uint32_t>(n.state), b, [&](uint32_t to) {
        insert({n.pos, static_cast<int32_t>(to), n.bounds + 1, n.cost + kBoundaryCost, i, b, 0});
      });
    }
  }
  fso->freeTransX(fso, cursor);
  if (winner < 0) return 0;
  std::vector<int32_t> path;
  for (int32_t k = winner; nodes[k].parent >= 0; k = nodes[k].parent) path.push_back(k);
  clear_d_string(parts);
  if (states != nullptr) states->clear();
  int32_t boundaries = 0;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const search_node &n = nodes[*it];
    d_string_add_char(parts, static_cast<char>(n.label));
    if (n.label == GCOMPOUND_BOUNDARY || n.label == GCOMPOUND_VOWEL_BOUNDARY) {
      ++boundaries;
      if (states != nullptr) states->push_back(nodes[n.parent].state);
    }
  }
  if (states != nullptr) states->push_back(nodes[winner].state);
  *count = boundaries + 1;
  return 1;
}

std::string lower_of(const mdic *md, const char *word) {
  std::string s(word);
  if (md->tolower_tab != nullptr)
    for (char &c : s) c = static_cast<char>(md->tolower_tab[static_cast<unsigned char>(c)]);
  return s;
}

// The word the analysis works on.
std::string normalised(const mdic *md, const char *word, bool raw) {
  if (raw) return word;
  if (md->normalizer_fso != nullptr) {
    d_string *out = init_d_string(std::strlen(word) + 16);
    d_string *label = init_d_string(16);
    std::string s = word;
    if (sequ_transduce_ascii_fso(out, word, md->normalizer_fso, 0, 1, label) != 100000000u)
      s.assign(out->buffer, out->length);
    free_d_string(out);
    free_d_string(label);
    return s;
  }
  return lower_of(md, word);
}

// Lengths of the word's prefixes that are dictionary words, shortest first.
std::vector<size_t> word_prefixes(const mdic *md, const std::string &w) {
  std::vector<size_t> out;
  FSOBJECT *fso = md->fso;
  int64_t state = 0;
  for (size_t i = 0; i < w.size() && state >= 0; ++i) {
    state = walk_mdic(md, static_cast<uint32_t>(state), w.data() + i, 1);
    if (state >= 0 && fso->stateType(fso, static_cast<uint32_t>(state)) != 0) out.push_back(i + 1);
  }
  return out;
}

bool is_word(const mdic *md, const std::string &w) {
  const int64_t s = walk_mdic(md, 0, w.data(), static_cast<uint32_t>(w.size()));
  return s >= 0 && md->fso->stateType(md->fso, static_cast<uint32_t>(s)) != 0;
}

// The classifier's text for the entry, when it holds the entry.
bool entry_of(const classifier *cl, const std::string &key, std::string *text) {
  if (cl == nullptr) return false;
  d_string *out = init_d_string(32);
  classifier_engine *engine = init_classifier_engine();
  bool found = lookup_string_entry_classifier(out, key.c_str(), 0, cl, engine) > 0;
  if (found) {
    text->assign(out->buffer, std::strlen(out->buffer));
  } else if (lookup_entry_classifier(key.c_str(), 0, cl) > 0) {
    found = true;
    *text = key;
  }
  rm_classifier_engine(engine, 0);
  free_d_string(out);
  return found;
}

std::vector<std::string> split_at(const std::string &text, char c) {
  std::vector<std::string> out;
  size_t i = 0;
  for (;;) {
    size_t j = text.find(c, i);
    out.push_back(text.substr(i, j == std::string::npos ? std::string::npos : j - i));
    if (j == std::string::npos) break;
    i = j + 1;
  }
  return out;
}

// Cuts by a split-table value read in base 100: digits lowest first, each
// less one, are cut positions (at most four).
std::vector<std::string> split_by_value(const std::string &part, uint32_t v) {
  std::vector<std::string> out;
  size_t previous = 0;
  for (int k = 0; k < 4 && v != 0; ++k, v /= 100) {
    const uint32_t d = v % 100;
    size_t cut = d == 0 ? 0 : d - 1;
    if (cut > part.size()) cut = part.size();
    out.push_back(cut > previous ? part.substr(previous, cut - previous) : std::string());
    if (cut > previous) previous = cut;
  }
  out.push_back(part.substr(previous));
  return out;
}

std::vector<std::string> split_parts(const mdic *md, const std::vector<std::string> &parts,
                                     bool split) {
  if (!split) return parts;
  std::vector<std::string> out;
  if (md->split_cls != nullptr) {
    for (const auto &p : parts) {
      std::string text;
      if (entry_of(md->extra_split_cls, p, &text) || entry_of(md->split_cls, p, &text)) {
        for (auto &piece : split_at(text, ':')) out.push_back(piece);
      } else {
        out.push_back(p);
      }
    }
    return out;
  }
  if (md->split_tab != nullptr) {
    for (const auto &p : parts) {
      const uint32_t v = isin_at_dir_13(p.c_str(), md->split_tab);
      if (v == 100000000u || v == 0) {
        out.push_back(p);
      } else {
        for (auto &piece : split_by_value(p, v)) out.push_back(piece);
      }
    }
    return out;
  }
  return parts;
}

// The parts of a word, before splitting; empty when it cannot be covered.
std::vector<std::string> find_parts(const mdic *md, const std::string &w, bool refuse_whole) {
  std::vector<size_t> prefixes = word_prefixes(md, w);
  if (!prefixes.empty() && prefixes.back() == w.size()) {
    if (!refuse_whole) return {w};
    prefixes.pop_back();
  }
  for (size_t len : prefixes) {
    if (len < w.size() && w[len] == '-') {
      if (is_word(md, w.substr(len + 1))) return split_at(w, '-');
      break;
    }
  }
  std::string closed = w;
  const size_t hyphen = closed.find('-', 3);
  if (hyphen != std::string::npos) closed.erase(hyphen, 1);
  d_string *labels = init_d_string(closed.size() * 2 + 2);
  int32_t count = 0;
  std::vector<std::string> out;
  if (search(labels, &count, nullptr, closed.c_str(), refuse_whole, false, md->fso))
    out = split_at(std::string(labels->buffer, labels->length), '#');
  free_d_string(labels);
  return out;
}

std::string lookup_text(const mdic *md, const std::string &w, bool bang, bool words_only) {
  d_string *out = init_d_string(64);
  const int32_t n = words_only
                        ? lookup_word_nogermanic_mdic_words_only(out, w.c_str(), md, bang)
                        : lookup_word_nogermanic_mdic(out, w.c_str(), md, bang);
  std::string s = n > 0 ? std::string(out->buffer, out->length) : std::string();
  free_d_string(out);
  return s;
}

std::string analysis_of(const mdic *md, const std::string &part, bool first, bool last,
                        bool words_only) {
  std::string form = part, text;
  auto prefix_entry = [&](const std::string &w, std::string *t) {
    return md->prefix_cls != nullptr &&
           (entry_of(md->extra_prefix_cls, w, t) || entry_of(md->prefix_cls, w, t));
  };
  if (md->spelling_cls == nullptr) {
    if (!last && prefix_entry(part, &text)) return text + ":PREFIX";
  } else {
    std::string current;
    if (entry_of(md->spelling_cls, part, &current)) form = current;
  }
  std::string a = lookup_text(md, form, !first, words_only);
  if (!a.empty()) return a;
  if (md->spelling_cls != nullptr && !last && prefix_entry(form, &text)) return text + ":PREFIX";
  return form + (last ? ":SUFFIX" : ":PREFIX");
}

int32_t analyze(d_string *parts_out, d_string *analyses, const char *word, const mdic *md,
                bool split, bool refuse_whole, bool raw, bool words_only) {
  if (md == nullptr || md->fso == nullptr) return 0;
  const std::string w = normalised(md, word, raw);
  std::vector<std::string> parts = find_parts(md, w, refuse_whole);
  // A word the dictionary holds only as written (a proper name such as
  // "Mary", whose lowered form is no word) is that one part, rather than
  // no analysis at all.
  if (parts.empty() && !refuse_whole && w != word && is_word(md, word)) parts = {word};
  if (words_only) {
    clear_d_string(parts_out);
    clear_d_string(analyses);
  }
  if (parts.empty()) return 0;
  parts = split_parts(md, parts, split);
  clear_d_string(parts_out);
  clear_d_string(analyses);
  const size_t n = parts.size();
  for (size_t j = 0; j < n; ++j) {
    memcat_d_string(parts_out, parts[j].data(), parts[j].size() + 1);
    std::string a = analysis_of(md, parts[j], j == 0, j + 1 == n, words_only);
    if (words_only) {
      const size_t colon = a.find(':');
      if (j > 0) d_string_add_char(analyses, '#');
      memcat_d_string(analyses, a.data(), colon == std::string::npos ? a.size() : colon);
    } else {
      memcat_d_string(analyses, a.data(), a.size() + 1);
    }
  }
  if (words_only) d_string_add_char(analyses, '\0');
  // The texts hold their 0 bytes; the length counts them, as the parts do.
  return static_cast<int32_t>(n);
}

// The first root a part gives (bang lookup past the first part), or the part.
std::string first_root(const mdic *md, const std::string &part, bool bang) {
  std::string a = lookup_text(md, part, bang, false);
  if (a.empty()) return part;
  return a.substr(0, a.find(':'));
}

void put_pieces(d_string *out, const std::vector<std::string> &pieces) {
  clear_d_string(out);
  for (const auto &p : pieces) memcat_d_string(out, p.data(), p.size() + 1);
}

// Pieces of a decomposed word: every part but the last, then the last
// part's first root.
std::vector<std::string> stem_pieces(const mdic *md, const std::string &lower,
                                     const std::string &labels) {
  std::vector<std::string> parts = split_at(labels, '#');
  if (parts.size() == 1) {
    d_string *root = init_d_string(32);
    std::string s = get_single_root_mdic(root, lower.c_str(), md) > 0
                        ? std::string(root->buffer, root->length)
                        : lower;
    free_d_string(root);
    return {s};
  }
  parts.back() = first_root(md, parts.back(), true);
  return parts;
}

int32_t finish_stems(d_string *out, const mdic *md, std::vector<std::string> pieces) {
  if (md->split_cls != nullptr) {
    std::vector<std::string> split;
    for (const auto &p : pieces) {
      std::string text;
      if (entry_of(md->split_cls, p, &text)) {
        for (auto &piece : split_at(text, ':')) split.push_back(piece);
      } else {
        split.push_back(p);
      }
    }
    pieces = split;
  }
  put_pieces(out, pieces);
  if (pieces.empty()) clear_d_string(out);
  return static_cast<int32_t>(pieces.size());
}

}  // namespace

int32_t decode_factor_germanic_fso(d_string *parts, int32_t *count, std::vector<int32_t> *states,
                                   const char *word, int32_t refuse_whole, FSOBJECT *fso,
                                   mrph_engine *) {
  return search(parts, count, states, word, refuse_whole != 0, false, fso);
}

int32_t decode_factor_nosimple_words_germanic_fso(d_string *parts, int32_t *count,
                                                  std::vector<int32_t> *states, const char *word,
                                                  FSOBJECT *fso, mrph_engine *) {
  return search(parts, count, states, word, false, true, fso);
}

int32_t analyze_gcompound_internal_mdic(d_string *parts, d_string *analyses, const char *word,
                                        const mdic *md, mrph_engine *, int32_t split,
                                        int32_t refuse_whole, int32_t raw) {
  return analyze(parts, analyses, word, md, split != 0, refuse_whole != 0, raw != 0, false);
}

int32_t analyze_gcompound_internal_mdic_words_only(d_string *parts, d_string *analyses,
                                                   const char *word, const mdic *md,
                                                   mrph_engine *, int32_t split,
                                                   int32_t refuse_whole, int32_t raw) {
  return analyze(parts, analyses, word, md, split != 0, refuse_whole != 0, raw != 0, true);
}

int32_t analyze_gcompound_mdic(d_string *parts, d_string *analyses, const char *word,
                               const mdic *md, mrph_engine *pool, int32_t split) {
  return analyze_gcompound_internal_mdic(parts, analyses, word, md, pool, split, 0, 0);
}

int32_t analyze_gcompound_mdic_words_only(d_string *parts, d_string *analyses, const char *word,
                                          const mdic *md, mrph_engine *pool, int32_t split) {
  return analyze_gcompound_internal_mdic_words_only(parts, analyses, word, md, pool, split, 0, 0);
}

int32_t display_analyze_gcompound_mdic() { return 0; }

int32_t analyze_gcompound_mdic_old(d_string *parts_out, d_string *analyses, const char *word,
                                   const mdic *md, mrph_engine *, int32_t split) {
  if (md == nullptr || md->fso == nullptr) return 0;
  const std::string w = lower_of(md, word);
  clear_d_string(parts_out);
  clear_d_string(analyses);
  if (is_word(md, w)) {
    memcat_d_string(parts_out, w.data(), w.size() + 1);
    const std::string a = lookup_text(md, w, false, false);
    memcat_d_string(analyses, a.data(), a.size() + 1);
    return 1;
  }
  d_string *labels = init_d_string(w.size() * 2 + 2);
  int32_t count = 0;
  std::vector<std::string> parts;
  if (search(labels, &count, nullptr, w.c_str(), false, false, md->fso))
    parts = split_at(std::string(labels->buffer, labels->length), '#');
  free_d_string(labels);
  if (parts.size() < 2) return 0;
  // A part's analysis: a prefix entry before the last part, else its
  // current spelling looked up from the initial state.
  auto analysis = [&](const std::string &part, bool last, const char *unknown) {
    std::string text;
    if (!last && entry_of(md->prefix_cls, part, &text)) return text + ":PREFIX";
    std::string form = part;
    if (entry_of(md->spelling_cls, part, &text)) form = text;
    std::string a = lookup_text(md, form, false, false);
    return a.empty() ? form + unknown : a;
  };
  int32_t n = 0;
  for (size_t j = 0; j < parts.size(); ++j) {
    const bool last = j + 1 == parts.size();
    std::string entry;
    std::vector<std::pair<std::string, std::string>> out;
    if (split && md->split_cls != nullptr &&
        entry_of(md->split_cls, first_root(md, parts[j], j > 0), &entry)) {
      // The entry's pieces are analysed again; the final piece takes the
      // rest of the part.
      std::vector<std::string> pieces = split_at(entry, ':');
      size_t used = 0;
      for (size_t k = 0; k + 1 < pieces.size(); ++k) {
        out.emplace_back(pieces[k], analysis(pieces[k], false, ":PREFIX"));
        used += pieces[k].size();
      }
      const std::string rest = used < parts[j].size() ? parts[j].substr(used) : pieces.back();
      out.emplace_back(rest, analysis(rest, true, ":SUFFIX"));
    } else {
      out.emplace_back(parts[j], analysis(parts[j], last, ":PREFIX"));
    }
    for (const auto &[part, a] : out) {
      memcat_d_string(parts_out, part.data(), part.size() + 1);
      memcat_d_string(analyses, a.data(), a.size() + 1);
      ++n;
    }
  }
  return n;
}

int32_t get_root_from_num_mdic(d_string *out, const char *word, int32_t code, const mdic *md) {
  if (code == 100000000 || md->morpho_dic == nullptr || code <= 0 ||
      static_cast<uint32_t>(code) > md->morpho_dic->nb_codes)
    return 0;
  const morpho_dic *t = md->morpho_dic;
  const uint32_t index = static_cast<uint32_t>(code) - 1;
  const uint32_t n = t->suffix_counts[t->item_offsets[index]];
  const size_t length = std::strlen(word);
  clear_d_string(out);
  if (n > length) {
    char text[1200];
    std::snprintf(text, sizeof text,
                  "The word \"%.1000s\" is shorter than the number of letters (%u) to remove\n",
                  word, n);
    kx_exception(KX_LEVEL_ERROR, text);
    return 1;
  }
  memcpy_d_string(out, word, length - n);
  const char *p = t->code_text + t->code_offsets[index];
  const char *end = p;
  while (*end != 0 && *end != ':' && *end != t->separator) ++end;
  memcat_d_string(out, p, static_cast<uint64_t>(end - p));
  return 1;
}

int32_t istem_germanic_mdic(d_string *out, const char *word, const mdic *md, void *,
                            mrph_engine *) {
  if (md == nullptr || md->fso == nullptr) return 0;
  const std::string lower = lower_of(md, word);
  const int64_t state = walk_mdic(md, 0, lower.data(), static_cast<uint32_t>(lower.size()));
  const int32_t type =
      state >= 0 ? md->fso->stateType(md->fso, static_cast<uint32_t>(state)) : 0;
  if (type != 0) {
    d_string *root = init_d_string(32);
    get_root_from_num_mdic(root, lower.c_str(), type, md);
    std::string s(root->buffer, root->length);
    free_d_string(root);
    return finish_stems(out, md, {s});
  }
  d_string *labels = init_d_string(lower.size() * 2 + 2);
  int32_t count = 0;
  std::vector<std::string> pieces;
  if (search(labels, &count, nullptr, lower.c_str(), false, false, md->fso))
    pieces = stem_pieces(md, lower, std::string(labels->buffer, labels->length));
  free_d_string(labels);
  if (pieces.empty()) {
    clear_d_string(out);
    return 0;
  }
  return finish_stems(out, md, pieces);
}

int32_t istem_2_germanic_mdic(d_string *out, const char *word, const mdic *md, void *,
                              mrph_engine *) {
  if (md == nullptr || md->fso == nullptr) return 0;
  const std::string lower = lower_of(md, word);
  for (size_t len : word_prefixes(md, lower)) {
    if (len <= 3) continue;
    if (lower.size() - len < 4) return 0;
    d_string *labels = init_d_string(lower.size() * 2 + 2);
    int32_t count = 0;
    int32_t n = 0;
    if (search(labels, &count, nullptr, lower.c_str(), false, true, md->fso)) {
      std::vector<std::string> pieces =
          stem_pieces(md, lower, std::string(labels->buffer, labels->length));
      put_pieces(out, pieces);
      n = static_cast<int32_t>(pieces.size());
    }
    free_d_string(labels);
    return n;
  }
  return 0;
}

int32_t lookup_g_word_mdic(d_string *out, const char *word, const mdic *md, mrph_engine *pool) {
  if (!md->germanic) return lookup_word_mdic(out, word, md);
  int32_t n = lookup_word_mdic(out, word, md);
  if (n > 0) return n;
  d_string *parts = init_d_string(32);
  d_string *analyses = init_d_string(64);
  const int32_t k = analyze_gcompound_internal_mdic(parts, analyses, word, md, pool, 0, 0, 1);
  n = 0;
  if (k > 0) {
    std::vector<std::string> ps, as;
    for (uint64_t i = 0; i < parts->length; i += std::strlen(parts->buffer + i) + 1)
      ps.emplace_back(parts->buffer + i);
    for (uint64_t i = 0; i < analyses->length; i += std::strlen(analyses->buffer + i) + 1)
      as.emplace_back(analyses->buffer + i);
    std::string prefix;
    for (size_t j = 0; j + 1 < ps.size(); ++j) prefix += ps[j];
    clear_d_string(out);
    for (const auto &item : split_at(as.empty() ? std::string() : as.back(), ',')) {
      if (n > 0) d_string_add_char(out, ',');
      strcat_d_string(out, (prefix + item).c_str());
      ++n;
    }
  }
  free_d_string(parts);
  free_d_string(analyses);
  return n;
}

int32_t get_root_expansions_mdic(d_string *out, const char *word, const mdic *md,
                                 const mdic_context *context, mrph_engine *pool) {
  if (context != nullptr && context->expand_gcompounds && md->germanic)
    return istem_germanic_mdic(out, word, md, nullptr, pool);
  const std::string lower = lower_of(md, word);
  d_string *tmp = init_d_string(64);
  int32_t n = md->mdic_o_mode != 0 ? lookup_word_mdic(tmp, lower.c_str(), md)
                                   : lookup_word_nogermanic_mdic(tmp, lower.c_str(), md, 0);
  if (n > 0) {
    const char *colon = std::strchr(tmp->buffer, ':');
    ncpy_d_string(out, tmp->buffer,
                  colon ? static_cast<uint64_t>(colon - tmp->buffer) : tmp->length);
    n = 1;
  }
  free_d_string(tmp);
  return n > 0 ? 1 : 0;
}

void old_to_new_spelling(d_string *out, const char *word, const mdic *md) {
  std::string text;
  if (entry_of(md->spelling_cls, word, &text)) strcpy_d_string(out, text.c_str());
  else strcpy_d_string(out, word);
}
