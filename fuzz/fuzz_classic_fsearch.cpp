// Fielded requests built from fuzz bytes against a small classic index:
// sub-query counts, starts and counts into the term, boolean and type
// tables, term ids (in or past the alphabet), weights, dates, date and
// match modes, rank types, candidate counts, clauses of any size and
// excluded terms. Every request must be answered without reading past a
// table.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classic_index/builder.h"
#include "classic_index/kx_index.h"
#include "classic_index/query_engine.h"
#include "classic_index/query_fsearch.h"
#include "classic_index/query_result.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

#include "classic_fuzz_support.h"
#include "quiet_reports.h"

namespace {

kx_index *fixture() {
  namespace fs = std::filesystem;
  const fs::path dir = classic_fuzz::process_dir("fuzz_classic_fsearch_");
  const auto names =
      classic_fuzz::write_files(dir, classic_fuzz::numbered({"a b c", "b c d", "c d e a", "e", "a a b"}));
  kx_index *index = classic_fuzz::build_files(names, "[a-z]", false);
  fs::remove_all(dir);
  return index;
}

struct reader {
  const uint8_t *p;
  size_t n;
  uint32_t byte() { return n > 0 ? (--n, *p++) : 0; }
  int32_t value() {
    // Small values mostly; now and then any 32-bit value.
    const uint32_t b = byte();
    if (b < 0xF0) return static_cast<int32_t>(b % 12);
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | byte();
    return static_cast<int32_t>(v);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static kx_index *index = [] {
    fuzz_reports::quiet();
    return fixture();
  }();
  if (index == nullptr) return 0;
  reader in{data, size};
  fsearch_parsed_query *p = init_fsearch_parsed_query();
  p->nb_fields = in.byte() % 5;
  p->wanted = static_cast<uint32_t>(in.value()) % 20000;
  p->date_start = in.value();
  p->date_end = in.value();
  p->date_mode = in.byte() % 7;
  p->rank_type = static_cast<int32_t>(in.byte() % 7);
  p->match_mode = in.byte() % 4;
  p->searchable_bool = static_cast<int32_t>(in.byte() % 2);
  for (dl_tab *t : {p->field_rank_starts, p->field_rank_counts, p->field_bool_starts, p->field_bool_counts,
                    p->field_type_starts, p->field_type_counts})
    for (uint32_t i = 0; i < 5; ++i) set_at_dl_tab(t, i, in.value());
  for (dl_tab *t : {p->rank_terms, p->bool_terms, p->field_types, p->excluded_terms})
    for (uint32_t i = 0; i < 8; ++i) set_at_dl_tab(t, i, in.value());
  for (uint32_t i = 0; i < 5; ++i) set_at_df_tab(p->field_weights, i, static_cast<float>(in.value()) / 7.0f);
  p->nb_excluded = in.value();
  p->cnf->nb_clauses = static_cast<int32_t>(in.byte() % 4);
  for (int32_t c = 0; c < p->cnf->nb_clauses; ++c) {
    set_at_dl_tab(p->cnf->clause_sizes, static_cast<uint32_t>(c), in.value());
    for (uint32_t t = 0; t < 3; ++t) set_at_dl2_tab(p->cnf->clause_terms, static_cast<uint32_t>(c), t, in.value());
  }
  query_result *r = init_query_result();
  query_context *c = init_query_context();
  c->group_filter_term = static_cast<uint32_t>(in.value());
  query_engine *e = init_query_engine();
  fsearch_query_kx_index(r, p, index, c, e);
  rm_query_engine(e, nullptr, 0);
  rm_query_context(c, 0);
  rm_query_result(r, 0);
  rm_fsearch_parsed_query(p);
  return 0;
}
