#include "categories/mcatobj/lineset.h"

#include <cstring>
#include <string>
#include <vector>

#include "categories/mcatobj/category_lines.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

// The 0-ended terms of a text, count of them from offset `from`.
std::vector<std::string> terms_of(const d_string *s, uint64_t from, uint32_t count) {
  std::vector<std::string> out;
  const char *p = s->buffer + from;
  const char *end = s->buffer + s->length;
  for (uint32_t i = 0; i < count && p < end; ++i) {
    out.emplace_back(p);
    p += out.back().size() + 1;
  }
  return out;
}

std::string joined(const std::vector<std::string> &pieces) {
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) out += ',';
    out += pieces[i];
  }
  return out;
}

}  // namespace

lineset_mcatobj *init_lineset_mcatobj() {
  auto *s = static_cast<lineset_mcatobj *>(kx_alloc0(sizeof(lineset_mcatobj)));
  if (!s) return nullptr;
  s->rule = init_d_string(256);
  s->neg_terms = init_d_string(256);
  s->min_terms = init_d_string(256);
  s->min_args = init_d_strings(10);
  s->min_counts = init_dl_tab(10);
  s->near_terms = init_d_string(256);
  s->near_args = init_d_strings(10);
  s->near_counts = init_dl_tab(10);
  s->term_line_counts = init_dl_tab(10);
  s->term_line_terms = init_dp_tab(10);
  if (!s->rule || !s->neg_terms || !s->min_terms || !s->min_args || !s->min_counts ||
      !s->near_terms || !s->near_args || !s->near_counts || !s->term_line_counts ||
      !s->term_line_terms) {
    free_lineset_mcatobj(s);
    return nullptr;
  }
  return s;
}

void free_lineset_mcatobj(lineset_mcatobj *s) {
  if (!s) return;
  for (d_string *t : {s->rule, s->neg_terms, s->min_terms, s->near_terms})
    if (t) free_d_string(t);
  for (d_strings *t : {s->min_args, s->near_args})
    if (t) rm_d_strings(t, 0);
  for (dl_tab *t : {s->min_counts, s->near_counts, s->term_line_counts})
    if (t) free_dl_tab(t);
  if (s->term_line_terms) {
    for (uint32_t i = 0; i < s->term_line_terms->size; ++i)
      if (auto *t = static_cast<d_string *>(get_at_dp_tab(s->term_line_terms, i))) free_d_string(t);
    free_dp_tab(s->term_line_terms);
  }
  kx_free(s);
}

void clear_lineset_mcatobj(lineset_mcatobj *s) {
  s->nb_neg_terms = s->neg_length = s->nb_term_lines = s->nb_min_lines = 0;
  s->has_rule = 0;
  clear_d_string(s->neg_terms);
  clear_d_string(s->min_terms);
  clear_dl_tab(s->min_counts);
  // NEAR lines add nothing to a rule; they are emptied with the rest.
  s->nb_near_lines = 0;
  clear_d_string(s->near_terms);
  clear_dl_tab(s->near_counts);
}

void add_lineset_mcatobj(lineset_mcatobj *s, const parse_mcatobj_result *line) {
  const uint64_t bytes = line->terms->length;
  if (line->is_negative) {
    memcat_d_string(s->neg_terms, line->terms->buffer, bytes);
    s->neg_length = static_cast<uint32_t>(s->neg_terms->length);
    s->nb_neg_terms += line->nb_terms;
  } else if (line->is_min || line->is_near) {
    const bool min = line->is_min != 0;
    uint32_t &n = min ? s->nb_min_lines : s->nb_near_lines;
    set_at_d_strings(min ? s->min_args : s->near_args, n, (min ? line->min_arg : line->near_arg)->buffer);
    set_at_dl_tab(min ? s->min_counts : s->near_counts, n, static_cast<int32_t>(line->nb_terms));
    memcat_d_string(min ? s->min_terms : s->near_terms, line->terms->buffer, bytes);
    ++n;
  } else if (line->is_boolean) {
    strcpy_d_string(s->rule, line->rule->buffer);
    s->has_rule = 1;
  } else {
    auto *t = static_cast<d_string *>(get_at_dp_tab(s->term_line_terms, s->nb_term_lines));
    if (!t) {
      t = init_d_string(64);
      set_at_dp_tab(s->term_line_terms, s->nb_term_lines, t);
    }
    if (t) memcpy_d_string(t, line->terms->buffer, bytes);
    set_at_dl_tab(s->term_line_counts, s->nb_term_lines, static_cast<int32_t>(line->nb_terms));
    ++s->nb_term_lines;
  }
}

int32_t combine_lineset_mcatobj(d_string *out, const lineset_mcatobj *s, int32_t *reference) {
  clear_d_string(out);
  *reference = 0;
  if (s->has_rule) {
    strcpy_d_string(out, s->rule->buffer);
    if (std::strstr(s->rule->buffer, "_tmac:\"@")) *reference = 1;
    return 1;
  }
  std::vector<std::string> terms, mins, nots;
  std::vector<uint32_t> counts;
  for (uint32_t i = 0; i < s->nb_term_lines; ++i) {
    const auto *t = static_cast<const d_string *>(get_at_dp_tab(s->term_line_terms, i));
    const auto c = static_cast<uint32_t>(get_at_dl_tab(s->term_line_counts, i));
    const std::vector<std::string> line = t ? terms_of(t, 0, c) : std::vector<std::string>{};
    counts.push_back(static_cast<uint32_t>(line.size()));
    terms.push_back(line.size() >= 2 ? "(AND," + joined(line) + ")" : (line.empty() ? "" : line[0]));
  }
  uint64_t at = 0;
  for (uint32_t j = 0; j < s->nb_min_lines; ++j) {
    const auto c = static_cast<uint32_t>(get_at_dl_tab(s->min_counts, j));
    const std::vector<std::string> line = terms_of(s->min_terms, at, c);
    for (const std::string &t : line) at += t.size() + 1;
    std::string piece = std::string("(MIN_") + get_at_d_strings(nullptr, s->min_args, j);
    for (const std::string &t : line) piece += "," + t;
    mins.push_back(piece + ")");
  }
  for (const std::string &t : terms_of(s->neg_terms, 0, s->nb_neg_terms)) nots.push_back("(NOT," + t + ")");
  // A lone term line without terms beside MIN lines is left out, so that the
  // MIN lines stay alternatives of a complete rule.
  if (terms.size() == 1 && counts[0] == 0 && !mins.empty()) terms.clear();
  const size_t n = nots.size(), p = terms.size(), m = mins.size();
  std::string rule;
  if (p == 0 && m == 0) return 0;
  std::vector<std::string> alternatives = terms;
  alternatives.insert(alternatives.end(), mins.begin(), mins.end());
  std::string either;
  if (p == 0 && m == 1)
    either = mins[0];
  else if (p == 1 && m == 0)
    either = counts[0] >= 2 ? terms[0] : (counts[0] == 1 ? "(OR," + terms[0] + ")" : "");
  else
    either = "(OR," + joined(alternatives) + ")";
  if (n == 0) {
    rule = either;
  } else if (p == 1 && m == 0) {
    // The term line's own piece (not its one-term OR) beside the NOT pieces.
    rule = "(AND," + terms[0] + "," + joined(nots) + ")";
  } else if (p == 0) {
    rule = "(AND," + joined(nots) + "," + either + ")";
  } else {
    rule = "(AND," + either + "," + joined(nots) + ")";
  }
  strcpy_d_string(out, rule.c_str());
  return 1;
}
