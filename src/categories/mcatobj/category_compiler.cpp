#include "categories/mcatobj/category_compiler.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "categories/language_services.h"
#include "categories/mcatobj/category_lines.h"
#include "categories/mcatobj/lineset.h"
#include "categories/mcatobj/mcatobj.h"
#include "categories/mcatobj/mcatobj_internal.h"
#include "categories/mcatobj/mcatobj_thsrs.h"
#include "categories/mcatobj/rule_expansions.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/mcatrules_build.h"
#include "categories/mcatrules/work_files.h"
#include "categories/wcat/wcat.h"
#include "encodings/unicode/case_mapping.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/dt_engine.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/static_d_strings.h"
#include "foundation/static_hash.h"
#include "foundation/system.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "tokenize/fpat.h"
#include "tokenize/fpat_builders.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint32_t kAbsent = 100000000;

// What the reading of the category file leaves for the object.
struct written_categories {
  std::vector<int32_t> numbers;
  std::string names;               // NUL-terminated, in index order
  std::vector<uint32_t> offsets;
  std::vector<int32_t> threshold_flags;
  std::vector<int32_t> threshold_list;
  hash_string *index = nullptr;    // name -> index, the later of equal names
  d_strings *builder_names = nullptr;
  d_strings *rule_texts = nullptr;
  d_strings *expansions = nullptr;
  bool references = false;
  uint32_t count() const { return static_cast<uint32_t>(numbers.size()); }
};

// The open category: present or not, whatever its number (every 32-bit
// number is a category number).
struct open_category {
  bool open = false;
  int32_t number = 0;
  std::string name;
};

struct reading {
  parse_mcatobj_result *record;
  lineset_mcatobj *set;
  d_string *combined;
  std::string last_line, last_expansions;
  std::map<int32_t, int32_t> threshold_of;  // number -> marker state of its last line
};

void close_category(written_categories &w, reading &r, const open_category &open, FILE *rules,
                    int32_t keep) {
  int32_t reference = 0;
  if (!combine_lineset_mcatobj(r.combined, r.set, &reference)) return;
  const uint32_t c = w.count();
  fprintf(rules, "R%d:%s\n", static_cast<int>(c), r.combined->buffer);
  w.numbers.push_back(open.number);
  w.offsets.push_back(static_cast<uint32_t>(w.names.size()));
  w.names += open.name;
  w.names += '\0';
  add_elt_hash_string(w.index, open.name.c_str(), c);
  set_at_d_strings(w.builder_names, c, open.name.c_str());
  if (keep) {
    set_at_d_strings(w.rule_texts, c, r.last_line.c_str());
    set_at_d_strings(w.expansions, c, r.last_expansions.c_str());
  }
  const auto t = r.threshold_of.find(open.number);
  const bool threshold = t != r.threshold_of.end() && t->second != 0;
  w.threshold_flags.push_back(threshold ? 1 : 0);
  if (threshold) w.threshold_list.push_back(static_cast<int32_t>(c));
  if (reference) w.references = true;
}

// Steps 5 to 8: the category lines of the copy into the rule file.
void read_categories(written_categories &w, FILE *copy, FILE *rules, int32_t keep,
                     const mcat_language_set &language, dt_engine *pool, const case_mapping *cm,
                     mcat_concept_info *info, const uni_punc_mapping *punc) {
  reading r{init_parse_mcatobj_result(), init_lineset_mcatobj(), init_d_string(256), {}, {}, {}};
  d_string *line = init_d_string(1024), *expanded = init_d_string(1024);
  d_string *digits = init_d_string(16), *name = init_d_string(64), *list = init_d_string(256);
  open_category open;
  while (r.record && r.set && r.combined && line && expanded && digits && name && list &&
         d_string_fgets(line, copy)) {
    if (language.package) {
      expand_macros_mcatobj(expanded, line->buffer, language.package, language.context,
                            language.memory, pool);
      strcpy_d_string(line, expanded->buffer);
    }
    const int32_t ok = parse_mcatobj_line(r.record, line, digits, cm, info, name, punc);
    // The line's expansion list becomes the last one once the category it
    // may close has taken the one before.
    bool listed = false;
    if (ok) {
      r.threshold_of[r.record->number] = r.record->has_threshold;
      if (keep) {
        get_expansions_from_rule_mcatobj(list, line->buffer);
        listed = true;
      }
      if (open.open && r.record->number == open.number) {
        if (open.name != r.record->name->buffer) {
          const std::string message = std::string("inconsistent names: \"") + r.record->name->buffer +
                                      "\" vs. \"" + open.name + "\"\n";
          pup_exeption(0, message.c_str());
        }
        add_lineset_mcatobj(r.set, r.record);
      } else {
        if (open.open) close_category(w, r, open, rules, keep);
        clear_lineset_mcatobj(r.set);
        add_lineset_mcatobj(r.set, r.record);
        open.open = true;
        open.number = r.record->number;
        open.name = r.record->name->buffer;
      }
    }
    r.last_line.assign(line->buffer, line->length);
    if (listed) r.last_expansions = list->buffer;
  }
  if (open.open && r.set && r.combined) close_category(w, r, open, rules, keep);
  for (d_string *s : {line, expanded, digits, name, list, r.combined})
    if (s) free_d_string(s);
  if (r.set) free_lineset_mcatobj(r.set);
  if (r.record) free_parse_mcatobj_result(r.record);
}

// Step 9: the rule file with _tmac:"@<name>" resolved into indexes.
bool resolve_references(const std::string &rule_file, const std::string &resolved,
                        const hash_string *index) {
  FILE *in = fopen(rule_file.c_str(), "r");
  if (!in) {
    mcat_report("%s: cannot open file\n", rule_file.c_str());
    return false;
  }
  FILE *out = fopen(resolved.c_str(), "w");
  if (!out) {
    fclose(in);
    mcat_report("%s: cannot open file for writing\n", resolved.c_str());
    return false;
  }
  d_string *line = init_d_string(1024), *done = init_d_string(1024), *scratch = init_d_string(64);
  while (line && done && scratch && d_string_fgets(line, in)) {
    substitute_macros_mcatobj(done, line->buffer, index, scratch);
    fprintf(out, "%s\n", done->buffer);
  }
  for (d_string *s : {line, done, scratch})
    if (s) free_d_string(s);
  fclose(in);
  return close_work_file(out, resolved.c_str()) != 0;
}

df_tab *filled_floats(uint32_t n, float value) {
  df_tab *t = init_df_tab(n + 10);
  for (uint32_t c = 0; t && c < n; ++c) set_at_df_tab(t, c, value);
  return t;
}

// Up to four values "%f:%f:%f:%u" from the start of text; how many fitted.
int values_of(const char *text, float values[3], uint32_t *hide) {
  const char *p = text;
  for (int k = 0; k < 4; ++k) {
    if (k > 0) {
      if (*p != ':') return k;
      ++p;
    }
    char *end = nullptr;
    if (k < 3) {
      const double v = kx_strtod(p, &end);
      if (end == p) return k;
      values[k] = static_cast<float>(v);
    } else {
      const char *q = p;
      while (*q == ' ' || *q == '\t') ++q;
      if (*q < '0' || *q > '9') return k;
      *hide = static_cast<uint32_t>(std::strtoul(q, &end, 10));
    }
    p = end;
  }
  return 4;
}

void read_weights(mcatobj *o, const std::string &path, const hash_string *index) {
  FILE *f = fopen(path.c_str(), "r");
  if (!f) return;
  const uint32_t n = o->nb_cats;
  o->weight_model = 1;
  o->bias_factors = filled_floats(n, 0.0f);
  o->rule_weight_factors = filled_floats(n, 1.0f);
  o->cutoff_model = 0;
  std::vector<int32_t> hidden(n, 0);
  auto cutoffs_on = [&]() {
    if (o->cutoff_model) return;
    o->cutoff_model = 1;
    o->cutoffs = filled_floats(n, 0.0f);
  };
  d_string *line = init_d_string(256);
  if (line && d_string_fgets(line, f)) {
    // "<bias>:<default cutoff>", else the leading number alone.
    const char *p = line->buffer;
    while (*p == ' ' || *p == '\t') ++p;
    char *end = nullptr;
    const unsigned long bias = (*p >= '0' && *p <= '9') ? std::strtoul(p, &end, 10) : 0;
    o->bias = static_cast<uint32_t>(bias);
    if (end && *end == ':') {
      char *after = nullptr;
      const double cutoff = kx_strtod(end + 1, &after);
      if (after != end + 1) {
        o->default_cutoff = static_cast<float>(cutoff);
        cutoffs_on();
      }
    }
    std::string head;
    while (d_string_fgets(line, f)) {
      const char *rest = nullptr;
      if (line->length == 0 || !category_head_mcatobj(&head, &rest, line->buffer)) continue;
      const uint32_t c = get_info_hash_string(head.c_str(), index);
      if (c == kAbsent || c >= n) continue;
      float v[3] = {0.0f, 1.0f, 0.0f};
      uint32_t hide = 0;
      const int fitted = values_of(rest, v, &hide);
      if (fitted < 2) {
        v[0] = 0.0f;
        v[1] = 1.0f;
      }
      if (fitted < 3) v[2] = 0.0f;
      if (fitted < 4) hide = 0;
      if (fitted >= 3) cutoffs_on();
      set_at_df_tab(o->bias_factors, c, v[0]);
      set_at_df_tab(o->rule_weight_factors, c, v[1]);
      if (o->cutoff_model) set_at_df_tab(o->cutoffs, c, v[2]);
      hidden[c] = static_cast<int32_t>(hide);
    }
  }
  if (line) free_d_string(line);
  fclose(f);
  o->excluded = static_cast<int32_t *>(kx_alloc0(4ull * (n + 1)));
  if (o->excluded)
    for (uint32_t c = 0; c < n; ++c) o->excluded[c] = hidden[c];
}

static_d_strings **metadata_slot(mcatobj *o, const char *kind) {
  static const char *const kinds[] = {"Description", "UniqueCategoryID", "Comments",
                                      "RelatedLinks", "Author", "CreationDate",
                                      "ModificationDate", "RuleStatus"};
  static_d_strings **slots[] = {&o->descriptions, &o->unique_ids, &o->comments,
                                &o->related_links, &o->authors, &o->creation_dates,
                                &o->modification_dates, &o->rule_statuses};
  for (int k = 0; k < 8; ++k)
    if (std::strcmp(kind, kinds[k]) == 0) return slots[k];
  return nullptr;
}

void read_metadata(mcatobj *o, const d_strings *paths, const d_strings *kinds, int32_t count,
                   const hash_string *index) {
  d_strings *table = init_d_strings(o->nb_cats + 1);
  d_string *line = init_d_string(256);
  for (int32_t i = 0; table && line && i < count; ++i) {
    const char *kind = get_at_d_strings(nullptr, kinds, static_cast<uint32_t>(i));
    if (!kind || std::strcmp(kind, "Thesaurus") == 0 || std::strcmp(kind, "Query") == 0) continue;
    const char *path = get_at_d_strings(nullptr, paths, static_cast<uint32_t>(i));
    FILE *f = path && *path ? fopen(path, "r") : nullptr;
    if (!f) continue;
    clear_d_strings(table);
    bool named = false;
    while (d_string_fgets(line, f)) {
      if (line->length == 0) continue;
      const char *colon = std::strchr(line->buffer, ':');
      const char *end = colon ? colon : line->buffer + line->length;
      const std::string name = colons_restored_mcatobj(line->buffer, end);
      const uint32_t c = get_info_hash_string(name.c_str(), index);
      if (c == kAbsent || c >= o->nb_cats) continue;
      set_at_d_strings(table, c, colon ? colon + 1 : "");
      named = true;
    }
    fclose(f);
    static_d_strings **slot = metadata_slot(o, kind);
    if (!named || !slot) continue;
    if (*slot) rm_static_d_strings(*slot, 0);
    *slot = d_strings_to_static_d_strings(o->nb_cats, table);
  }
  if (table) rm_d_strings(table, 0);
  if (line) free_d_string(line);
}

// The paragraph tokenizer from a pattern file, else from a separator list.
void paragraph_tokenizer(mcatrules *rules, const char *pattern_path, const char *separators) {
  fpat *patterns = nullptr;
  if (pattern_path) {
    patterns = build_dicnum_fpat(pattern_path, 0, 0, 0);
  } else if (separators) {
    uint32_t n = 0;
    d_strings *list = split_paragraph_separators_mcatobj(separators, &n);
    if (list) {
      patterns = build_from_multiple_str_fpat(n, list);
      rm_d_strings(list, 0);
    }
  }
  if (!patterns) return;
  if (!patterns->reverse_aut || patterns->reverse_aut->type != FSO_TYPE_AT_L13)
    pup_exeption(0, "FSO in paragraph FPAT must be of type AT_L13\n");
  sentence_tkzo *t = build_fpat_sentence_tkzo(patterns);  // takes its reference
  if (!t) {
    rm_fpat(patterns, 0);
    return;
  }
  if (rules->paragraph_tokenizer) rm_sentence_tkzo(rules->paragraph_tokenizer, 0);
  rules->paragraph_tokenizer = t;
  ++t->ref_count;
}

}  // namespace

d_strings *split_paragraph_separators_mcatobj(const char *list, uint32_t *count) {
  *count = 0;
  d_strings *out = init_d_strings(10);
  if (!out || !list) return out;
  std::string piece;
  auto push = [&]() { set_at_d_strings(out, (*count)++, piece.c_str()); piece.clear(); };
  for (const char *p = list; *p; ++p) {
    if (*p == ',') {
      push();
    } else if (*p == '\\') {
      if (!p[1]) {
        piece += '\\';
        break;
      }
      const char *from = "abfnrt", *to = "\a\b\f\n\r\t";
      const char *at = std::strchr(from, p[1]);
      if (at) {
        piece += to[at - from];
      } else {
        piece += '\\';
        piece += p[1];
      }
      ++p;
    } else {
      piece += *p;
    }
  }
  push();
  return out;
}

mcatobj *build_from_config_mcatobj(
    const char *category_file, const char *tokenizer_path, const char *sentence_tokenizer_path,
    const char *case_semantic_path, const char *concept_path, const char *paragraph_pattern_path,
    const char *paragraph_separators, const char *default_fields, const char *ignored_fields,
    int32_t anchor_fields, int32_t weight_mode, int32_t pattern_sets,
    const char *language_package_path, const char *language_context_path,
    const char *thesaurus_path, const char *custom_expansion_path, int32_t keep_expansions,
    const char *case_mapping_path, mcat_concept_info *concept_info, concepts *concepts_obj,
    const char *wildcard, int32_t concept_case, const char *punctuation_mapping_path,
    const d_strings *metadata_paths, const d_strings *metadata_kinds, int32_t metadata_count,
    const char *weighted_terms_path) {
  register_wcat_services();
  if (!category_file) return nullptr;
  const std::string base = category_file;
  const std::string copy_path = base + ".2.tmp", rule_path = base + ".3.tmp";
  const std::string resolved_path = base + ".4.tmp";

  // 1 to 3: scratch, the language package, the mappings.
  dt_engine *pool = init_dt_engine();
  written_categories w;
  w.index = init_hash_string(106721, 0);
  w.builder_names = init_d_strings(100);
  if (keep_expansions) {
    w.rule_texts = init_d_strings(100);
    w.expansions = init_d_strings(100);
  }
  mcat_language_set language{};
  if (language_package_path && language_context_path)
    language = load_mcat_language_set(language_package_path, language_context_path);
  case_mapping *cm = case_mapping_path ? load_case_mapping(case_mapping_path) : nullptr;
  uni_punc_mapping *punc = punctuation_mapping_path ? load_uni_punc_mapping(punctuation_mapping_path) : nullptr;
  mcatobj *o = nullptr;
  mcatrules *rules = nullptr;
  auto cleanup = [&]() {
    if (w.index) free_hash_string(w.index);
    for (d_strings *t : {w.builder_names, w.rule_texts, w.expansions})
      if (t) rm_d_strings(t, 0);
    release_mcat_language_set(&language);
    if (pool) rm_dt_engine(pool, 0);
  };
  auto fail = [&]() -> mcatobj * {
    if (cm) rm_case_mapping(cm, 0);
    if (punc) rm_uni_punc_mapping(punc, 0);
    cleanup();
    return nullptr;
  };
  if (!w.index || !w.builder_names) return fail();

  // 4 to 8: the copy of the category file into the rule file.
  if (!f_copy(category_file, copy_path.c_str())) return fail();
  FILE *copy = fopen(copy_path.c_str(), "r");
  if (!copy) {
    mcat_report("%s: cannot open file\n", copy_path.c_str());
    return fail();
  }
  FILE *rule_file = fopen(rule_path.c_str(), "w");
  if (!rule_file) {
    mcat_report("%s: cannot open file for writing\n", rule_path.c_str());
  } else {
    read_categories(w, copy, rule_file, keep_expansions, language, pool, cm, concept_info, punc);
    close_work_file(rule_file, rule_path.c_str());
  }
  fclose(copy);

  // 9, 10: references resolved, the rule set built.
  std::string built_from = rule_path;
  if (w.references && resolve_references(rule_path, resolved_path, w.index)) built_from = resolved_path;
  rules = build_from_config_mcatrules(built_from.c_str(), tokenizer_path, case_semantic_path, 0,
                                      default_fields, ignored_fields, anchor_fields, weight_mode,
                                      concept_path, const_cast<char *>(paragraph_pattern_path),
                                      pattern_sets, concepts_obj, wildcard, concept_case,
                                      w.builder_names);
  if (!rules) return fail();

  // 11: the object.
  o = init_mcatobj();
  if (!o) {
    rm_mcatrules(rules, 0);
    return fail();
  }
  const uint32_t n = w.count();
  o->rule_set = rules;
  ++rules->ref_count;
  o->nb_cats = o->nb_rules = n;
  o->external_catids = static_cast<int32_t *>(kx_alloc0(4ull * (n + 1)));
  o->name_offsets = static_cast<uint32_t *>(kx_alloc0(4ull * (n + 1)));
  o->rule_categories = static_cast<uint32_t *>(kx_alloc0(4ull * (n + 1)));
  o->threshold_flags = static_cast<int32_t *>(kx_alloc0(4ull * (n + 1)));
  o->names_len = static_cast<uint32_t>(w.names.size());
  o->name_buffer = static_cast<char *>(kx_alloc0(w.names.size() + 1));
  if (!o->external_catids || !o->name_offsets || !o->rule_categories || !o->threshold_flags ||
      !o->name_buffer) {
    rm_mcatobj(o, 0);
    return fail();
  }
  for (uint32_t c = 0; c < n; ++c) {
    o->external_catids[c] = w.numbers[c];
    o->name_offsets[c] = w.offsets[c];
    o->rule_categories[c] = c;
    o->threshold_flags[c] = w.threshold_flags[c];
  }
  std::memcpy(o->name_buffer, w.names.data(), w.names.size());
  o->name_index = hash_string_to_static_hash_string(w.index);
  if (o->name_index) ++o->name_index->ref_count;
  if (thesaurus_path) {
    tokenizer_o *tk = tokenizer_path ? load_tokenizer_o(tokenizer_path) : nullptr;
    if (tk) add_count_tokenizer_o(tk);
    case_semantic *cs = case_semantic_path ? load_from_txt_file_case_semantic(case_semantic_path) : nullptr;
    if (cs) ++cs->ref_count;
    o->thesaurus_part = build_thesaurus_mcatobj(thesaurus_path, o->name_index, tk, cs);
    if (o->thesaurus_part) ++o->thesaurus_part->ref_count;
    if (tk) tk->rm(tk, 0);
    if (cs) rm_case_semantic(cs, 0);
  }
  if (custom_expansion_path) build_custom_expansion_mcatobj(o, custom_expansion_path, o->name_index);
  if (keep_expansions) {
    o->keep_expansions = 1;
    o->rule_texts = w.rule_texts;
    o->expansions = w.expansions;
    w.rule_texts = w.expansions = nullptr;
  }
  o->case_map = cm;
  o->punc_map = punc;
  read_weights(o, base + ".wt", w.index);

  // 12: tokenizers, the weighted-term categorizer, metadata.
  if (sentence_tokenizer_path) {
    if (sentence_tkzo *t = load_sentence_tkzo(sentence_tokenizer_path)) {
      if (rules->sentence_tokenizer) rm_sentence_tkzo(rules->sentence_tokenizer, 0);
      rules->sentence_tokenizer = t;
      ++t->ref_count;
    }
  }
  paragraph_tokenizer(rules, paragraph_pattern_path, paragraph_separators);
  if (weighted_terms_path) {
    wcat *categorizer = build_from_file_wcat(weighted_terms_path, tokenizer_path, case_semantic_path);
    if (categorizer) {
      if (!w.threshold_list.empty()) {
        categorizer->nb_category_ids = static_cast<uint32_t>(w.threshold_list.size());
        categorizer->category_ids = static_cast<int32_t *>(kx_alloc0(4 * w.threshold_list.size()));
        if (categorizer->category_ids)
          std::memcpy(categorizer->category_ids, w.threshold_list.data(), 4 * w.threshold_list.size());
        else
          categorizer->nb_category_ids = 0;
      }
      if (rules->wcat_obj) rm_wcat(rules->wcat_obj, 0);
      rules->wcat_obj = categorizer;
      ++categorizer->ref_count;
      rules->wcat_flag = 1;
    }
  }
  if (metadata_paths && metadata_kinds) read_metadata(o, metadata_paths, metadata_kinds, metadata_count, w.index);

  // 13.
  cleanup();
  return o;
}
