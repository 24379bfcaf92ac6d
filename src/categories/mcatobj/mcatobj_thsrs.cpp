#include "categories/mcatobj/mcatobj_thsrs.h"

#include <cstring>
#include <string>
#include <vector>

#include "categories/mcatobj/mcatobj.h"
#include "categories/mcatobj/mcatobj_internal.h"
#include "categories/mcatrules/mcat_io.h"
#include "categories/mcatrules/work_files.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/lset.h"
#include "foundation/static_hash.h"
#include "foundation/t_sort.h"
#include "foundation/two_dim_tables.h"
#include "tokenize/fpat.h"
#include "tokenize/fpat_builders.h"

namespace {

constexpr int32_t kAbsent = 100000000;
constexpr int32_t kEndOfList = 100000001;

}  // namespace

// The text before the first ':' with each "__KX_COLON__" standing for ':';
// false for a line without ':'. rest points after that ':'.
std::string colons_restored_mcatobj(const char *from, const char *to) {
  static const char mark[] = "__KX_COLON__";
  constexpr size_t n = sizeof mark - 1;
  std::string out;
  for (const char *p = from; p < to;) {
    if (static_cast<size_t>(to - p) >= n && std::memcmp(p, mark, n) == 0) {
      out += ':';
      p += n;
    } else {
      out += *p++;
    }
  }
  return out;
}

bool category_head_mcatobj(std::string *head, const char **rest, const char *line) {
  const char *colon = std::strchr(line, ':');
  if (!colon) return false;
  *head = colons_restored_mcatobj(line, colon);
  *rest = colon + 1;
  return true;
}

mcatobj_thsrs *init_mcatobj_thsrs() {
  return static_cast<mcatobj_thsrs *>(kx_alloc0(sizeof(mcatobj_thsrs)));
}

void rm_mcatobj_thsrs(mcatobj_thsrs *t, int32_t owner) {
  if (!t || t->owner != owner) return;
  if (t->ref_count >= 2) {
    --t->ref_count;
    return;
  }
  if (t->term_patterns) rm_fpat(t->term_patterns, owner);
  if (t->category_lists) rm_static_dl2_tab(t->category_lists, owner);
  kx_free(t);
}

namespace {

// Step 2: the (item, category) pairs of the lines naming a category.
int64_t write_pairs(FILE *in, FILE *out, const static_hash_string *names) {
  d_string *line = init_d_string(256);
  if (!line) return -1;
  int64_t pairs = 0;
  std::string head;
  while (d_string_fgets(line, in)) {
    const char *rest = nullptr;
    if (!category_head_mcatobj(&head, &rest, line->buffer)) continue;
    const uint32_t c = get_info_static_hash_string(head.c_str(), names);
    if (c == static_cast<uint32_t>(kAbsent)) continue;
    for (const char *p = rest;;) {
      while (*p == ' ' || *p == '\t') ++p;
      const char *comma = std::strchr(p, ',');
      const size_t n = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
      fprintf(out, "%.*s,%d\n", static_cast<int>(n), p, static_cast<int>(c));
      ++pairs;
      if (!comma) break;
      p = comma + 1;
    }
  }
  free_d_string(line);
  return pairs;
}

// Step 4: the sorted pairs grouped by term into distinct lists.
bool write_lists(const std::string &sorted, const std::string &terms, dl2_tab *rows,
                 uint32_t *nb_rows) {
  FILE *in = fopen(sorted.c_str(), "r");
  if (!in) {
    mcat_report("%s: cannot open file\n", sorted.c_str());
    return false;
  }
  FILE *out = fopen(terms.c_str(), "w");
  if (!out) {
    fclose(in);
    mcat_report("%s: cannot open file for writing\n", terms.c_str());
    return false;
  }
  lset *lists = init_lset(1000, 10000);
  d_string *line = init_d_string(256);
  std::string term;
  std::vector<int32_t> group;
  auto close_group = [&]() {
    if (!term.empty() && !group.empty()) {
      group.push_back(kEndOfList);
      const uint32_t n = in_add_lset(lists, group.data());
      if (n == *nb_rows) {
        for (size_t i = 0; i < group.size(); ++i) set_at_dl2_tab(rows, n, static_cast<uint32_t>(i), group[i]);
        ++*nb_rows;
      }
      fprintf(out, "%s,%d\n", term.c_str(), static_cast<int>(n));
    }
    group.clear();
  };
  while (lists && line && d_string_fgets(line, in)) {
    const char *comma = std::strchr(line->buffer, ',');
    if (!comma) continue;
    const std::string t(line->buffer, static_cast<size_t>(comma - line->buffer));
    if (t != term) {
      close_group();
      term = t;
    }
    group.push_back(static_cast<int32_t>(std::strtol(comma + 1, nullptr, 10)));
  }
  close_group();
  const bool ok = lists && line;
  if (line) free_d_string(line);
  if (lists) free_lset(lists);
  fclose(in);
  return close_work_file(out, terms.c_str()) && ok;
}

}  // namespace

mcatobj_thsrs *build_thesaurus_mcatobj(const char *path, const static_hash_string *names,
                                       tokenizer_o *tokenizer, case_semantic *semantic) {
  FILE *in = path ? fopen(path, "r") : nullptr;
  if (!in) {
    mcat_report("Unable to open %s.", path ? path : "");
    return nullptr;
  }
  const std::string th2 = std::string(path) + ".th2";
  const std::string th3 = std::string(path) + ".th3";
  const std::string th4 = std::string(path) + ".th4";
  FILE *pairs_file = fopen(th2.c_str(), "w");
  if (!pairs_file) {
    fclose(in);
    mcat_report("%s: cannot open file for writing\n", th2.c_str());
    return nullptr;
  }
  const int64_t pairs = names ? write_pairs(in, pairs_file, names) : 0;
  fclose(in);
  if (!close_work_file(pairs_file, th2.c_str()) || pairs <= 0) return nullptr;
  if (!t_sort(th2.c_str(), th3.c_str(), T_SORT_STRING, 0, 1, 10000000)) return nullptr;
  dl2_tab *rows = init_dl2_tab(100);
  uint32_t nb_rows = 0;
  mcatobj_thsrs *part = nullptr;
  if (rows && write_lists(th3, th4, rows, &nb_rows)) {
    fpat *patterns = build_cl_fpat(th4.c_str(), tokenizer, semantic, 0);
    static_dl2_tab *lists = patterns ? dl2_tab_to_static_dl2_tab(rows, nb_rows) : nullptr;
    part = lists ? init_mcatobj_thsrs() : nullptr;
    if (part) {
      part->term_patterns = patterns;
      ++patterns->ref_count;
      part->category_lists = lists;
      ++lists->ref_count;
    } else {
      if (patterns) rm_fpat(patterns, 0);
      if (lists) rm_static_dl2_tab(lists, 0);
    }
  }
  if (rows) free_dl2_tab(rows);
  return part;
}

void build_custom_expansion_mcatobj(mcatobj *o, const char *path,
                                    const static_hash_string *names) {
  kx_free(o->has_custom_expansion);
  o->has_custom_expansion = nullptr;
  if (o->custom_expansions) rm_d_strings(o->custom_expansions, 0);
  o->custom_expansions = nullptr;
  FILE *in = path ? fopen(path, "r") : nullptr;
  if (!in) return;
  o->has_custom_expansion = static_cast<unsigned char *>(kx_alloc0(o->nb_rules + 1));
  o->custom_expansions = init_d_strings(o->nb_rules + 1);
  d_string *line = init_d_string(256);
  bool counted = false;
  std::string head;
  while (line && o->has_custom_expansion && o->custom_expansions && d_string_fgets(line, in)) {
    if (line->length == 0) continue;
    counted = true;
    const char *rest = nullptr;
    if (!names || !category_head_mcatobj(&head, &rest, line->buffer)) continue;
    const uint32_t c = get_info_static_hash_string(head.c_str(), names);
    if (c == static_cast<uint32_t>(kAbsent) || c >= o->nb_rules) continue;
    o->has_custom_expansion[c] = 1;
    set_at_d_strings(o->custom_expansions, c, rest);
  }
  if (line) free_d_string(line);
  fclose(in);
  if (!counted) {
    kx_free(o->has_custom_expansion);
    o->has_custom_expansion = nullptr;
    if (o->custom_expansions) rm_d_strings(o->custom_expansions, 0);
    o->custom_expansions = nullptr;
  }
}

void write_mcatobj_thsrs(FILE *stream, const mcatobj_thsrs *t) {
  kx_write_int32_t(stream, MCATOBJ_THSRS_TYPE);
  kx_write_int32_t(stream, 1);
  write_fpat(stream, t->term_patterns);
  write_static_dl2_tab(stream, t->category_lists);
}

mcatobj_thsrs *read_mcatobj_thsrs(FILE *stream) {
  int32_t type, version;
  if (!stream || !mcat_io::read_word(stream, &type) || type != MCATOBJ_THSRS_TYPE) return nullptr;
  if (!mcat_io::read_word(stream, &version) || version != 1) return nullptr;
  mcatobj_thsrs *t = init_mcatobj_thsrs();
  if (!t) return nullptr;
  // The pattern-set reader takes a word missing at the end of the stream for
  // an absent optional part: a read that met the end is a cut.
  t->term_patterns = read_fpat(stream);
  if (t->term_patterns && !feof(stream)) {
    ++t->term_patterns->ref_count;
    t->category_lists = read_static_dl2_tab(stream);
  }
  if (!t->category_lists || feof(stream)) {
    rm_mcatobj_thsrs(t, 0);
    return nullptr;
  }
  ++t->category_lists->ref_count;
  return t;
}

mcatobj_thsrs *load_mcatobj_thsrs(const char *path) {
  FILE *f = path ? fopen(path, "rb") : nullptr;
  if (!f) return nullptr;
  int32_t family = 0;
  mcatobj_thsrs *t = nullptr;
  if (read_file_type(f, &family) == MCATOBJ_THSRS_TYPE) t = read_mcatobj_thsrs(f);
  fclose(f);
  return t;
}
