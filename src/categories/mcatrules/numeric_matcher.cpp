#include "categories/mcatrules/numeric_matcher.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "categories/mcatrules/action_sets.h"
#include "categories/mcatrules/mcat_io.h"
#include "categories/mcatrules/work_files.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "foundation/tables.h"

using namespace mcat_io;

namespace {
void report_word(const char *format, uint32_t word) {
  char text[96];
  snprintf(text, sizeof text, format, word);
  pup_exeption(0, text);
}
}  // namespace

mcat_numeric_matcher *init_mcat_numeric_matcher() {
  return static_cast<mcat_numeric_matcher *>(kx_alloc0(sizeof(mcat_numeric_matcher)));
}

void rm_mcat_numeric_matcher(mcat_numeric_matcher *m, int32_t tag) {
  if (!m || static_cast<uint32_t>(tag) != m->owner) return;
  if (m->ref_count >= 2) {
    --m->ref_count;
    return;
  }
  kx_free(m->kinds);
  kx_free(m->thresholds);
  kx_free(m->action_sets);
  kx_free(m);
}

mcat_numeric_matcher *build_mcat_numeric_matcher(const char *term_file, tokenizer_o *,
                                                 case_semantic *, uint32_t *count,
                                                 dl_tab *starts, uint32_t *pool_size,
                                                 dl_tab *pool, uint32_t) {
  const std::string sorted = work_name(term_file, "m1.tmp");
  const std::string sets = work_name(term_file, "m2.tmp");
  sort_work_file(term_file, sorted.c_str(), 10000000);
  build_action_sets_mcat_matcher(sets.c_str(), count, starts, pool_size, pool, sorted.c_str(),
                                 nullptr, 0);
  mcat_numeric_matcher *m = init_mcat_numeric_matcher();
  FILE *in = fopen(sets.c_str(), "rb");
  if (!in) return m;
  std::vector<int32_t> kinds, actions;
  std::vector<float> thresholds;
  d_string *line = init_d_string(128);
  while (d_string_fgets(line, in)) {
    const char *text = line->buffer;
    if (line->length < 7) continue;
    int32_t kind = 0;
    if (!std::strncmp(text, "KXNUMGT", 7) || !std::strncmp(text, "kxnumgt", 7)) kind = 1;
    if (!std::strncmp(text, "KXNUMLT", 7) || !std::strncmp(text, "kxnumlt", 7)) kind = 2;
    if (!kind) continue;
    const char *comma = std::strchr(text + 7, ',');
    if (!comma) continue;
    const std::string number(text + 7, comma);
    kinds.push_back(kind);
    thresholds.push_back(static_cast<float>(kx_strtod(number.c_str(), nullptr)));
    actions.push_back(static_cast<int32_t>(std::strtol(comma + 1, nullptr, 10)));
  }
  free_d_string(line);
  fclose(in);
  const uint32_t n = static_cast<uint32_t>(kinds.size());
  if (n) {
    m->kinds = copy_cells(kinds.data(), n);
    m->action_sets = copy_cells(actions.data(), n);
    m->thresholds = static_cast<float *>(kx_alloc(n * 4ull));
    std::memcpy(m->thresholds, thresholds.data(), n * 4ull);
  }
  m->entry_count = n;
  return m;
}

int32_t match_string_mcat_numeric_matcher(dl_tab *words, dl_tab *offsets, d_string *strings,
                                          const char *text, const mcat_numeric_matcher *m,
                                          void *) {
  uint32_t k = 0;
  while (text[k] && std::isspace(static_cast<unsigned char>(text[k]))) ++k;
  char *end = nullptr;
  const double value = kx_strtod(text + k, &end);
  if (end == text + k) return 0;
  const int32_t last = static_cast<int32_t>(k + (end - (text + k)) - 1);
  int32_t found = 0;
  uint64_t at = 0;
  for (uint32_t i = 0; i < m->entry_count; ++i) {
    const double t = m->thresholds[i];
    const bool hit = (m->kinds[i] == 1 && value > t) || (m->kinds[i] == 2 && value < t);
    if (!hit) continue;
    set_at_dl_tab(words, 2 * found, 0);
    set_at_dl_tab(words, 2 * found + 1, 0);
    set_at_dl_tab(offsets, 2 * found, static_cast<int32_t>(k));
    set_at_dl_tab(offsets, 2 * found + 1, last);
    char number[16];
    const int len = snprintf(number, sizeof number, "%d", m->action_sets[i]);
    memcpy_pos_d_string(strings, at, number, static_cast<uint64_t>(len) + 1);
    at += static_cast<uint64_t>(len) + 1;
    ++found;
  }
  return found;
}

void write_mcat_numeric_matcher(FILE *stream, const mcat_numeric_matcher *m) {
  kx_write_int32_t(stream, MCAT_NUMERIC_MATCHER_TYPE);
  kx_write_int32_t(stream, 1);
  kx_write_int32_t(stream, static_cast<int32_t>(m->entry_count));
  write_cells(stream, m->kinds, m->entry_count);
  write_floats(stream, m->thresholds, m->entry_count);
  write_cells(stream, m->action_sets, m->entry_count);
}

mcat_numeric_matcher *read_mcat_numeric_matcher(FILE *stream) {
  int32_t type = 0, version = 0, n = 0;
  if (!read_word(stream, &type) || type != MCAT_NUMERIC_MATCHER_TYPE) {
    report_word("Incorrect file type (%u)\n", static_cast<uint32_t>(type));
    return nullptr;
  }
  if (!read_word(stream, &version) || version != 1) {
    report_word("Unknown MCAT_NUMERIC_MATCHER version (%u)\n", static_cast<uint32_t>(version));
    return nullptr;
  }
  if (!read_word(stream, &n) || n < 0 || !count_fits(stream, static_cast<uint32_t>(n), 12))
    return nullptr;
  mcat_numeric_matcher *m = init_mcat_numeric_matcher();
  m->entry_count = static_cast<uint32_t>(n);
  bool ok = read_cells(stream, m->entry_count, &m->kinds) &&
            read_floats(stream, m->entry_count, &m->thresholds) &&
            read_cells(stream, m->entry_count, &m->action_sets);
  for (uint32_t i = 0; ok && i < m->entry_count; ++i)
    ok = m->kinds[i] == 1 || m->kinds[i] == 2;
  if (!ok) {
    rm_mcat_numeric_matcher(m, 0);
    return nullptr;
  }
  return m;
}
