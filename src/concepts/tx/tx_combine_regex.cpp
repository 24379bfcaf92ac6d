// The regular-expression combiner and the pattern sets built from grouped
// regular-expression files.
#include <cstdio>
#include <cstring>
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

// A union that grows one expression at a time, compacted when large.
struct growing_union {
  FSOBJECT *all = nullptr;
  ~growing_union() { release(all); }
  bool add(FSOBJECT *one) {
    if (all == nullptr) {
      all = one;
      return true;
    }
    FSOBJECT *both = union_fso(all, one);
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

// The information texts in line order, then an empty one: line count + 1.
fpat_info *information_table(const std::string &pool, const std::vector<int32_t> &offsets) {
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

// Reads the grouped lines, compiling each expression with `compile`;
// `each` receives the automaton (and keeps or releases it). False after a
// report; `lines` counts the lines used.
template <typename Each>
bool read_grouped(const char *path, int32_t case_insensitive, std::string &pool,
                  std::vector<int32_t> &offsets, Each each) {
  FILE *in = path ? fopen(path, "r") : nullptr;
  if (in == nullptr) {
    report("%s: cannot open file\n", path);
    return false;
  }
  create_parse_repository();
  d_string *line = init_d_string(256);
  std::string expression;
  bool ok = true;
  while (ok && d_string_fgets(line, in)) {
    if (line->length == 0) continue;
    int64_t comma = split_grouped_regex_line_tx(line->buffer, line->length);
    if (comma < 0) comma = split_source_regex_line_tx(line->buffer, line->length);
    if (comma < 0) continue;  // no information: nothing to report
    expression.assign(line->buffer, static_cast<size_t>(comma));
    FSOBJECT *fso = case_insensitive
                        ? regex_to_fso_treg_insensitive(expression.c_str(), nullptr, nullptr, nullptr)
                        : regex_to_fso_treg(expression.c_str(), nullptr, nullptr, nullptr);
    if (fso == nullptr) {
      report("Failed to parse regular expression \"%s\"\n", expression.c_str());
      ok = false;
      break;
    }
    const int32_t k = static_cast<int32_t>(offsets.size());
    offsets.push_back(static_cast<int32_t>(pool.size()));
    pool.append(line->buffer + comma + 1, line->length - static_cast<uint64_t>(comma) - 1);
    pool.push_back(0);
    ok = each(fso, k);
  }
  free_d_string(line);
  fclose(in);
  delete_parse_repository();
  return ok;
}

}  // namespace

fpat *build_simple_regex_fpat_tx_data(const char *path, int32_t case_insensitive) {
  std::string pool;
  std::vector<int32_t> offsets;
  growing_union forward;
  bool ok = read_grouped(path, case_insensitive, pool, offsets, [&](FSOBJECT *fso, int32_t k) {
    type_finals(fso, k + 1);
    return forward.add(fso);
  });
  if (!ok || offsets.empty() || forward.all == nullptr) return nullptr;
  FSOBJECT *all = compact(forward.take());
  if (all == nullptr) return nullptr;
  fpat *f = init_fpat();
  f->forward_fso = all;
  all->ref_count++;
  f->dictionary_only = 1;
  f->case_insensitive = case_insensitive ? 1 : 0;
  fputs("Building combined regex done.\n", stderr);
  f->info = information_table(pool, offsets);
  return f;
}

fpat *build_regex_fpat_tx_data(const char *path) {
  std::string pool;
  std::vector<int32_t> offsets;
  growing_union forward;
  growing_union backward;
  bool ok = read_grouped(path, 0, pool, offsets, [&](FSOBJECT *fso, int32_t k) {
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
  if (!ok || offsets.empty() || forward.all == nullptr || backward.all == nullptr) return nullptr;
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
  f->info = information_table(pool, offsets);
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
