// The automaton tokenizer's optional parts built from text files:
// compounds, contractions and known byte sequences, each kept as a minimal
// acceptor in the direct-access layout.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/static_d_strings.h"
#include "fst/alp_dic_d143.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/at_l13_min.h"
#include "tokenize/aut_tokenizer.h"
#include "tokenize/aut_tokenizer_internal.h"
#include "tokenize/token.h"

namespace {

constexpr int32_t kNone = AUT_NONE;
constexpr size_t kMaxSequence = 99;

// Lines with their trailing CR and LF bytes removed.
template <class Each>
bool each_line(const char *path, Each each) {
  FILE *stream = path != nullptr ? std::fopen(path, "r") : nullptr;
  if (stream == nullptr) return false;
  d_string *line = init_d_string(200);
  while (line != nullptr && d_string_fgets(line, stream)) each(std::string(line->buffer, line->length));
  free_d_string(line);
  std::fclose(stream);
  return true;
}

int32_t *copy_table(const std::vector<int32_t> &values) {
  auto *out = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * (values.size() + 1)));
  if (out != nullptr && !values.empty()) std::memcpy(out, values.data(), sizeof(int32_t) * values.size());
  return out;
}

// The acceptor of the words (each with its final value), minimised and in
// the direct-access layout when it can be; null when no word was given.
FSOBJECT *acceptor_of(const std::vector<std::pair<std::string, int32_t>> &words) {
  AT_L13 *aut = init_at_l13(static_cast<uint32_t>(words.size() * 4 + 16));
  if (aut == nullptr) return nullptr;
  add_state_atl13(aut);
  for (const auto &[word, value] : words) add_path_tree_atl13(aut, 0, word.c_str(), value);
  gmnm_atl13(aut, 1, nullptr, nullptr);
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  if (fso == nullptr) {
    rm_at_l13(aut, aut->owner_tag);
    return nullptr;
  }
  return direct_fso_aut_tokenizer(fso);
}

// The tokens of a text joined by '/', with the tokenizer as it stands; the
// number of tokens.
int32_t compound_key(aut_tokenizer *tk, token *t, const std::string &text, std::string *key) {
  key->clear();
  int32_t n = 0;
  for (token *r = first_token_aut_tokenizer(t, tk, text.c_str()); r != nullptr;
       r = next_token_aut_tokenizer(t, tk, text.c_str())) {
    if (n++ > 0) *key += '/';
    key->append(t->word->buffer, t->word->length);
  }
  return n;
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a run of \xHH escapes; false when the text is not one (or
// holds a NUL byte, or more than 99 bytes).
bool byte_sequence(const std::string &text, std::string *bytes) {
  bytes->clear();
  if (text.empty() || text.size() % 4 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 4) {
    if (text[i] != '\\' || text[i + 1] != 'x') return false;
    const int high = hex(text[i + 2]), low = hex(text[i + 3]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
    *bytes += static_cast<char>(high * 16 + low);
  }
  return bytes->size() <= kMaxSequence;
}

void release_compounds(aut_tokenizer *tk) {
  if (tk->compounds != nullptr) rm_fsobject(tk->compounds);
  if (tk->forms != nullptr) rm_static_d_strings(tk->forms, tk->forms->owner);
  kx_free(tk->compound_types);
  kx_free(tk->form_starts);
  kx_free(tk->form_lists);
  tk->compounds = nullptr;
  tk->forms = nullptr;
  tk->compound_types = tk->form_starts = tk->form_lists = nullptr;
  tk->nb_compounds = tk->form_list_length = 0;
  tk->nb_forms = 0;
}

void release_contractions(aut_tokenizer *tk) {
  if (tk->contractions != nullptr) rm_fsobject(tk->contractions);
  if (tk->part_alph != nullptr) rm_alph_o(tk->part_alph, tk->part_alph->owner_tag);
  kx_free(tk->part_counts);
  kx_free(tk->first_parts);
  kx_free(tk->part_labels);
  kx_free(tk->part_offsets);
  tk->contractions = nullptr;
  tk->part_alph = nullptr;
  tk->part_counts = tk->first_parts = tk->part_labels = tk->part_offsets = nullptr;
  tk->nb_contractions = tk->part_total = 0;
}

}  // namespace

FSOBJECT *direct_fso_aut_tokenizer(FSOBJECT *fso) {
  if (fso == nullptr || fso->type != FSO_TYPE_AT_L13) return fso;
  auto *aut = static_cast<AT_L13 *>(fso->fso_object);
  // Values beyond 16 bits need the wide table.
  int32_t widest = 0;
  for (uint32_t s = 0; s < aut->nb_states; ++s)
    if (aut->state[s].type > widest) widest = aut->state[s].type;
  if (AT_DIR_13 *dir = at_l13_to_at_dir_13(aut, nullptr, widest > 0xFFFF ? 1 : 0)) {
    if (FSOBJECT *direct = at_dir_13_to_fsobject(dir)) {
      rm_fsobject(fso);
      return direct;
    }
    rm_at_dir_13(dir, 0);
  }
  return fso;
}

int32_t add_compounds_aut_tokenizer(aut_tokenizer *tk, const char *path) {
  if (tk == nullptr) return 0;
  struct compound {
    int32_t type;
    std::vector<int32_t> forms;
  };
  std::vector<compound> compounds;
  std::vector<std::pair<std::string, int32_t>> keys;
  std::unordered_map<std::string, size_t> by_key;
  std::vector<std::string> forms;
  std::unordered_map<std::string, int32_t> by_form;
  token *t = init_token_aut_tokenizer(tk);
  if (t == nullptr) return 0;
  std::string key;
  const bool opened = each_line(path, [&](const std::string &line) {
    if (line.empty()) return;
    const size_t first = line.find(':');
    const std::string text = line.substr(0, first);
    if (text.empty()) return;
    int32_t type = 0;
    std::string form;
    if (first != std::string::npos) {
      type = static_cast<int32_t>(std::strtol(line.c_str() + first + 1, nullptr, 10));
      const size_t second = line.find(':', first + 1);
      if (second != std::string::npos) form = line.substr(second + 1);
    }
    if (type <= 0) type = 3;
    if (compound_key(tk, t, text, &key) < 2) return;
    auto [at, added] = by_key.emplace(key, compounds.size());
    if (added) {
      compounds.push_back({type, {}});
      keys.emplace_back(key, static_cast<int32_t>(compounds.size()));
    }
    if (form.empty()) return;
    auto [seen, fresh] = by_form.emplace(form, static_cast<int32_t>(forms.size()));
    if (fresh) forms.push_back(form);
    std::vector<int32_t> &list = compounds[at->second].forms;
    for (int32_t f : list)
      if (f == seen->second) return;
    list.push_back(seen->second);
  });
  rm_token_aut_tokenizer(tk, t, t->owner);
  if (!opened) return 0;
  FSOBJECT *acceptor = compounds.empty() ? nullptr : acceptor_of(keys);
  if (!compounds.empty() && acceptor == nullptr) return 0;
  std::vector<int32_t> types, starts, lists;
  for (const compound &c : compounds) {
    types.push_back(c.type);
    starts.push_back(static_cast<int32_t>(lists.size()));
    lists.insert(lists.end(), c.forms.begin(), c.forms.end());
    lists.push_back(kNone);
  }
  static_d_strings *table = nullptr;
  if (!forms.empty()) {
    d_strings *list = init_d_strings(static_cast<uint32_t>(forms.size()));
    for (size_t k = 0; k < forms.size(); ++k) set_at_d_strings(list, static_cast<uint32_t>(k), forms[k].c_str());
    table = d_strings_to_static_d_strings(static_cast<uint32_t>(forms.size()), list);
    rm_d_strings(list, 0);
  }
  drop_walk_tables_aut_tokenizer(tk);
  release_compounds(tk);
  tk->compounds = acceptor;
  tk->nb_compounds = static_cast<uint32_t>(compounds.size());
  tk->compound_types = copy_table(types);
  tk->form_starts = copy_table(starts);
  tk->form_list_length = static_cast<uint32_t>(lists.size());
  tk->form_lists = copy_table(lists);
  tk->nb_forms = static_cast<int32_t>(forms.size());
  tk->forms = table;
  return 1;
}

int32_t add_contractions_aut_tokenizer(aut_tokenizer *tk, const char *path) {
  if (tk == nullptr) return 0;
  std::vector<std::pair<std::string, int32_t>> keys;
  std::vector<int32_t> counts, firsts, offsets;
  std::vector<std::string> texts;
  const bool opened = each_line(path, [&](const std::string &line) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return;
    std::vector<std::string> pieces;
    std::vector<int32_t> starts;
    size_t at = colon + 1;
    size_t slash = line.find('/', at);
    pieces.push_back(line.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
    starts.push_back(0);
    while (slash != std::string::npos) {
      at = slash + 1;
      slash = line.find('/', at);
      const std::string part = line.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
      const size_t mark = part.rfind(':');
      if (mark == std::string::npos) return;  // a part without its offset: no contraction
      const long offset = std::strtol(part.c_str() + mark + 1, nullptr, 0);
      if (offset < 0 || offset > 0xFFFF) return;
      pieces.push_back(part.substr(0, mark));
      starts.push_back(static_cast<int32_t>(offset));
    }
    if (pieces.size() < 2) return;
    keys.emplace_back(line.substr(0, colon), static_cast<int32_t>(counts.size()) + 1);
    counts.push_back(static_cast<int32_t>(pieces.size()));
    firsts.push_back(static_cast<int32_t>(texts.size()));
    texts.insert(texts.end(), pieces.begin(), pieces.end());
    offsets.insert(offsets.end(), starts.begin(), starts.end());
  });
  if (!opened) return 0;
  FSOBJECT *acceptor = keys.empty() ? nullptr : acceptor_of(keys);
  if (!keys.empty() && acceptor == nullptr) return 0;
  ALPH_O *alph = alp_dic_d143_to_alph_o(init_alp_dic_d143(static_cast<uint32_t>(texts.size() + 10)));
  std::vector<int32_t> labels;
  for (const std::string &text : texts)
    labels.push_back(alph != nullptr ? static_cast<int32_t>(alph->inAddString(alph, text.c_str())) : 0);
  drop_walk_tables_aut_tokenizer(tk);
  release_contractions(tk);
  tk->contractions = acceptor;
  tk->nb_contractions = static_cast<uint32_t>(counts.size());
  tk->part_counts = copy_table(counts);
  tk->first_parts = copy_table(firsts);
  tk->part_total = static_cast<uint32_t>(texts.size());
  tk->part_labels = copy_table(labels);
  tk->part_offsets = copy_table(offsets);
  tk->part_alph = alph;
  return 1;
}

int32_t add_known_tokens_types_aut_tokenizer(aut_tokenizer *tk, const char *path) {
  if (tk == nullptr) return 0;
  std::vector<std::pair<std::string, int32_t>> sequences;
  std::string bytes;
  const bool opened = each_line(path, [&](const std::string &line) {
    if (line.empty() || line[0] == '#') return;
    const size_t comma = line.find(',');
    if (comma == std::string::npos) return;
    if (!byte_sequence(line.substr(0, comma), &bytes)) {
      d_string *message = init_sprintf_d_string("Failed to parse byte sequence \"%s\"\n", line.c_str());
      pup_exeption(KX_LEVEL_ERROR, message->buffer);
      free_d_string(message);
      return;
    }
    const auto type = static_cast<int32_t>(std::strtol(line.c_str() + comma + 1, nullptr, 10));
    if (type > 0) sequences.emplace_back(bytes, type);
  });
  if (!opened) return 0;
  FSOBJECT *acceptor = sequences.empty() ? nullptr : acceptor_of(sequences);
  if (!sequences.empty() && acceptor == nullptr) return 0;
  drop_walk_tables_aut_tokenizer(tk);
  if (tk->known_types != nullptr) rm_fsobject(tk->known_types);
  tk->known_types = acceptor;
  return 1;
}
