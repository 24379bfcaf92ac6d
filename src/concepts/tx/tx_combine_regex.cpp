// The regular-expression combiner and the pattern sets built from grouped
// regular-expression files.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "concepts/tx/tx_combine.h"
#include "concepts/tx/tx_combine_internal.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/det_fsobject.h"
#include "fst/fsobject.h"
#include "fst/gmnm_fso.h"
#include "fst/reverse_fso.h"
#include "fst/union_fso.h"
#include "grammar/parse_repository/parse_repository.h"
#include "grammar/treg/treg.h"
#include "tokenize/fpat.h"

using tx_combine::report;
using tx_combine::temp_file;

namespace {

constexpr uint32_t kCompactAbove = 100000;

void release(FSOBJECT *&fso) {
  if (fso) fso->rmO(fso, 0);
  fso = nullptr;
}

// Every final state gets the type.
void type_finals(FSOBJECT *fso, int32_t type) {
  for (uint32_t s = 0; s < fso->nb_states; ++s)
    if (fso->stateType(fso, s) != 0) fso->setStateType(fso, s, type);
}

// Minimised (state types kept) and pruned; the input is released.
FSOBJECT *compact(FSOBJECT *fso) {
  FSOBJECT *smaller = gmnm_standard_fsobject(fso);
  if (smaller == nullptr) return fso;
  release(fso);
  return smaller;
}

// The lines of a grouped file: expression k (from 0) and its items.
struct grouped_lines {
  std::vector<std::string> expressions;
  std::string pool;              // the items of each line, NUL-terminated
  std::vector<int32_t> offsets;  // where each line's items begin
};

// Where several expressions end on one state, that state stands for all of
// them: its type numbers their set. Type k + 1 is line k alone; a set of
// several lines gets the next number after the lines, the first time it is
// met, and its information is their items joined by commas in line order.
class line_sets {
 public:
  explicit line_sets(size_t lines) : lines_(lines) {}

  static int32_t merge(int32_t a, int32_t b, void *self) {
    return static_cast<line_sets *>(self)->united(a, b);
  }

  // The information table: every line's items, then every set's, then an
  // empty text; line count + set count + 1 texts.
  fpat_info *table(const grouped_lines &g) const {
    std::string pool = g.pool;
    std::vector<int32_t> offsets = g.offsets;
    for (const std::vector<int32_t> &set : sets_) {
      offsets.push_back(static_cast<int32_t>(pool.size()));
      for (size_t i = 0; i < set.size(); ++i) {
        if (i > 0) pool.push_back(',');
        pool.append(g.pool.c_str() + g.offsets[static_cast<size_t>(set[i]) - 1]);
      }
      pool.push_back(0);
    }
    fpat_info *info = init_fpat_info();
    info->text_count = static_cast<uint32_t>(offsets.size() + 1);
    info->text_offsets = static_cast<int32_t *>(kx_alloc(sizeof(int32_t) * info->text_count));
    for (size_t i = 0; i < offsets.size(); ++i) info->text_offsets[i] = offsets[i];
    info->text_offsets[offsets.size()] = static_cast<int32_t>(pool.size());
    info->pool_len = static_cast<uint32_t>(pool.size() + 1);
    info->pool = static_cast<char *>(kx_alloc(info->pool_len));
    memcpy(info->pool, pool.data(), pool.size());
    info->pool[pool.size()] = 0;
    info->huffman = 0;  // the texts are plain: stored as they stand
    info->ref_count = 1;
    return info;
  }

 private:
  // The lines (1-based) a type stands for.
  std::vector<int32_t> members(int32_t type) const {
    if (type >= 1 && static_cast<size_t>(type) <= lines_) return {type};
    const size_t set = static_cast<size_t>(type) - lines_ - 1;
    return set < sets_.size() ? sets_[set] : std::vector<int32_t>{};
  }

  int32_t united(int32_t a, int32_t b) {
    if (a == b) return a;
    std::vector<int32_t> x = members(a), y = members(b), both;
    std::set_union(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(both));
    if (both.size() == 1) return both[0];
    auto [at, added] = numbers_.emplace(both, static_cast<int32_t>(lines_ + sets_.size() + 1));
    if (added) sets_.push_back(both);
    return at->second;
  }

  size_t lines_;
  std::vector<std::vector<int32_t>> sets_;
  std::map<std::vector<int32_t>, int32_t> numbers_;
};

// A union that grows one expression at a time, compacted when large.
struct growing_union {
  line_sets *sets = nullptr;
  FSOBJECT *all = nullptr;
  ~growing_union() { release(all); }
  bool add(FSOBJECT *one) {
    if (all == nullptr) {
      all = one;
      return true;
    }
    FSOBJECT *both = union_fso_merging_types(all, one, line_sets::merge, sets);
    release(all);
    release(one);
    all = both;
    if (all == nullptr) return false;
    if (all->nb_transitions > kCompactAbove) all = compact(all);
    return all != nullptr;
  }
  FSOBJECT *take() {
    FSOBJECT *out = all;
    all = nullptr;
    return out;
  }
};

// The non-empty lines of a grouped file that hold an expression and its
// items. False after a report.
bool read_grouped(const char *path, grouped_lines &g) {
  FILE *in = path ? fopen(path, "r") : nullptr;
  if (in == nullptr) {
    report("%s: cannot open file\n", path);
    return false;
  }
  d_string *line = init_d_string(256);
  while (d_string_fgets(line, in)) {
    if (line->length == 0) continue;
    int64_t comma = split_grouped_regex_line_tx(line->buffer, line->length);
    if (comma < 0) comma = split_source_regex_line_tx(line->buffer, line->length);
    if (comma < 0) continue;  // no information: nothing to report
    g.expressions.emplace_back(line->buffer, static_cast<size_t>(comma));
    g.offsets.push_back(static_cast<int32_t>(g.pool.size()));
    g.pool.append(line->buffer + comma + 1, line->length - static_cast<uint64_t>(comma) - 1);
    g.pool.push_back(0);
  }
  free_d_string(line);
  fclose(in);
  return true;
}

// Compiles expression k of the lines into `each`, which receives the
// automaton (and keeps or releases it). Groups are compiled without
// capturing: the set's walk takes no group move, and a marker beside a
// byte would lead it off the other expressions' paths. False after a
// report.
template <typename Each>
bool compile_grouped(const grouped_lines &g, int32_t case_insensitive, Each each) {
  create_parse_repository();
  d_string *plain = init_d_string(256);
  bool ok = true;
  for (size_t k = 0; ok && k < g.expressions.size(); ++k) {
    without_captures_pattern_treg(plain, g.expressions[k].c_str());
    FSOBJECT *fso =
        case_insensitive
            ? regex_to_fso_treg_insensitive(get_buff_d_string(plain), nullptr, nullptr, nullptr)
            : regex_to_fso_treg(get_buff_d_string(plain), nullptr, nullptr, nullptr);
    if (fso == nullptr) {
      report("Failed to parse regular expression \"%s\"\n", g.expressions[k].c_str());
      ok = false;
      break;
    }
    ok = each(fso, static_cast<int32_t>(k));
  }
  free_d_string(plain);
  delete_parse_repository();
  return ok;
}

}  // namespace

fpat *build_simple_regex_fpat_tx_data(const char *path, int32_t case_insensitive) {
  grouped_lines g;
  if (!read_grouped(path, g)) return nullptr;
  line_sets sets(g.expressions.size());
  growing_union forward;
  forward.sets = &sets;
  bool ok = compile_grouped(g, case_insensitive, [&](FSOBJECT *fso, int32_t k) {
    type_finals(fso, k + 1);
    return forward.add(fso);
  });
  if (!ok || g.expressions.empty() || forward.all == nullptr) return nullptr;
  FSOBJECT *all = compact(forward.take());
  if (all == nullptr) return nullptr;
  fpat *f = init_fpat();
  f->forward_fso = all;
  all->ref_count++;
  f->dictionary_only = 1;
  f->case_insensitive = case_insensitive ? 1 : 0;
  fputs("Building combined regex done.\n", stderr);
  f->info = sets.table(g);
  return f;
}

fpat *build_regex_fpat_tx_data(const char *path) {
  grouped_lines g;
  if (!read_grouped(path, g)) return nullptr;
  line_sets sets(g.expressions.size());
  growing_union forward;
  growing_union backward;
  forward.sets = backward.sets = &sets;
  bool ok = compile_grouped(g, 0, [&](FSOBJECT *fso, int32_t k) {
    type_finals(fso, k + 1);
    FSOBJECT *reversed = reverse_fso(fso);
    FSOBJECT *det = reversed ? det_fsobject(nullptr, reversed, 1) : nullptr;
    release(reversed);
    if (det == nullptr) {
      release(fso);
      return false;
    }
    type_finals(det, k + 1);
    return forward.add(fso) && backward.add(det);
  });
  if (!ok || g.expressions.empty() || forward.all == nullptr || backward.all == nullptr)
    return nullptr;
  FSOBJECT *ahead = compact(forward.take());
  FSOBJECT *behind = compact(backward.take());
  if (ahead == nullptr || behind == nullptr) {
    release(ahead);
    release(behind);
    return nullptr;
  }
  fpat *f = init_fpat();
  f->failure_tab = init_dl_tab(2 * (ahead->nb_states ? ahead->nb_states : 1));
  int32_t count = 0;
  f->forward_fso = build_forward_fso_fpat(f->failure_tab, &count, ahead);
  release(ahead);
  if (f->forward_fso == nullptr) {
    release(behind);
    rm_fpat(f, 0);
    return nullptr;
  }
  f->forward_fso->ref_count++;
  f->failure_count = static_cast<uint32_t>(count);
  f->reverse_aut = behind;
  behind->ref_count++;
  f->info = sets.table(g);
  return f;
}

fpat *combine_with_info_regex_from_files(const dd_string *files,
                                         const hash_string *pattern_of_file, int32_t count,
                                         int32_t case_insensitive) {
  fputs("Combine regex.\n", stderr);
  temp_file rewritten;
  if (!rewritten.create()) return nullptr;
  std::string out;
  bool any = false;
  auto each = [&](d_string *line, uint32_t pattern, bool first) {
    if (line->length == 0 || (first && strncmp(line->buffer, "__REGEX__", 9) == 0)) return;
    int64_t comma = split_source_regex_line_tx(line->buffer, line->length);
    if (comma < 0) return;  // an expression without information names no pattern
    const uint64_t k = static_cast<uint64_t>(comma);
    out.assign(line->buffer, k + 1);
    char digits[16];
    int n = snprintf(digits, sizeof digits, "%u:", pattern);
    out.append(digits, static_cast<size_t>(n));
    out.append(line->buffer + k + 1, line->length - k - 1);
    out.push_back('\n');
    fwrite(out.data(), 1, out.size(), rewritten.stream);
    any = true;
  };
  bool ok = tx_combine::read_sources(files, count, pattern_of_file, each);
  if (!tx_combine::finish_rewritten(rewritten)) return nullptr;
  if (!ok || !any) return nullptr;
  temp_file grouped;
  if (!tx_combine::sort_and_group(rewritten, grouped, 1, 0)) return nullptr;
  fputs("Combining regex text files done.\n", stderr);
  return build_simple_regex_fpat_tx_data(grouped.path.c_str(), case_insensitive);
}
