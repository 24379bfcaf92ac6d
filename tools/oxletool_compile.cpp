// Compiling the rule text of oxletool: one statement a line, comments from
// a '#' that starts a line. Lists become the main classifier's concept
// patterns over the framed word string, regular expressions its entry
// automaton over the raw text, automaton files the trigger sets.
#include "oxletool_compile.h"

#include <set>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/file_cookies.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/static_d_strings.h"
#include "foundation/two_dim_tables.h"
#include "fst/alph_o.h"
#include "fst/det_fsobject.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/gmnm_fso.h"
#include "fst/hash_string_alph_o.h"
#include "fst/union_fso.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "grammar/treg/treg.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_services.h"
#include "oxle/ox/ox_trigset.h"
#include "oxle/ox_classifier/ox_classifier.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/fpat.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"
#include "oxletool_rules.h"

namespace {

constexpr uint32_t ABSENT = KX_ABSENT;

struct Failed {};

[[noreturn]] void fail(int line, const std::string &what) {
  const std::string text = line > 0 ? "line " + std::to_string(line) + ": " + what : what;
  pup_exeption(KX_LEVEL_ERROR, text.c_str());
  throw Failed{};
}

std::string trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The first word and the rest of a statement.
std::pair<std::string, std::string> split_word(const std::string &s) {
  size_t e = 0;
  while (e < s.size() && !std::isspace(static_cast<unsigned char>(s[e]))) ++e;
  return {s.substr(0, e), trim(s.substr(e))};
}

struct ListStatement {
  int line;
  std::string name;
  std::vector<std::string> entries;
};

struct RegexStatement {
  int line;
  std::string name;
  std::string pattern;
};

// Everything a rule text says, before anything is built.
struct RuleText {
  std::string base_dir;
  int tokenizer_line = 0;
  std::string tokenizer_kind, tokenizer_arg;
  int sentences_line = 0;
  std::string sentences_path;
  int tagger_line = 0;
  std::string tagger_path;
  int mode_line = 0;
  uint32_t mode = 0;
  std::vector<std::pair<std::string, uint32_t>> priorities;
  std::vector<std::string> outputs;
  std::vector<ListStatement> lists;
  std::vector<RegexStatement> regexes;
  // The trigger sets in the order of their statements: an automaton file,
  // or the rules of one stage.
  struct TrigsetSource {
    int line;
    std::string path;
    std::vector<oxletool::Rule> rules;
  };
  std::vector<TrigsetSource> trigsets;
  std::vector<oxletool::Rule> pending;  // rules of the stage being read

  std::string path(const std::string &p) const {
    if (p.empty() || p[0] == '/' || base_dir.empty()) return p;
    return base_dir + "/" + p;
  }
};

void check_name(int line, const std::string &name) {
  if (name.empty()) fail(line, "a concept name is missing");
  for (char c : name)
    if (std::isspace(static_cast<unsigned char>(c))) fail(line, "bad concept name " + name);
  if (name[0] == '#') fail(line, "concept names may not begin with #: " + name);
}

uint32_t number(int line, const std::string &text) {
  if (text.empty() || text.size() > 8) fail(line, "bad number " + text);
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') fail(line, "bad number " + text);
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  return v;
}

void read_lines_of(int line, const std::string &path, std::vector<std::string> &out) {
  FILE *f = std::fopen(path.c_str(), "r");
  if (f == nullptr) fail(line, "cannot open " + path);
  d_string *text = init_d_string(256);
  while (d_string_fgets(text, f)) {
    std::string entry = trim(text->buffer ? text->buffer : "");
    if (!entry.empty()) out.push_back(entry);
  }
  free_d_string(text);
  std::fclose(f);
}

// `concept NAME N = ELEMENTS` or `fact NAME N = ELEMENTS` (after the
// keyword).
oxletool::Rule rule_of(int line, bool fact, const std::string &rest) {
  const char *form = fact ? "fact NAME N = ELEMENTS" : "concept NAME N = ELEMENTS";
  auto [name, after_name] = split_word(rest);
  auto [priority, after_priority] = split_word(after_name);
  if (name.empty() || priority.empty() || after_priority.empty() || after_priority[0] != '=')
    fail(line, form);
  check_name(line, name);
  oxletool::Rule rule;
  std::string error;
  if (!oxletool::parse_rule(after_priority.substr(1), fact, line, rule, error)) fail(line, error);
  rule.name = name;
  rule.priority = number(line, priority);
  oxletool::Element whole;
  for (const oxletool::Piece &p : rule.pieces) {
    if (p.kind != oxletool::Piece::PLAIN && oxletool::matches_nothing(p.elements))
      fail(line, fact ? "the argument " + p.argument + " can match no item"
                      : "the braced part can match no item");
    whole.parts.push_back(p.elements);
  }
  if (oxletool::matches_nothing(whole)) fail(line, "the rule can match no item");
  return rule;
}

RuleText parse(const std::string &source, const std::string &base_dir) {
  RuleText r;
  r.base_dir = base_dir;
  std::istringstream in(source);
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    ++line;
    const std::string s = trim(raw);
    if (s.empty() || s[0] == '#') continue;
    auto [keyword, rest] = split_word(s);
    if (keyword == "tokenizer") {
      if (r.tokenizer_line) fail(line, "a second tokenizer");
      auto [kind, arg] = split_word(rest);
      if ((kind != "charset" && kind != "file") || arg.empty())
        fail(line, "tokenizer charset SET or tokenizer file PATH");
      r.tokenizer_line = line;
      r.tokenizer_kind = kind;
      r.tokenizer_arg = arg;
    } else if (keyword == "sentences") {
      if (r.sentences_line) fail(line, "a second sentence tokenizer");
      if (rest.empty()) fail(line, "sentences PATH");
      r.sentences_line = line;
      r.sentences_path = rest;
    } else if (keyword == "tagger") {
      if (r.tagger_line) fail(line, "a second tagger");
      if (rest.empty()) fail(line, "tagger PATH");
      r.tagger_line = line;
      r.tagger_path = rest;
    } else if (keyword == "mode") {
      if (r.mode_line) fail(line, "a second mode");
      if (rest != "0" && rest != "1") fail(line, "mode 0 or mode 1");
      r.mode_line = line;
      r.mode = rest == "1" ? 1 : 0;
    } else if (keyword == "priority") {
      auto [name, value] = split_word(rest);
      check_name(line, name);
      r.priorities.emplace_back(name, number(line, value));
    } else if (keyword == "output") {
      std::istringstream names(rest);
      std::string name;
      bool any = false;
      while (names >> name) {
        check_name(line, name);
        r.outputs.push_back(name);
        any = true;
      }
      if (!any) fail(line, "output NAME ...");
    } else if (keyword == "list") {
      const size_t colon = rest.find(':'), from = rest.find('<');
      ListStatement list{line, {}, {}};
      if (colon != std::string::npos && (from == std::string::npos || colon < from)) {
        list.name = trim(rest.substr(0, colon));
        std::string entries = rest.substr(colon + 1);
        size_t start = 0;
        while (true) {
          const size_t bar = entries.find('|', start);
          std::string entry = trim(entries.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
          if (!entry.empty()) list.entries.push_back(entry);
          if (bar == std::string::npos) break;
          start = bar + 1;
        }
      } else if (from != std::string::npos) {
        list.name = trim(rest.substr(0, from));
        const std::string file = trim(rest.substr(from + 1));
        if (file.empty()) fail(line, "list NAME < PATH");
        check_name(line, list.name);
        read_lines_of(line, r.path(file), list.entries);
      } else {
        fail(line, "list NAME: ENTRY | ... or list NAME < PATH");
      }
      check_name(line, list.name);
      r.lists.push_back(std::move(list));
    } else if (keyword == "regex") {
      const size_t colon = rest.find(':');
      if (colon == std::string::npos) fail(line, "regex NAME: PATTERN");
      RegexStatement regex{line, trim(rest.substr(0, colon)), trim(rest.substr(colon + 1))};
      check_name(line, regex.name);
      if (regex.pattern.empty()) fail(line, "the regular expression is missing");
      r.regexes.push_back(std::move(regex));
    } else if (keyword == "trigset") {
      if (rest.empty()) fail(line, "trigset PATH");
      r.trigsets.push_back({line, rest, {}});
    } else if (keyword == "concept" || keyword == "fact") {
      r.pending.push_back(rule_of(line, keyword == "fact", rest));
    } else if (keyword == "stage") {
      if (!rest.empty()) fail(line, "stage stands alone");
      if (!r.pending.empty()) r.trigsets.push_back({line, {}, std::move(r.pending)});
      r.pending.clear();
    } else {
      fail(line, "unknown statement " + keyword);
    }
  }
  if (!r.pending.empty()) r.trigsets.push_back({line, {}, std::move(r.pending)});
  r.pending.clear();
  return r;
}

// The rule alphabet: the operator codes' placeholders "#0" to "#42" first,
// so that lattice labels start above them.
struct Alphabet {
  ALPH_O *alph;
  Alphabet() {
    hash_string *table = init_hash_string(1000, 0);
    set_id_mapping_hash_string(table);
    alph = hash_string_to_alph_o(table);
    for (uint32_t i = 0; i < OX_NB_OPERATOR_CODES; ++i)
      label("#" + std::to_string(i));
  }
  uint32_t label(const std::string &s) { return inAddString_alph_o(alph, s.c_str()); }
};

// The words of an entry as the tokenizer cuts them, each '/' inside a word
// written as a blank and the letter s, joined and framed by '/'.
std::string pattern_of(tokenizer_o *tk, const std::string &entry) {
  std::string out = "/";
  token *t = getToken_tokenizer_o(tk);
  bool any = false;
  for (token *w = first_token_tokenizer_o(tk, t, entry.c_str()); w != nullptr;
       w = next_token_tokenizer_o(tk, t, entry.c_str())) {
    const char *text = w->word && w->word->buffer ? w->word->buffer : "";
    if (*text == 0) continue;
    for (const char *c = text; *c; ++c) {
      if (*c == '/')
        out += " s";
      else
        out += *c;
    }
    out += '/';
    any = true;
  }
  rmToken_tokenizer_o(tk, t, 0);
  return any ? out : std::string();
}

tokenizer_o *make_tokenizer(const RuleText &r) {
  if (r.tokenizer_kind == "charset") {
    charset_tkize *set = init_from_regset_charset_tkize(r.tokenizer_arg.c_str());
    if (set == nullptr) fail(r.tokenizer_line, "bad character set " + r.tokenizer_arg);
    tokenizer_o *tk = charset_tkize_to_tokenizer_o(set);
    if (tk == nullptr) fail(r.tokenizer_line, "no tokenizer");
    return tk;
  }
  tokenizer_o *tk = load_tokenizer_o(r.path(r.tokenizer_arg).c_str());
  if (tk == nullptr) fail(r.tokenizer_line, "cannot read the tokenizer " + r.tokenizer_arg);
  return tk;
}

// The entry automaton: each expression's outputs numbered by its line among
// the regex lines (from 1); the union keeps the earlier line's number where
// two end on the same bytes.
FSOBJECT *entry_automaton(const std::vector<RegexStatement> &regexes) {
  FSOBJECT *result = nullptr;
  auto drop = [](FSOBJECT *f) {
    if (f) f->rmO(f, 0);
  };
  for (size_t i = 0; i < regexes.size(); ++i) {
    FSOBJECT *one = regex_to_fso_treg(regexes[i].pattern.c_str(), nullptr, nullptr, nullptr);
    if (one == nullptr) {
      drop(result);
      fail(regexes[i].line, "bad regular expression " + regexes[i].pattern);
    }
    for (uint32_t s = 0; s < one->nb_states; ++s)
      if (one->stateType(one, s) != 0) one->setStateType(one, s, static_cast<int32_t>(i + 1));
    // One expression's automaton is minimal and deterministic already; the
    // generic minimisation would take time growing as the square of a long
    // chain of states (a{32000}). It comes with a reference, which the
    // classifier's own takes the place of, as for the made automata below.
    if (regexes.size() == 1) {
      --one->ref_count;
      return one;
    }
    if (result == nullptr) {
      result = one;
      continue;
    }
    // union_fso gives a state final in both the second operand's number.
    FSOBJECT *both = union_fso(one, result);
    drop(one);
    drop(result);
    result = both;
    if (result == nullptr) fail(regexes[i].line, "the expressions cannot be joined");
  }
  FSOBJECT *det = det_fsobject(nullptr, result, 1);
  drop(result);
  if (det == nullptr) fail(regexes.back().line, "the expressions cannot be joined");
  FSOBJECT *minimal = gmnm_standard_fsobject(det);
  if (minimal == nullptr) return det;
  drop(det);
  return minimal;
}

bool numbers_by_text(const ALPH_O *a) {
  if (a == nullptr) return false;
  const int32_t kind = a->kind;
  return kind == ALPH_KIND_STRING || kind == ALPH_KIND_HASH_STRING ||
         kind == ALPH_KIND_STATIC_HASH_STRING || kind == ALPH_KIND_HASH_ALPH ||
         kind == ALPH_KIND_ALPH_SET;
}

// A trigger set from a one-band automaton file, its labels renumbered in
// the rule alphabet through their texts (numbers of alphabets that number
// by value are kept).
ox_trigset *trigset_of(int line, const std::string &path, Alphabet &alphabet) {
  FSOBJECT *f = load_fsobject(path.c_str());
  if (f == nullptr) fail(line, "cannot read the automaton " + path);
  if (f->spaceDim(f) != 1 || f->nb_states == 0) {
    f->rmO(f, 0);
    fail(line, "a trigger set is an automaton of one band with states: " + path);
  }
  ALPH_O *own = f->getAlph(f, 0);
  const bool by_text = numbers_by_text(own);
  AT_L44 *copy = init_at_l44(f->nb_states);
  for (uint32_t s = 0; s < f->nb_states; ++s) add_state_at_l44(copy);
  d_string *text = init_d_string(100);
  void *cursor = f->getTransX(f);
  for (uint32_t s = 0; s < f->nb_states; ++s) {
    copy->state[s].type = f->stateType(f, s);
    for (void *c = f->firstTransX(f, cursor, s); c; c = f->nextTransX(f, c)) {
      uint32_t label = f->labelX(f, c, 0);
      if (by_text) {
        clear_d_string(text);
        getDString_alph_o(own, text, label);
        label = alphabet.label(text->buffer);
      }
      add_tr_at_l44_ordered(copy, s, label, f->arrStateX(f, c));
    }
  }
  f->freeTransX(f, cursor);
  free_d_string(text);
  f->rmO(f, 0);
  FSOBJECT *view = at_l44_to_fsobject(copy);
  ox_trigset *t = build_from_fso_ox_trigset(view);
  view->rmO(view, 0);
  if (t == nullptr) fail(line, "the automaton is no trigger set: " + path);
  return t;
}

void check_element_names(int line, const oxletool::Element &e, const std::set<std::string> &known) {
  if (e.kind == oxletool::Element::LABEL && e.name && known.count(e.text) == 0)
    fail(line, e.text + " is no list, regular expression or earlier concept");
  for (const oxletool::Element &p : e.parts) check_element_names(line, p, known);
}

void check_names(const oxletool::Rule &rule, const std::set<std::string> &known) {
  for (const oxletool::Piece &p : rule.pieces) check_element_names(rule.line, p.elements, known);
}

// The trigger set of one stage's rules.
ox_trigset *stage_trigset(const RuleText::TrigsetSource &stage, Alphabet &alphabet) {
  std::string error;
  FSOBJECT *f = oxletool::compile_rules(
      stage.rules, [&](const std::string &text) { return alphabet.label(text); }, error);
  if (f == nullptr) fail(stage.line, error);
  ox_trigset *t = build_from_fso_ox_trigset(f);
  f->rmO(f, 0);
  if (t == nullptr) fail(stage.line, "the rules of the stage make no trigger set");
  return t;
}

// Owns the parts built so far, so that a failure releases them.
struct Building {
  ox *rules = init_ox();
  ox_classifier *classifier = init_ox_classifier();
  ~Building() {
    if (rules) {
      if (rules->classifier == nullptr) rm_ox_classifier(classifier, 0);
      rm_ox(rules, 0);
    }
  }
  ox *release() {
    ox *out = rules;
    rules = nullptr;
    return out;
  }
};

ox *build(const RuleText &r) {
  Building b;
  ox *rules = b.rules;
  ox_classifier *c = b.classifier;
  Alphabet alphabet;
  rules->alph = alphabet.alph;
  add_count_alph_o(rules->alph);  // held as a rule object read from a file holds it
  rules->classifier = c;
  rules->tokenization_mode = r.mode;
  c->concept_pattern_sets.count = c->entry_pattern_sets.count = ABSENT;
  c->lower_concept_pattern_sets.count = c->lower_entry_pattern_sets.count = ABSENT;

  if (r.tokenizer_line) {
    c->tokenizer = make_tokenizer(r);
    add_count_tokenizer_o(c->tokenizer);
  }
  if (r.sentences_line) {
    c->sentence_tokenizer = load_sentence_tkzo(r.path(r.sentences_path).c_str());
    if (c->sentence_tokenizer == nullptr)
      fail(r.sentences_line, "cannot read the sentence tokenizer " + r.sentences_path);
    ++c->sentence_tokenizer->ref_count;
  }
  if (r.tagger_line) {
    FILE *f = std::fopen(r.path(r.tagger_path).c_str(), "rb");
    if (f == nullptr) fail(r.tagger_line, "cannot open " + r.tagger_path);
    set_binary_mode_file_cookies(f);
    int32_t family = 0;
    read_file_type(f, &family);
    c->htagger = read_ox_member(f, OX_MEMBER_HTAGGER, true);
    p_fclose(f);
    if (c->htagger == nullptr) fail(r.tagger_line, "cannot read the tagger " + r.tagger_path);
  }

  // Concepts are numbered in order of first mention by a list or a regex.
  std::map<std::string, uint32_t> concept_ids;
  d_strings *names = init_d_strings(100);
  std::unique_ptr<d_strings, void (*)(d_strings *)> names_guard(
      names, [](d_strings *d) { rm_d_strings(d, d->owner); });
  auto concept_of = [&](const std::string &name) {
    auto [at, added] = concept_ids.emplace(name, static_cast<uint32_t>(concept_ids.size()));
    if (added) {
      set_at_d_strings(names, at->second, name.c_str());
      alphabet.label(name);
    }
    return at->second;
  };

  // Lists: one pattern per distinct framed word string, with the concepts
  // of every list it is in.
  if (!r.lists.empty()) {
    if (c->tokenizer == nullptr) fail(r.lists[0].line, "list entries need a tokenizer statement");
    std::map<std::string, uint32_t> pattern_ids;
    std::vector<std::string> patterns;
    std::vector<std::vector<uint32_t>> sets;
    for (const ListStatement &list : r.lists) {
      const uint32_t concept_id = concept_of(list.name);
      for (const std::string &entry : list.entries) {
        const std::string p = pattern_of(c->tokenizer, entry);
        if (p.empty()) fail(list.line, "the entry \"" + entry + "\" has no words");
        auto [at, added] = pattern_ids.emplace(p, static_cast<uint32_t>(patterns.size()));
        if (added) {
          patterns.push_back(p);
          sets.emplace_back();
        }
        std::vector<uint32_t> &set = sets[at->second];
        bool known = false;
        for (uint32_t k : set) known = known || k == concept_id;
        if (!known) set.push_back(concept_id);
      }
    }
    AT_L13 *aut = init_at_l13(100);
    add_state_atl13(aut);
    for (size_t u = 0; u < patterns.size(); ++u)
      add_path_tree_atl13(aut, 0, patterns[u].c_str(), static_cast<int32_t>(u + 1));
    c->concept_patterns = build_from_acyclic_at_l13_fpat(at_l13_to_fsobject(aut));
    if (c->concept_patterns == nullptr) fail(r.lists[0].line, "the list entries cannot be compiled");
    atd_fpat(c->concept_patterns);
    ++c->concept_patterns->ref_count;
    // Pattern u names concept set u.
    c->nb_concept_sets = static_cast<uint32_t>(sets.size());
    c->concept_set_sizes = static_cast<int32_t *>(kx_alloc(sizeof(int32_t) * sets.size()));
    static_dl2_tab *rows = init_semi_static_dl2_tab(static_cast<uint32_t>(sets.size()));
    for (size_t u = 0; u < sets.size(); ++u) {
      c->concept_set_sizes[u] = static_cast<int32_t>(sets[u].size());
      std::vector<int32_t> cells(sets[u].begin(), sets[u].end());
      add_row_static_dl2_tab(rows, cells.data(), static_cast<uint32_t>(cells.size()));
    }
    freeze_static_dl2_tab(rows);
    c->concept_sets = rows;
  }

  // Regular expressions: entry i of concept NAME, alone in entry set i.
  if (!r.regexes.empty()) {
    const auto n = static_cast<uint32_t>(r.regexes.size());
    c->nb_entries = c->nb_entry_sets = n;
    c->entry_concepts = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * n));
    c->entry_nb_exports = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * n));
    c->entry_export_starts = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * n));
    c->entry_set_sizes = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * n));
    static_dl2_tab *rows = init_semi_static_dl2_tab(n);
    for (uint32_t i = 0; i < n; ++i) {
      c->entry_concepts[i] = static_cast<int32_t>(concept_of(r.regexes[i].name));
      c->entry_set_sizes[i] = 1;
      const int32_t entry = static_cast<int32_t>(i);
      add_row_static_dl2_tab(rows, &entry, 1);
    }
    freeze_static_dl2_tab(rows);
    c->entry_sets = rows;
    c->entry_automaton = entry_automaton(r.regexes);
    ++c->entry_automaton->ref_count;
    prepare_ox_classifier(c);
  }
  c->nb_concept_names = static_cast<uint32_t>(concept_ids.size());
  if (c->nb_concept_names) c->concept_names = d_strings_to_static_d_strings(c->nb_concept_names, names);

  if (!r.priorities.empty()) {
    c->priorities = init_hash_long(100);
    for (const auto &[name, value] : r.priorities)
      add_elt_hash_long(c->priorities, alphabet.label(name), value);
  }
  if (!r.outputs.empty()) {
    rules->restrict_output_labels = 1;
    rules->output_labels = init_hash_long(100);
    for (const std::string &name : r.outputs) add_elt_hash_long(rules->output_labels, alphabet.label(name), 1);
  }
  if (!r.trigsets.empty()) {
    std::vector<ox_trigset *> sets;
    // Names an element may use: lists, regular expressions, and concepts
    // of earlier lines.
    std::set<std::string> known;
    for (const ListStatement &list : r.lists) known.insert(list.name);
    for (const RegexStatement &regex : r.regexes) known.insert(regex.name);
    try {
      for (const RuleText::TrigsetSource &source : r.trigsets) {
        if (source.rules.empty()) {
          sets.push_back(trigset_of(source.line, r.path(source.path), alphabet));
          continue;
        }
        for (const oxletool::Rule &rule : source.rules) {
          check_names(rule, known);
          if (!rule.fact) known.insert(rule.name);
        }
        sets.push_back(stage_trigset(source, alphabet));
      }
    } catch (const Failed &) {
      for (ox_trigset *t : sets) rm_ox_trigset(t, 0);
      throw;
    }
    rules->nb_trigsets = static_cast<uint32_t>(sets.size());
    rules->trigsets = static_cast<ox_trigset **>(kx_alloc0(sizeof(ox_trigset *) * sets.size()));
    for (size_t i = 0; i < sets.size(); ++i) {
      rules->trigsets[i] = sets[i];
      ++sets[i]->ref_count;
    }
  }
  return b.release();
}

}  // namespace

ox *compile_oxle_text(const std::string &text, const std::string &base_dir) {
  try {
    return build(parse(text, base_dir));
  } catch (const Failed &) {
    return nullptr;
  }
}
