#include "categories/mcatrules/mcatrules_build.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "categories/category_services.h"
#include "categories/mcatrules/concept_matcher.h"
#include "categories/mcatrules/field_manager.h"
#include "categories/mcatrules/matcher_build.h"
#include "categories/mcatrules/mcat_io.h"
#include "categories/mcatrules/mcat_matcher.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/rule_macros.h"
#include "categories/mcatrules/rule_parser.h"
#include "categories/mcatrules/work_files.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/pools.h"
#include "foundation/stacks.h"
#include "foundation/tables.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr const char *kNeverMatching =
    "(AND,_qwertyuiopasd:\"fghjklzxcvbnm\",(NOT,_qwertyuiopasd:\"fghjklzxcvbnm\"))";
constexpr const char *kLogName = "parse_error_log";

// The log, opened without following a symbolic link: a link planted under
// that name does not get another file truncated.
FILE *open_log() {
  const int fd = open(kLogName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  FILE *f = fdopen(fd, "w");
  if (!f) close(fd);
  return f;
}

void both(FILE *log, const std::string &text) {
  fputs(text.c_str(), stderr);
  if (log) fputs(text.c_str(), log);
}

// The work files a build makes beside its rule file: the term files
// ("<rules>.tc.a<field>.tmp"), the concept side file
// ("<rules>.allcpts.m1.tmp") and what the matcher builders derive from them
// (their names extended). They go when the build ends, however it ends,
// unless they are to be kept; the rule file is the caller's.
bool g_keep_work_files = false;

class build_work_files {
 public:
  explicit build_work_files(const char *rule_file) {
    if (rule_file == nullptr || g_keep_work_files) return;
    const std::string path = rule_file;
    const size_t slash = path.rfind('/');
    folder_ = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    base_ = slash == std::string::npos ? path : path.substr(slash + 1);
  }
  ~build_work_files() {
    if (base_.empty()) return;
    DIR *dir = opendir(folder_.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> made;
    while (const dirent *e = readdir(dir)) {
      const std::string name = e->d_name;
      for (const char *kind : {".tc.a", ".allcpts."})
        if (name.compare(0, base_.size(), base_) == 0 && name.compare(base_.size(), std::strlen(kind), kind) == 0)
          made.push_back(folder_ + "/" + name);
    }
    closedir(dir);
    for (const std::string &f : made) unlink(f.c_str());
  }
  build_work_files(const build_work_files &) = delete;
  build_work_files &operator=(const build_work_files &) = delete;

 private:
  std::string folder_, base_;
};

std::string formatted(const char *format, const char *text) {
  const int n = snprintf(nullptr, 0, format, text);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  snprintf(out.data(), out.size() + 1, format, text);
  return out;
}

int32_t argument_cells(int32_t op) {
  switch (op) {
    case 4: case 5: case 8: case 9: case 11: case 12: case 13: case 17: case 18: case 19: case 20:
      return 1;
    default:
      return 0;
  }
}

// The operators of a rule code (argument and count cells passed over).
std::vector<int32_t> operators_of(const int32_t *code, int32_t length) {
  std::vector<int32_t> ops;
  for (int32_t i = 0; i < length;) {
    const int32_t c = code[i++];
    if (c >= 1000 || c < 1 || c > 20) continue;
    ops.push_back(c);
    i += argument_cells(c) + (c == 3 ? 0 : 1);
  }
  return ops;
}

bool any_of_ops(const std::vector<int32_t> &ops, std::initializer_list<int32_t> set) {
  for (int32_t op : ops)
    for (int32_t s : set)
      if (op == s) return true;
  return false;
}

int32_t *cells_of(dl_tab *t, uint32_t n, int32_t fill_beyond = 0) {
  auto *out = static_cast<int32_t *>(kx_alloc((n ? n : 1) * 4ull));
  for (uint32_t i = 0; i < n; ++i) out[i] = i < t->size ? t->cells[i] : fill_beyond;
  return out;
}

int32_t *cells_of(const std::vector<int32_t> &v) {
  auto *out = static_cast<int32_t *>(kx_alloc((v.size() ? v.size() : 1) * 4));
  if (!v.empty()) std::memcpy(out, v.data(), v.size() * 4);
  return out;
}

unsigned char *bytes_of(const std::vector<unsigned char> &v) {
  auto *out = static_cast<unsigned char *>(kx_alloc(v.size() ? v.size() : 1));
  if (!v.empty()) std::memcpy(out, v.data(), v.size());
  return out;
}

unsigned char *bytes_of(const d_string *s, uint32_t n, unsigned char fill) {
  auto *out = static_cast<unsigned char *>(kx_alloc(n ? n : 1));
  for (uint32_t i = 0; i < n; ++i)
    out[i] = i < s->length ? static_cast<unsigned char>(s->buffer[i]) : fill;
  return out;
}

// Everything one build accumulates.
struct build_state {
  // parser tables
  dl_tab *code = init_dl_tab(64), *term_numbers = init_dl_tab(16), *weight_types = init_dl_tab(16),
         *term_fields = init_dl_tab(16), *term_values = init_dl_tab(64),
         *output_offsets = init_dl_tab(64), *rule_values = init_dl_tab(64);
  df_tab *weights = init_df_tab(16);
  d_string *term_texts = init_d_string(256), *position_flags = init_d_string(64),
           *output_flags = init_d_string(64), *output_pool = init_d_string(64),
           *error = init_d_string(128);
  lstack *stack = init_lstack(32);
  dl_engine *tables = init_dl_engine();
  ds_engine *strings = init_ds_engine();
  hash_string *seen = init_hash_string(100, 0);
  hash_long *limits = init_hash_long(1000);
  mcat_field_manager *fm = init_field_manager();
  mcat_rule_macros *macros = init_mcat_rule_macros();
  int32_t next_term = 0, output_pool_length = 0;
  // accumulated
  std::vector<int32_t> code_pool, code_starts, code_lengths, first_weights, weight_kinds;
  std::vector<float> weight_pool;
  std::vector<unsigned char> positional, all_or;
  std::vector<int32_t> term_rules, term_zero, term_ordinals;
  bool has_weights = false, sentences = false, paragraphs = false;
  std::map<int32_t, FILE *> term_files;
  std::map<int32_t, std::string> term_file_names;
  uint32_t action_count = 0, action_pool_size = 0;
  dl_tab *action_starts = init_dl_tab(64), *action_pool = init_dl_tab(256);
  dl_tab *macro_sets = init_dl_tab(16);

  ~build_state() {
    for (dl_tab *t : {code, term_numbers, weight_types, term_fields, term_values, output_offsets,
                      rule_values, action_starts, action_pool, macro_sets})
      free_dl_tab(t);
    free_df_tab(weights);
    for (d_string *s : {term_texts, position_flags, output_flags, output_pool, error})
      free_d_string(s);
    free_lstack(stack);
    rm_dl_engine(tables, 0);
    rm_ds_engine(strings, 0);
    free_hash_string(seen);
    if (limits) free_hash_long(limits);
    if (fm) rm_mcat_field_manager(fm, 0);
    rm_mcat_rule_macros(macros, 0);
  }

  int32_t parse(const char *line, const char *default_fields, int32_t *code_length,
                int32_t *term_count, int32_t *node_count, int32_t *or_flag, int32_t *error_pos) {
    clear_d_string(error);
    return parse_rule_mcatrules(code, code_length, term_numbers, term_count, &next_term, weights,
                                weight_types, node_count, term_texts, term_fields, fm, macros,
                                or_flag, line, stack, tables, strings, default_fields, term_values,
                                position_flags, output_flags, output_offsets, output_pool,
                                rule_values, &output_pool_length, seen, limits, error, error_pos);
  }
};

}  // namespace

void set_keep_work_files_mcatrules(int32_t keep) { g_keep_work_files = keep != 0; }

mcatrules *build_from_config_mcatrules(const char *rule_file, const char *tokenizer_path,
                                       const char *case_semantic_path, int32_t check_only,
                                       const char *default_fields, const char *ignore_fields,
                                       int32_t anchor_fields, int32_t weight_mode,
                                       const char *concepts_path, void *, int32_t pattern_sets,
                                       concepts *concepts_obj, const char *wildcard,
                                       int32_t concept_case, const d_strings *rule_names) {
  const build_work_files work_files(rule_file);
  FILE *log = open_log();
  bool log_failed = false;
  tokenizer_o *tk = nullptr;
  if (tokenizer_path) {
    FILE *f = fopen(tokenizer_path, "rb");
    if (!f) {
      both(log, formatted("Unable to open %s.\n", tokenizer_path));
      if (log) fclose(log);
      return nullptr;
    }
    int32_t family = 0;
    if (read_file_type(f, &family) != TKZ_FILE_TYPE) {
      fclose(f);
      both(log, formatted("Unknown file type in %s.\n", tokenizer_path));
      if (log) fclose(log);
      return nullptr;
    }
    tk = read_tokenizer_o(f);
    fclose(f);
    if (!tk) {
      both(log, formatted("Unknown file type in %s.\n", tokenizer_path));
      if (log) fclose(log);
      return nullptr;
    }
    add_count_tokenizer_o(tk);
  }
  case_semantic *cs = nullptr;
  if (case_semantic_path) {
    cs = load_from_txt_file_case_semantic(case_semantic_path);
    if (cs) ++cs->ref_count;
  }
  build_state st;
  add_ignore_fields_field_manager(st.fm, ignore_fields);
  set_anchor_individual_field_instances(st.fm, anchor_fields);
  bool failed_build = false;
  uint32_t failures = 0, rules = 0;
  FILE *in = fopen(rule_file, "rb");
  if (!in) {
    mcat_report("%s: cannot open file\n", rule_file);
    failed_build = true;
  } else {
    d_string *line = init_d_string(1024);
    std::string replacement;
    while (d_string_fgets(line, in)) {
      if (line->length == 0) continue;
      const uint32_t i = rules++;
      int32_t code_length = 0, term_count = 0, node_count = 0, or_flag = 0, error_pos = 0;
      int32_t has_colon = 0;
      const int32_t id = rule_id_mcatrules(line->buffer, &has_colon);
      int32_t ok = 0;
      std::string message;
      if (has_colon && id != static_cast<int32_t>(i)) {
        // Everything indexed by rule follows the line's ordinal: an id that
        // is another would index other rules' cells.
        message = "Rule id " + std::to_string(id) + " is not the rule's index " +
                  std::to_string(i) + ".";
        error_pos = 1;
      } else {
        ok = st.parse(line->buffer, default_fields, &code_length, &term_count, &node_count,
                      &or_flag, &error_pos);
        if (!ok) message.assign(st.error->buffer, st.error->length);
      }
      std::string text = line->buffer;
      if (!ok) {
        ++failures;
        if (log) {
          const char *name = rule_names ? get_at_d_strings(nullptr, rule_names, i) : "";
          const size_t from = error_pos > 0 ? std::min(static_cast<size_t>(error_pos - 1), text.size()) : 0;
          const std::string shown = text.substr(from, 100);
          if (fprintf(log, "Rule not parsed. Name:%s --- Rule: %s\n%s\n", name ? name : "",
                      shown.c_str(), message.c_str()) < 0)
            log_failed = true;
        }
        replacement = std::to_string(i) + ":" + kNeverMatching;
        st.parse(replacement.c_str(), nullptr, &code_length, &term_count, &node_count, &or_flag,
                 &error_pos);
        text = replacement;
      }
      st.first_weights.push_back(static_cast<int32_t>(st.weight_pool.size()));
      if (node_count > 0) {
        for (int32_t k = 0; k < node_count; ++k) {
          st.weight_pool.push_back(*get_at_df_tab(st.weights, static_cast<uint32_t>(k)));
          st.weight_kinds.push_back(get_at_dl_tab(st.weight_types, static_cast<uint32_t>(k)));
        }
        st.has_weights = true;
      }
      st.code_starts.push_back(static_cast<int32_t>(st.code_pool.size()));
      st.code_lengths.push_back(code_length);
      for (int32_t k = 0; k < code_length; ++k)
        st.code_pool.push_back(get_at_dl_tab(st.code, static_cast<uint32_t>(k)));
      st.code_pool.push_back(KX_END_OF_LIST);
      // The flags come from the operators read, not from the line's text.
      const std::vector<int32_t> ops = operators_of(st.code->cells, code_length);
      st.positional.push_back(any_of_ops(ops, {6, 7, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}) ? 1 : 0);
      if (any_of_ops(ops, {15, 6, 13})) st.sentences = true;
      if (any_of_ops(ops, {16, 7, 12, 17})) st.paragraphs = true;
      st.all_or.push_back(static_cast<unsigned char>(or_flag));
      const char *p = st.term_texts->buffer;
      for (int32_t k = 0; k < term_count; ++k) {
        std::string term = p;
        p += term.size() + 1;
        const int32_t t = get_at_dl_tab(st.term_numbers, static_cast<uint32_t>(k));
        const int32_t field = get_at_dl_tab(st.term_fields, static_cast<uint32_t>(k));
        int32_t zero = 0;
        // "_Q" marks a term whose matches count with no value: only at the end.
        if (term.size() >= 2 && term.compare(term.size() - 2, 2, "_Q") == 0) {
          term.resize(term.size() - 2);
          zero = 1;
        }
        if (!st.term_files.count(field)) {
          const std::string name = std::string(rule_file) + ".tc.a" + std::to_string(field) + ".tmp";
          FILE *tf = fopen(name.c_str(), "wb");
          st.term_files[field] = tf;
          st.term_file_names[field] = name;
          if (!tf) {
            mcat_report("%s: cannot open file for writing\n", name.c_str());
            failed_build = true;
          }
        }
        if (FILE *tf = st.term_files[field]) fprintf(tf, "%s,%d\n", term.c_str(), t);
        if (static_cast<uint32_t>(t) >= st.term_rules.size()) {
          st.term_rules.resize(static_cast<size_t>(t) + 1, 0);
          st.term_zero.resize(static_cast<size_t>(t) + 1, 0);
          st.term_ordinals.resize(static_cast<size_t>(t) + 1, 0);
        }
        st.term_rules[t] = static_cast<int32_t>(i);
        st.term_zero[t] = zero;
        st.term_ordinals[t] = k;
      }
    }
    free_d_string(line);
    fclose(in);
  }
  int32_t highest_field = -1;
  for (auto &[field, tf] : st.term_files) {
    highest_field = std::max(highest_field, field);
    if (tf && !close_work_file(tf, st.term_file_names[field].c_str())) failed_build = true;
  }
  if (log) {
    if (!close_work_file(log, kLogName)) log_failed = true;
    else if (log_failed) mcat_report("Unable to write %s.", kLogName);
  }

  const uint32_t T = static_cast<uint32_t>(st.next_term);
  const uint32_t R = rules;
  std::map<int32_t, mcat_matcher *> matchers;
  std::map<int32_t, std::pair<int32_t, int32_t>> field_tests;
  mcat_concept_matcher *global = nullptr;
  uint32_t ccount = 0, cpool_size = 0;
  dl_tab *cstarts = init_dl_tab(16), *cpool = init_dl_tab(16);
  for (uint32_t r = 0; r < R; ++r) set_at_dl_tab(st.macro_sets, r, KX_ABSENT);
  if (!failed_build) {
    const std::string concept_file = std::string(rule_file) + ".allcpts.m1.tmp";
    FILE *side = fopen(concept_file.c_str(), "wb");
    if (!side) mcat_report("%s: Unable to open file for writing\n", concept_file.c_str());
    int32_t concept_entries = 0;
    if (R > 0)
      for (int32_t f = 0; f <= std::max(highest_field, 0); ++f) {
        const auto name = st.term_file_names.find(f);
        if (name == st.term_file_names.end()) continue;
        if (f == st.fm->macro_field_id) {
          build_macros_mcatrules(name->second.c_str(), &st.action_count, st.action_starts,
                                 &st.action_pool_size, st.action_pool, st.macro_sets, R);
          continue;
        }
        int32_t exist = KX_ABSENT, absent = KX_ABSENT;
        mcat_matcher *m = build_mcat_matcher(
            name->second.c_str(), &st.action_count, st.action_starts, &st.action_pool_size,
            st.action_pool, &exist, &absent, &concept_entries, side, f, tk, cs, concepts_path,
            pattern_sets, concepts_obj, wildcard, concept_case);
        if (m) matchers[f] = m;
        field_tests[f] = {exist, absent};
      }
    if (side) close_work_file(side, concept_file.c_str());
    if (side && concept_entries > 0) {
      global = build_global_mcat_concept_matcher(cpool, cstarts, &cpool_size, &ccount,
                                                 concept_file.c_str(), tk, cs, T, highest_field,
                                                 concept_case);
      if (global) {
        mcat_services *s = get_mcat_services();
        concepts *c = concepts_obj;
        if (!c && concepts_path && s->load_concepts) c = s->load_concepts(concepts_path);
        if (!c) {
          pup_exeption(0, "No concepts specified, yet some rules are using concepts\n");
        } else {
          if (s->add_ref_concepts) s->add_ref_concepts(c);
          global->concepts_obj = c;
          if (s->prepare_concepts) s->prepare_concepts(c, concept_case);
        }
        if (tk) {
          global->tokenizer = tk;
          add_count_tokenizer_o(tk);
        }
      }
    }
  }

  mcatrules *r = init_mcatrules();
  if (st.fm->field_count == 0 && st.fm->default_name_count == 0) in_add_field_name(st.fm, "all");
  r->field_manager = st.fm;  // the build's manager passes to the set
  ++st.fm->ref_count;
  mcat_field_manager *fm = st.fm;
  st.fm = nullptr;
  const uint32_t n = nb_slots_field_manager(fm);
  std::vector<int32_t> exist(n + 10, KX_ABSENT), absent(n + 10, KX_ABSENT);
  for (auto &[f, pair] : field_tests)
    if (static_cast<uint32_t>(f) < n) {
      if (pair.first != KX_ABSENT) exist[f] = pair.first;
      if (pair.second != KX_ABSENT) absent[f] = pair.second;
    }
  r->field_exist_sets = cells_of(exist);
  r->field_absent_sets = cells_of(absent);
  r->action_set_count = st.action_count;
  r->action_set_starts = cells_of(st.action_starts, st.action_count);
  r->action_pool_size = st.action_pool_size;
  r->action_pool = cells_of(st.action_pool, st.action_pool_size);
  r->term_count = T;
  st.term_rules.resize(T, 0);
  st.term_zero.resize(T, 0);
  st.term_ordinals.resize(T, 0);
  r->term_enabled = cells_of(std::vector<int32_t>(T, 1));
  r->term_rules = cells_of(st.term_rules);
  r->term_ordinals = cells_of(st.term_ordinals);
  r->term_zero_marks = cells_of(st.term_zero);
  r->rule_count = R;
  r->rule_code_starts = cells_of(st.code_starts);
  r->code_pool_size = static_cast<uint32_t>(st.code_pool.size());
  r->code_pool = cells_of(st.code_pool);
  r->rule_code_lengths = cells_of(st.code_lengths);
  r->rule_positional = bytes_of(st.positional);
  r->rule_all_or = bytes_of(st.all_or);
  if (st.has_weights) {
    r->weight_count = static_cast<uint32_t>(st.weight_pool.size());
    r->weights = static_cast<float *>(kx_alloc(st.weight_pool.size() * 4));
    std::memcpy(r->weights, st.weight_pool.data(), st.weight_pool.size() * 4);
    r->weight_types = cells_of(st.weight_kinds);
    r->rule_first_weights = cells_of(st.first_weights);
  }
  r->term_values = cells_of(st.term_values, T, KX_ABSENT);
  r->term_position_flags = bytes_of(st.position_flags, T, 1);
  r->term_output_flags = bytes_of(st.output_flags, T, 0);
  r->term_output_offsets = cells_of(st.output_offsets, T, KX_ABSENT);
  r->output_pool_size = static_cast<uint32_t>(st.output_pool_length);
  if (r->output_pool_size) {
    r->output_pool = static_cast<char *>(kx_alloc(r->output_pool_size));
    std::memcpy(r->output_pool, st.output_pool->buffer, r->output_pool_size);
  }
  r->rule_values = cells_of(st.rule_values, R, KX_ABSENT);
  r->matcher_count = n;
  r->matchers = static_cast<mcat_matcher **>(kx_alloc0((n ? n : 1) * sizeof(mcat_matcher *)));
  for (auto &[f, m] : matchers) {
    if (static_cast<uint32_t>(f) < n) {
      r->matchers[f] = m;
      ++m->ref_count;
    } else {
      rm_mcat_matcher(m, 0);
    }
  }
  if (global) {
    r->global_concepts = global;
    ++global->ref_count;
    r->concept_pool_size = cpool_size;
    r->concept_pool = cells_of(cpool, cpool_size);
    r->concept_set_count = ccount;
    r->concept_set_starts = cells_of(cstarts, ccount);
  }
  free_dl_tab(cstarts);
  free_dl_tab(cpool);
  r->default_weight_mode = weight_mode;
  r->sentence_flag = st.sentences ? 1 : 0;
  r->paragraph_flag = st.paragraphs ? 1 : 0;
  if (nb_elt_hash_long(st.limits) > 0) {
    r->term_limits = st.limits;
    r->term_limit_count = static_cast<int32_t>(nb_elt_hash_long(st.limits));
    st.limits = nullptr;
  }
  if (failures > 0)
    fprintf(stderr, "WARNING: %u rule(s) not parsed. please check parse_error_log file.\n", failures);

  bool failed = false;
  if (st.macros->nb_refs > 0) {
    cp_rules_in_rules_mcatrules(r, R, st.macros);
    dl_tab *levels = init_dl_tab(R ? R : 1);
    const uint32_t count = compute_levels_mcat_rule_macros(levels, R, st.macros);
    if (count == static_cast<uint32_t>(KX_ABSENT)) {
      failed = true;
    } else {
      r->macro_level_count = count;
      r->rule_levels = cells_of(levels, R);
      r->rule_macro_sets = cells_of(st.macro_sets, R, KX_ABSENT);
      compute_need_matches_mcatrules_macros(r, st.macros);
      if (count <= 1) {
        // One level: the file form carries no macro tables.
        kx_free(r->rule_levels);
        kx_free(r->rule_macro_sets);
        kx_free(r->rule_ref_starts);
        kx_free(r->ref_pool);
        r->rule_levels = r->rule_macro_sets = r->rule_ref_starts = r->ref_pool = nullptr;
        r->ref_pool_size = 0;
      }
    }
    free_dl_tab(levels);
  }
  if (tk) tk->rm(tk, 0);
  if (cs) rm_case_semantic(cs, 0);
  if (failed) {
    rm_mcatrules(r, 0);
    return nullptr;
  }
  if (check_only) fputs("Rule Parsed.\n", stderr);
  return r;
}

int32_t sort_rule_file_with_macro_mcatrules(const char *out_path, const char *in_path) {
  FILE *in = fopen(in_path, "rb");
  if (!in) {
    mcat_report("%s: cannot open file\n", in_path);
    return -1;
  }
  std::vector<std::string> lines;
  d_string *line = init_d_string(256);
  while (d_string_fgets(line, in))
    if (line->length) lines.emplace_back(line->buffer);
  free_d_string(line);
  fclose(in);
  FILE *out = fopen(out_path, "wb");
  if (!out) {
    mcat_report("%s: cannot open file for writing\n", out_path);
    return -1;
  }
  auto name_of = [](const std::string &l) {
    const size_t a = l.find(':');
    if (a == std::string::npos) return std::string();
    const size_t b = l.find(':', a + 1);
    return l.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  };
  hash_string *written = init_hash_string(1215497, 0);
  std::vector<char> done(lines.size(), 0);
  const std::string marker = "_tmac:\"@";
  for (bool unresolved = true; unresolved;) {
    unresolved = false;
    bool wrote = false;
    for (size_t k = 0; k < lines.size(); ++k) {
      if (done[k]) continue;
      const std::string &l = lines[k];
      bool ready = true;
      for (size_t at = l.find(marker); at != std::string::npos; at = l.find(marker, at + 1)) {
        const size_t from = at + marker.size();
        const size_t to = l.find('"', from);
        const std::string ref = l.substr(from, to == std::string::npos ? std::string::npos : to - from);
        if (get_info_hash_string(ref.c_str(), written) == static_cast<uint32_t>(KX_ABSENT)) ready = false;
      }
      if (!ready) {
        unresolved = true;
        continue;
      }
      const std::string name = name_of(l);
      done[k] = 1;
      if (!name.empty() && get_info_hash_string(name.c_str(), written) != static_cast<uint32_t>(KX_ABSENT))
        continue;
      fprintf(out, "%s\n", l.c_str());
      if (!name.empty()) add_elt_hash_string(written, name.c_str(), 1);
      wrote = true;
    }
    if (unresolved && !wrote) {
      // References to names no line carries, or cycles: the rest as it came.
      for (size_t k = 0; k < lines.size(); ++k)
        if (!done[k]) fprintf(out, "%s\n", lines[k].c_str());
      break;
    }
  }
  free_hash_string(written);
  const bool failed = ferror(out) != 0;
  const int rc = fclose(out);
  if (failed || rc != 0) {
    mcat_report("Unable to write %s.", out_path);
    return rc != 0 ? rc : -1;
  }
  return 0;
}
