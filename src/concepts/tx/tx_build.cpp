// The configuration builders: reading the KEY=value lines, declaring the
// patterns, and filling the pattern data in the order the data expects.
#include "concepts/tx/tx_build.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "categories/mcatobj/category_compiler.h"
#include "categories/mcatobj/mcatobj.h"
#include "concepts/tx/tx_build_internal.h"
#include "concepts/tx/tx_combine.h"
#include "concepts/tx/tx_combine_internal.h"
#include "concepts/tx/tx_data.h"
#include "encodings/chmap.h"
#include "encodings/unicode/case_mapping.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/fso_from_model.h"
#include "fst/edit_fso.h"
#include "fst/props.h"
#include "fst/union_fso.h"
#include "grammar/rtn/rtn.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_dic.h"
#include "morphology/htagger.h"
#include "morphology/u_htagger.h"
#include "morphology/wtagger.h"
#include "segment/u_tokenizer_loader.h"
#include "segment/universal_tokenizer.h"
#include "thesaurus/normalizer/normalizer.h"
#include "tokenize/classifier.h"
#include "tokenize/fpat.h"
#include "tokenize/tokenizer_o.h"

namespace tx_build {

void report(const std::string &text) { pup_exeption(KX_LEVEL_ERROR, text.c_str()); }

int64_t read_decimal(const char *text) {
  const char *p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  int64_t v = 0;
  // Saturates far beyond any accepted count, so that a long run of digits
  // stays out of range instead of wrapping into it.
  for (; *p >= '0' && *p <= '9'; ++p)
    if (v < 10000000000LL) v = v * 10 + (*p - '0');
  return negative ? -v : v;
}

int32_t kind_of_word(const char *word) {
  static const struct {
    const char *word;
    const char *short_form;
    int32_t kind;
  } kinds[] = {{"GRAMMAR", "GR", TX_KIND_GRAMMAR},       {"MATCHER", "MC", TX_KIND_MATCHER},
               {"CLASSIFIER", "CL", TX_KIND_CLASSIFIER}, {"ICLASSIFIER", "ICL", TX_KIND_ICLASSIFIER},
               {"NORMALIZER", nullptr, TX_KIND_NORMALIZER}, {"REGEX", "REG", TX_KIND_REGEX},
               {"IREGEX", nullptr, TX_KIND_IREGEX}};
  for (const auto &k : kinds)
    if (strcmp(word, k.word) == 0 || (k.short_form && strcmp(word, k.short_form) == 0)) return k.kind;
  return TX_KIND_NONE;
}

config_key key_of_line(const char *line, const char **value) {
  static const struct {
    const char *key;
    const char *short_form;
    config_key id;
  } keys[] = {{"PARAGRAPH_FPAT=", nullptr, config_key::paragraph_fpat},
              {"INDIVIDUAL_ANCHORS", nullptr, config_key::individual_anchors},
              {"TAGGER=", nullptr, config_key::tagger},
              {"LEXSYNTAX=", nullptr, config_key::lex_syntax},
              {"CASE_SEMANTIC=", nullptr, config_key::case_semantic},
              {"CASE_MAPPING=", nullptr, config_key::case_mapping},
              {"NB_PATTERNS=", "NBP=", config_key::nb_patterns},
              {"NB_LEVELS=", "NBL=", config_key::nb_levels},
              {"NB_SEMANTIC_DICTIONARIES=", "NSD=", config_key::nb_semantic_dictionaries},
              {"SEMANTIC_DICTIONARY=", "SD=", config_key::semantic_dictionary},
              {"PATTERN_", "P_", config_key::pattern},
              {"LEVEL=", nullptr, config_key::level},
              {"PRIORITY=", "PR=", config_key::priority},
              {"MATCHER=", "MC=", config_key::matcher},
              {"NORMALIZER=", nullptr, config_key::normalizer},
              {"TEXT=", "TT=", config_key::text},
              {"NAME=", nullptr, config_key::name},
              {"ROOT=", nullptr, config_key::root},
              {"NO_ANALYSIS", nullptr, config_key::no_analysis},
              {"PRECOMPILED_DATA=", nullptr, config_key::precompiled_data},
              {"PRECOMPILED_PATTERNS=", nullptr, config_key::precompiled_patterns},
              {"CHARACTER_MAP=", nullptr, config_key::character_map},
              {"UTF8_TOKENIZER=", nullptr, config_key::utf8_tokenizer},
              {"TOKENIZER=", nullptr, config_key::tokenizer},
              {"FULL_FPAT=", nullptr, config_key::full_fpat},
              {"SENT_TOK=", nullptr, config_key::sent_tok}};
  for (const auto &k : keys) {
    for (const char *form : {k.key, k.short_form}) {
      if (form == nullptr) continue;
      const size_t n = strlen(form);
      if (strncmp(line, form, n) != 0) continue;
      // "NO_ANALYSIS" counts only as the whole line.
      if (k.id == config_key::no_analysis && line[n] != 0) continue;
      *value = line + n;
      return k.id;
    }
  }
  *value = line;
  return config_key::none;
}

}  // namespace tx_build

using namespace tx_build;

namespace {

constexpr uint32_t kAbsent = 100000000;

struct pattern_decl {
  int32_t kind = 0;
  int32_t level = 0;
  int32_t priority = 0;
  bool named = false;
  std::string full_name;
  std::string text;
  std::string root;
  FSOBJECT *automaton = nullptr;
  normalizer *norm = nullptr;
};

struct build_state {
  bool load = true;  // false: check the text only
  bool failed = false;
  tx_data *data = nullptr;
  int64_t n = 0;
  int64_t m = 0;
  std::map<int64_t, pattern_decl> patterns;
  int64_t current = -1;
  std::vector<std::pair<int64_t, std::string>> pattern_lines;
  ALPH_O *tagger_alph = nullptr;
  std::vector<std::string> semantic;
  hash_string *texts = nullptr;  // text to pattern number
  int32_t declared[8] = {0};
  std::string paragraph_path, case_semantic_path, case_mapping_path, tokenizer_path, sent_tok_path;
  bool have_precompiled = false;
  std::string precompiled_data, precompiled_patterns;
  bool anchors = false;
  int64_t full_fpat = 0;
  bool has_priorities = false;

  ~build_state() {
    for (auto &[k, p] : patterns) {
      if (p.automaton) p.automaton->rmO(p.automaton, 0);
      if (p.norm) rm_normalizer(p.norm, 0);
    }
    if (tagger_alph && tagger_alph->rmO) tagger_alph->rmO(tagger_alph, 0);
    if (texts) free_hash_string(texts);
  }
  pattern_decl *current_pattern() {
    if (current < 0) return nullptr;
    return &patterns[current];
  }
};

std::string line_report(const char *what, const std::string &line) {
  return std::string(what) + " in line: " + line + "\n";
}

// The word alphabet of the tagger, whose labels every pattern automaton
// uses.
ALPH_O *word_alphabet(const tx_data *d) {
  if (d->wtagger && d->wtagger->tag_aut) return d->wtagger->tag_aut->getAlph(d->wtagger->tag_aut, 0);
  const htagger *h = d->htagger;
  if (d->u_htagger && d->u_htagger->wrapped) h = d->u_htagger->wrapped;
  const hntagger *hn = d->hntagger;
  if (h && h->hntagger) hn = h->hntagger;
  if (hn && hn->dic) return hn->dic->tags_alph;
  if (h) return h->syntax_alph;
  return nullptr;
}

bool load_tagger(build_state &st, const std::string &path) {
  FILE *stream = fopen(path.c_str(), "rb");
  if (stream == nullptr) {
    report("Unable to open " + path + ".");
    return false;
  }
  int32_t family = 0;
  const int32_t type = read_file_type(stream, &family);
  tx_data *d = st.data;
  bool ok = true;
  switch (type) {
    case 304543:
      ok = (d->u_htagger = read_u_htagger(stream)) != nullptr;
      break;
    case 430238:
      ok = (d->wtagger = read_wtagger(stream)) != nullptr;
      break;
    case 430240:
      ok = (d->htagger = read_htagger(stream)) != nullptr;
      break;
    case 98237483:
      ok = (d->hntagger = read_hntagger(stream)) != nullptr;
      break;
    default:
      report("Unknown file type in " + path + ".");
      ok = false;
  }
  fclose(stream);
  if (!ok) return false;
  ALPH_O *words = word_alphabet(d);
  if (words) {
    if (st.tagger_alph && st.tagger_alph->rmO) st.tagger_alph->rmO(st.tagger_alph, 0);
    st.tagger_alph = cp_alph_o(words);
    // The build's own holding counts: automata that take the alphabet on
    // raise its count, and keep it when the build lets go of its copy.
    if (st.tagger_alph && st.tagger_alph->ref_count < 1) st.tagger_alph->ref_count = 1;
  }
  return true;
}

// The loaders' lines: false when the load failed (its message given).
bool load_line(build_state &st, config_key key, const std::string &value) {
  tx_data *d = st.data;
  switch (key) {
    case config_key::tagger:
      return load_tagger(st, value);
    case config_key::lex_syntax:
      if (d->lex_syntax) d->lex_syntax->rmO(d->lex_syntax, 0);
      if (!(d->lex_syntax = load_fsobject(value.c_str()))) return false;
      return true;
    case config_key::case_semantic:
      if (d->case_semantic) rm_case_semantic(d->case_semantic, 0);
      if (!(d->case_semantic = load_from_txt_file_case_semantic(value.c_str()))) return false;
      return true;
    case config_key::case_mapping:
      if (d->case_mapping) rm_case_mapping(d->case_mapping, 0);
      if (!(d->case_mapping = load_case_mapping(value.c_str()))) return false;
      return true;
    case config_key::character_map:
      if (d->chmap) rm_chmap(d->chmap, 0);
      if (!(d->chmap = load_chmap(value.c_str()))) return false;
      return true;
    case config_key::utf8_tokenizer:
      if (d->utf8_tokenizer) rm_u_tokenizer_o(d->utf8_tokenizer, 0);
      if (!(d->utf8_tokenizer = load_u_tokenizer_o(value.c_str()))) return false;
      return true;
    case config_key::tokenizer:
      if (d->tokenizer) rm_tokenizer_o(d->tokenizer, 0);
      if (!(d->tokenizer = universal_load_tokenizer_o(value.c_str()))) return false;
      return true;
    default:
      return true;
  }
}

bool matcher_line(build_state &st, pattern_decl &p, const std::string &path) {
  FSOBJECT *aut = load_fsobject(path.c_str());
  if (aut == nullptr) return false;
  if (st.tagger_alph == nullptr) {
    report("Tagger not defined yet.");
    aut->rmO(aut, 0);
    return false;
  }
  unify_alph_o_for_fso(aut, st.tagger_alph, 0);
  if (p.automaton) p.automaton->rmO(p.automaton, 0);
  p.automaton = aut;
  return true;
}

// An editable one-band copy of the automaton brought onto the alphabet,
// for automata whose layout cannot change a label in place; none when the
// alphabets cannot agree.
FSOBJECT *editable_on_alphabet(FSOBJECT *fso, ALPH_O *alph) {
  ALPH_O *own[1] = {fso->getAlph(fso, 0)};
  FSOBJECT *editable = init_fso_from_model(1, own, 1);
  if (editable == nullptr) return nullptr;
  cp_fso(editable, fso);
  if (unify_alph_o_for_fso(editable, alph, 0) == 0) {
    editable->rmO(editable, 0);
    return nullptr;
  }
  return editable;
}

bool normalizer_line(build_state &st, pattern_decl &p, const std::string &path) {
  normalizer *norm = load_normalizer(path.c_str());
  if (norm == nullptr) return false;
  if (st.tagger_alph == nullptr || norm->pattern == nullptr) {
    if (st.tagger_alph == nullptr) report("Tagger not defined yet.");
    rm_normalizer(norm, 0);
    return false;
  }
  unify_alph_o_for_fso(norm->pattern, st.tagger_alph, 0);
  if (norm->transducer) {
    unify_alph_o_for_fso(norm->transducer, st.tagger_alph, 0);
    unify_alph_o_for_fso(norm->transducer, st.tagger_alph, 1);
  }
  // A normaliser's compressed automata cannot change their labels: its own
  // stay as they are (they agree with each other), and the pattern's match
  // automaton is made from an editable copy on the tagger's labels, so
  // that the level reads the lattice's labels.
  FSOBJECT *pattern = norm->pattern;
  FSOBJECT *editable = nullptr;
  if (!is_unified_with_alph_fso(pattern, st.tagger_alph, 0)) {
    if ((editable = editable_on_alphabet(pattern, st.tagger_alph)) == nullptr) {
      rm_normalizer(norm, 0);
      return false;
    }
    pattern = editable;
  }
  FSOBJECT *aut = modify_match_pattern_noramlizer(pattern);
  if (editable != nullptr) editable->rmO(editable, 0);
  if (aut == nullptr) {
    rm_normalizer(norm, 0);
    return false;
  }
  if (p.automaton) p.automaton->rmO(p.automaton, 0);
  if (p.norm) rm_normalizer(p.norm, 0);
  p.automaton = aut;
  p.norm = norm;
  return true;
}

bool counts_in_range(const char *key, int64_t value, int64_t bound, const std::string &line) {
  if (value >= 0 && value <= bound) return true;
  report(line_report((std::string(key) + " out of range (0 to " + std::to_string(bound) + ")").c_str(),
                     line));
  return false;
}

// One line; false stops the reading (the build has failed).
bool read_line(build_state &st, const std::string &line) {
  if (line.empty() || line[0] == '#') return true;
  const char *value = nullptr;
  const config_key key = key_of_line(line.c_str(), &value);
  const std::string v = value;
  pattern_decl *p = st.current_pattern();
  switch (key) {
    case config_key::none:
    case config_key::no_analysis:
    case config_key::nb_semantic_dictionaries:
      return true;
    case config_key::paragraph_fpat:
      st.paragraph_path = v;
      return true;
    case config_key::individual_anchors:
      st.anchors = true;
      return true;
    case config_key::case_semantic:
      st.case_semantic_path = v;
      break;
    case config_key::case_mapping:
      st.case_mapping_path = v;
      break;
    case config_key::tokenizer:
      st.tokenizer_path = v;
      break;
    case config_key::sent_tok:
      st.sent_tok_path = v;
      return true;
    case config_key::nb_patterns:
      st.n = read_decimal(value);
      return counts_in_range("NB_PATTERNS", st.n, TX_BUILD_MAX_PATTERNS, line);
    case config_key::nb_levels:
      st.m = read_decimal(value);
      return counts_in_range("NB_LEVELS", st.m, TX_BUILD_MAX_LEVELS, line);
    case config_key::semantic_dictionary:
      st.semantic.push_back(v);
      return true;
    case config_key::pattern: {
      const char *eq = strchr(value, '=');
      if (eq == nullptr) {
        st.current = -1;
        return true;
      }
      st.current = read_decimal(value);
      st.pattern_lines.emplace_back(st.current, line);
      const int32_t kind = kind_of_word(eq + 1);
      st.patterns[st.current].kind = kind;
      st.declared[kind]++;
      return true;
    }
    case config_key::level:
      if (p) {
        const int64_t level = read_decimal(value);
        // A level beyond any declared one leaves the pattern in no level.
        p->level = static_cast<int32_t>(level < 0 || level > TX_BUILD_MAX_LEVELS ? TX_BUILD_MAX_LEVELS : level);
      }
      return true;
    case config_key::priority:
      if (p) {
        const int64_t priority = read_decimal(value);
        if (priority < -99999999 || priority > 99999999) {
          report(line_report("Priority out of range (-99999999 to 99999999)", line));
          return false;
        }
        p->priority = static_cast<int32_t>(priority);
        st.has_priorities = true;
      }
      return true;
    case config_key::matcher:
      if (p && p->kind == TX_KIND_MATCHER && st.load) return matcher_line(st, *p, v);
      return true;
    case config_key::normalizer:
      if (p && p->kind == TX_KIND_NORMALIZER && st.load) return normalizer_line(st, *p, v);
      return true;
    case config_key::text:
      if (p && (p->kind == TX_KIND_GRAMMAR || p->kind == TX_KIND_CLASSIFIER ||
                p->kind == TX_KIND_ICLASSIFIER || p->kind == TX_KIND_REGEX ||
                p->kind == TX_KIND_IREGEX)) {
        p->text = v;
        if (p->kind != TX_KIND_GRAMMAR && st.current >= 0 && st.current < kAbsent)
          add_elt_hash_string(st.texts, v.c_str(), static_cast<uint32_t>(st.current));
      }
      return true;
    case config_key::name:
      if (p) {
        p->full_name = v;
        p->named = true;
      }
      return true;
    case config_key::root:
      if (p) p->root = v;
      return true;
    case config_key::precompiled_data:
      st.precompiled_data = v;
      st.have_precompiled = true;
      return true;
    case config_key::precompiled_patterns:
      st.precompiled_patterns = v;
      return true;
    case config_key::full_fpat:
      st.full_fpat = read_decimal(value);
      return true;
    default:
      break;
  }
  return !st.load || load_line(st, key, v);
}

// Every "PATTERN_" number below N (the configuration's own patterns come
// before the precompiled ones): a number outside fails the build.
bool numbers_in_range(const build_state &st) {
  for (const auto &[number, line] : st.pattern_lines) {
    if (number >= 0 && number < st.n) continue;
    report(line_report(("Pattern number out of range (0 to " + std::to_string(st.n - 1) + ")").c_str(),
                       line));
    return false;
  }
  return true;
}

// Step 3: the precompiled classifier's patterns, numbered from N.
void declare_precompiled(build_state &st) {
  if (!st.have_precompiled) return;
  const std::string &v = st.precompiled_patterns;
  size_t at = 0;
  for (;;) {
    size_t comma = v.find(',', at);
    std::string piece = v.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    pattern_decl &p = st.patterns[st.n++];
    p.kind = TX_KIND_CLASSIFIER;
    p.full_name = piece;
    p.named = true;
    if (comma == std::string::npos) break;
    at = comma + 1;
    while (at < v.size() && v[at] == ' ') ++at;
  }
}

bool read_config(build_state &st, const char *path) {
  FILE *stream = path ? fopen(path, "r") : nullptr;
  if (stream == nullptr) {
    report(std::string("Unable to open ") + (path ? path : "") + ".");
    return false;
  }
  d_string *line = init_d_string(256);
  bool ok = true;
  while (ok && d_string_fgets(line, stream)) {
    // A line is read up to a NUL byte, as its keys and values are texts.
    ok = read_line(st, std::string(line->buffer));
  }
  free_d_string(line);
  fclose(stream);
  if (ok) ok = numbers_in_range(st);
  if (ok) declare_precompiled(st);
  return ok;
}

std::string short_name(const std::string &full) {
  size_t slash = full.rfind('/');
  return slash == std::string::npos ? full : full.substr(slash + 1);
}

template <typename T>
T *cleared(uint64_t n) {
  return static_cast<T *>(kx_alloc0(sizeof(T) * (n ? n : 1)));
}

// Steps 4 to 6: names, the name table, kinds, labels, priorities.
void fill_patterns(build_state &st) {
  tx_data *d = st.data;
  const uint32_t n = static_cast<uint32_t>(st.n);
  d->nb_patterns = n;
  d->name_to_id = init_hash_string(n + 10, 0);
  d->kinds = cleared<int32_t>(n);
  d->name_offsets = cleared<int32_t>(n);
  d->full_name_offsets = cleared<int32_t>(n);
  d->pattern_labels = cleared<int32_t>(n);
  d->normalizers = cleared<normalizer *>(n);
  std::string names;
  bool unnamed = false;
  for (uint32_t i = 0; i < n; ++i) {
    auto it = st.patterns.find(i);
    if (it == st.patterns.end() || !it->second.named) {
      unnamed = true;
      continue;
    }
    const pattern_decl &p = it->second;
    d->full_name_offsets[i] = static_cast<int32_t>(names.size());
    d->name_offsets[i] = static_cast<int32_t>(names.size() + p.full_name.size() - short_name(p.full_name).size());
    names.append(p.full_name);
    names.push_back(0);
  }
  // A pattern no line named has the empty name.
  const int32_t empty_at = static_cast<int32_t>(names.size());
  if (unnamed) names.push_back(0);
  d->names_len = static_cast<uint32_t>(names.size());
  d->names = cleared<char>(names.size());
  memcpy(d->names, names.data(), names.size());
  if (st.has_priorities) {
    d->has_priorities = 1;
    d->priorities = cleared<int32_t>(n);
  }
  for (uint32_t i = 0; i < n; ++i) {
    auto it = st.patterns.find(i);
    pattern_decl *p = it == st.patterns.end() ? nullptr : &it->second;
    if (p == nullptr || !p->named) d->name_offsets[i] = d->full_name_offsets[i] = empty_at;
    const char *name = d->names + d->name_offsets[i];
    if (*name) add_elt_hash_string(d->name_to_id, name, i);
    d->kinds[i] = p ? p->kind : 0;
    if (p && p->norm && p->kind == TX_KIND_NORMALIZER) {
      d->normalizers[i] = p->norm;  // the data takes the build's reference
      p->norm = nullptr;
    }
    d->pattern_labels[i] = static_cast<int32_t>(kAbsent);
    if (st.tagger_alph)
      d->pattern_labels[i] = static_cast<int32_t>(
          st.tagger_alph->inAddString(st.tagger_alph, (std::string("!") + name).c_str()));
    if (d->priorities && p) d->priorities[i] = p->priority;
  }
  d->rtns = cleared<rtn *>(n);
  d->compiled = cleared<uint8_t>(n);
  d->label_types_len = cleared<uint32_t>(n);
  d->label_types = cleared<uint8_t *>(n);
  d->label_pairs_count = cleared<uint32_t>(n);
  d->label_pairs = cleared<int32_t *>(n);
}

// Step 7: the grammar patterns.
void compile_grammars(build_state &st) {
  tx_data *d = st.data;
  for (auto &[number, p] : st.patterns) {
    if (number >= st.n || p.kind != TX_KIND_GRAMMAR) continue;
    const int i = static_cast<int>(number);
    bool missing = false;
    if (st.tagger_alph == nullptr) {
      report("A tagger should be specified for compiling grammars.");
      missing = true;
    } else if (d->lex_syntax == nullptr) {
      report("A LEX_SYNTAX should be specified to compile the grammars.");
      missing = true;
    }
    if (p.root.empty()) {
      report("Undefined root for pattern " + std::to_string(i) + ".");
      missing = true;
    }
    if (p.text.empty()) {
      report("Text not defined for pattern " + std::to_string(i) + ".");
      missing = true;
    }
    if (missing) st.failed = true;
    if (st.failed) continue;
    rtn *net = nullptr;
    FSOBJECT *aut = nullptr;
    builds_rtn_and_fso(&net, &aut, st.tagger_alph, d->lex_syntax, p.text.c_str(), p.root.c_str());
    if (net == nullptr) {
      report("Unchecked syntax error in concept definition");
      st.failed = true;
      if (aut) aut->rmO(aut, 0);
      continue;
    }
    if (aut == nullptr) {
      rm_rtn(net, 0);
      st.failed = true;
      continue;
    }
    d_string *types = init_d_string(16);
    dl_tab *pairs = init_dl_tab(16);
    uint32_t types_length = 0, pairs_count = 0;
    compute_label_type(types, &types_length, pairs, &pairs_count, net->fso ? net->fso : aut);
    d->label_types_len[i] = types_length;
    if (types_length) {
      d->label_types[i] = cleared<uint8_t>(types_length);
      memcpy(d->label_types[i], types->buffer, types_length);
    }
    d->label_pairs_count[i] = pairs_count;
    if (pairs_count) {
      d->label_pairs[i] = cleared<int32_t>(pairs_count);
      for (uint32_t k = 0; k < pairs_count; ++k) d->label_pairs[i][k] = get_at_dl_tab(pairs, k);
    }
    free_d_string(types);
    free_dl_tab(pairs);
    d->rtns[i] = net;
    d->compiled[i] = 1;
    if (p.automaton) p.automaton->rmO(p.automaton, 0);
    p.automaton = aut;
  }
}

// Step 8: one match automaton per level.
void combine_levels(build_state &st) {
  tx_data *d = st.data;
  const uint32_t m = static_cast<uint32_t>(st.m);
  d->nb_levels = m;
  d->level_fso = cleared<FSOBJECT *>(m);
  d->level_index_count = cleared<uint32_t>(m);
  d->level_index = cleared<int32_t *>(m);
  d->level_lists_len = cleared<uint32_t>(m);
  d->level_lists = cleared<int32_t *>(m);
  bool lookup_failed = false;
  for (uint32_t level = 0; level < m; ++level) {
    std::vector<FSOBJECT *> automata;
    std::vector<uint32_t> numbers;
    for (auto &[number, p] : st.patterns)
      if (number < st.n && p.level == static_cast<int32_t>(level) && p.automaton) {
        automata.push_back(p.automaton);
        numbers.push_back(static_cast<uint32_t>(number));
      }
    if (automata.empty()) continue;
    dl_tab *lists = init_dl_tab(16);
    dl_tab *index = init_dl_tab(16);
    uint32_t lists_length = 0, index_length = 0;
    FSOBJECT *combined = combine_match_fso(lists, &lists_length, index, &index_length,
                                           automata.data(), static_cast<uint32_t>(automata.size()));
    if (combined == nullptr) {
      free_dl_tab(lists);
      free_dl_tab(index);
      st.failed = true;
      return;
    }
    props *pp = combined->props(combined);
    if (pp && pp->defaults) {
      uint32_t label = kAbsent;
      ALPH_O *alph = combined->getAlph(combined, 0);
      if (!lookup_failed && alph) label = alph->inString(alph, "?", nullptr);
      if (label == kAbsent) lookup_failed = true;
      pp->defaults[0] = label;
    }
    d->level_fso[level] = combined;
    d->level_lists_len[level] = lists_length;
    d->level_lists[level] = cleared<int32_t>(lists_length);
    for (uint32_t k = 0; k < lists_length; ++k) {
      int32_t v = get_at_dl_tab(lists, k);
      if (v != static_cast<int32_t>(kAbsent) && v != 100000001 && v >= 0 &&
          static_cast<size_t>(v) < numbers.size())
        v = static_cast<int32_t>(numbers[static_cast<size_t>(v)]);
      d->level_lists[level][k] = v;
    }
    d->level_index_count[level] = index_length;
    d->level_index[level] = cleared<int32_t>(index_length);
    for (uint32_t k = 1; k < index_length; ++k) d->level_index[level][k] = get_at_dl_tab(index, k);
    free_dl_tab(lists);
    free_dl_tab(index);
  }
}

const char *or_null(const std::string &s) { return s.empty() ? nullptr : s.c_str(); }

// Every object made or loaded here has one holder, the data, which
// releases it once: no reference is added.

// Step 9: the combined classifiers, expressions, categories and the
// semantic and precompiled classifiers.
void combine_sources(build_state &st, bool skip_classifiers, bool skip_iclassifiers) {
  tx_data *d = st.data;
  tx_combine::temp_file rules;
  if (!rules.reserve()) return;
  int32_t has_conditions = 0;
  const accentuated_char *accents = d->case_semantic ? d->case_semantic->accents : nullptr;
  auto texts_of = [&](int32_t kind, dd_string *files) {
    uint32_t count = 0;
    for (auto &[number, p] : st.patterns)
      if (number < st.n && p.kind == kind && !p.text.empty()) set_at_dd_string(files, count++, p.text.c_str());
    return count;
  };
  const int32_t as_set = st.full_fpat != 0 ? 1 : 0;
  for (int32_t kind : {TX_KIND_CLASSIFIER, TX_KIND_ICLASSIFIER}) {
    const bool insensitive = kind == TX_KIND_ICLASSIFIER;
    if (st.declared[kind] == 0 || (insensitive ? skip_iclassifiers : skip_classifiers)) continue;
    dd_string *files = init_dd_string(8);
    const uint32_t count = texts_of(kind, files);
    const char *only = count ? get_at_dd_string(files, 0) : nullptr;
    if (!insensitive && st.declared[kind] == 1 && only && strstr(only, ".cl")) {
      d->classifier = load_classifier(only);
    } else {
      void *made = combine_with_info_classifiers_from_files(
          &has_conditions, rules.path.c_str(), files, st.texts, accents, d->case_mapping,
          static_cast<int32_t>(count), as_set, insensitive ? 1 : 0);
      if (made && as_set) {
        fpat *&slot = insensitive ? d->iclassifier_fpat : d->classifier_fpat;
        slot = static_cast<fpat *>(made);
      } else if (made) {
        classifier *&slot = insensitive ? d->iclassifier : d->classifier;
        slot = static_cast<classifier *>(made);
      }
    }
    rm_dd_string(files, 0);
  }
  if (has_conditions) {
    d->mcatobj = build_from_config_mcatobj(
        rules.path.c_str(), or_null(st.tokenizer_path), or_null(st.sent_tok_path),
        or_null(st.case_semantic_path), nullptr, nullptr, or_null(st.paragraph_path), nullptr,
        nullptr, st.anchors ? 1 : 0, 2, static_cast<int32_t>(st.full_fpat), nullptr, nullptr, nullptr,
        nullptr, 0, or_null(st.case_mapping_path), nullptr, nullptr, "*", 0, nullptr, nullptr,
        nullptr, 0, nullptr);
    // The category compiler's work files lie next to the rules file.
    for (const char *suffix : {".2.tmp", ".3.tmp", ".4.tmp"}) remove((rules.path + suffix).c_str());
  }
  for (int32_t kind : {TX_KIND_REGEX, TX_KIND_IREGEX}) {
    if (st.declared[kind] == 0) continue;
    dd_string *files = init_dd_string(8);
    const uint32_t count = texts_of(kind, files);
    fpat *set = combine_with_info_regex_from_files(files, st.texts, static_cast<int32_t>(count),
                                                   kind == TX_KIND_IREGEX ? 1 : 0);
    if (set) (kind == TX_KIND_IREGEX ? d->iregex_fpat : d->regex_fpat) = set;
    rm_dd_string(files, 0);
  }
  if (!st.semantic.empty()) {
    if (st.semantic.size() == 1 && st.semantic[0].find(".cl") != std::string::npos) {
      d->semantic_classifier = load_classifier(st.semantic[0].c_str());
    } else {
      dd_string *files = init_dd_string(8);
      for (size_t i = 0; i < st.semantic.size(); ++i)
        set_at_dd_string(files, static_cast<uint32_t>(i), st.semantic[i].c_str());
      d->semantic_classifier = combine_classifiers_from_files(files, static_cast<int32_t>(st.semantic.size()));
      rm_dd_string(files, 0);
    }
  }
  if (st.have_precompiled) d->precompiled_classifier = load_classifier(st.precompiled_data.c_str());
}

tx_data *build(const char *path, classifier *patterns, classifier *insensitive_patterns,
               fpat *pattern_set, fpat *insensitive_pattern_set, mcatobj *categories) {
  FILE *probe = path ? fopen(path, "r") : nullptr;
  if (probe == nullptr) {
    report(std::string("Unable to open ") + (path ? path : "") + ".");
    return nullptr;
  }
  fclose(probe);
  build_state st;
  st.data = init_tx_data();
  st.texts = init_hash_string(64, 0);
  if (!read_config(st, path)) st.failed = true;
  if (!st.failed) {
    if (st.tagger_alph && st.data->lex_syntax &&
        unify_alph_o_for_fso(st.data->lex_syntax, st.tagger_alph, 0) == 0) {
      // A lexical syntax in a read-only layout: an editable copy on the
      // tagger's labels takes its place, since the match lattice's labels
      // are copied from it.
      FSOBJECT *editable = editable_on_alphabet(st.data->lex_syntax, st.tagger_alph);
      if (editable != nullptr) {
        st.data->lex_syntax->rmO(st.data->lex_syntax, 0);
        st.data->lex_syntax = editable;
      }
    }
    fill_patterns(st);
    compile_grammars(st);
  }
  if (!st.failed) combine_levels(st);
  for (auto &[k, p] : st.patterns)
    if (p.automaton) {
      p.automaton->rmO(p.automaton, 0);
      p.automaton = nullptr;
    }
  tx_data *d = st.data;
  if (!st.failed) {
    combine_sources(st, patterns != nullptr, insensitive_patterns != nullptr);
    if (patterns) d->classifier = patterns;
    if (insensitive_patterns)
      d->iclassifier = insensitive_patterns;
    else if (pattern_set)
      d->classifier_fpat = pattern_set;
    else if (insensitive_pattern_set)
      d->iclassifier_fpat = insensitive_pattern_set;
    if (categories) {
      if (d->mcatobj) rm_mcatobj(d->mcatobj, 0);
      d->mcatobj = categories;
    }
  }
  if (st.failed) {
    rm_tx_data(d, 0);
    return nullptr;
  }
  lock_alphabet_tx_data(d);
  return d;
}

}  // namespace

tx_data *build_txdata(const char *path) {
  return build(path, nullptr, nullptr, nullptr, nullptr, nullptr);
}

tx_data *build_txdata_with_classifier(const char *path, classifier *patterns,
                                      classifier *insensitive_patterns, fpat *pattern_set,
                                      fpat *insensitive_pattern_set, mcatobj *categories) {
  return build(path, patterns, insensitive_patterns, pattern_set, insensitive_pattern_set, categories);
}

int32_t check_tx_config(const char *path) {
  build_state st;
  st.load = false;
  st.texts = init_hash_string(64, 0);
  return read_config(st, path) ? 1 : 0;
}
