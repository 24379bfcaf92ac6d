// Query texts of arbitrary bytes against a small classic index (built once
// from four texts, saved and loaded so that phrases read token positions):
// the ranked one-shot answer, the OR query with phrases, the boolean
// one-shot answer, the word analysis with phrases and a parsed query, the
// related-document terms, words to ids and the group syntax. Every entry
// point must answer without reading past a table.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classic_index/builder.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/query_bool.h"
#include "classic_index/query_engine.h"
#include "classic_index/query_fsearch.h"
#include "classic_index/query_lists.h"
#include "classic_index/query_ranked.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

#include "classic_fuzz_support.h"
#include "quiet_reports.h"

namespace {

kx_index *fixture() {
  namespace fs = std::filesystem;
  const fs::path dir = classic_fuzz::process_dir("fuzz_classic_queries_");
  const auto names = classic_fuzz::write_files(
      dir, classic_fuzz::numbered({"the cat sat on the mat", "The dog and the cat", "a bird AND not a dog",
                                   "don't 'quote' me vantand vantnot"}));
  kx_index *built = classic_fuzz::build_files(names, "[A-Za-z0-9'\\x80-\\xFF]", false);
  const std::string prefix = (dir / "ix").string();
  kx_index *loaded = nullptr;
  if (built != nullptr && save_index_kx_index(prefix.c_str(), built) == 1) loaded = load_kx_index(prefix.c_str());
  if (built != nullptr) rm_kx_index(built, 0);
  return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static kx_index *index = [] {
    fuzz_reports::quiet();
    return fixture();
  }();
  if (index == nullptr) return 0;
  const std::string text(reinterpret_cast<const char *>(data), size);  // cut at a 0 byte below
  d_string *out = init_d_string(100);
  query_standard_kx_index(out, text.c_str(), index, nullptr);
  query_boolean_kx_index(out, text.c_str(), index);
  bool_standard_kx_index(out, text.c_str(), index, nullptr);
  query_engine *engine = init_query_engine();
  fsearch_parsed_query *parsed = init_fsearch_parsed_query();
  dl_tab *ids = init_dl_tab(8);
  dd_string *tokens = init_dd_string(8);
  int32_t must = 0;
  uint32_t excluded = 0;
  text_analysis_kx_index(tokens, ids, text.c_str(), index->alph, index, 1, 1, &must, &excluded, parsed,
                         engine);
  text_analysis_kx_index(tokens, ids, text.c_str(), index->alph, index, 1, 0, &must, &excluded, nullptr,
                         engine);
  text_analysis_reldoc_kx_index(tokens, ids, text.c_str(), index->alph, index, 1);
  tokenize_text_kx_index(ids, text.c_str(), index);
  internal_bool_query *q = init_internal_bool_query();
  preprocess_bool_query_kx_index(q, text.c_str(), index, nullptr, engine);
  rm_internal_bool_query(q);
  rm_dd_string(tokens, 0);
  free_dl_tab(ids);
  rm_fsearch_parsed_query(parsed);
  rm_query_engine(engine, nullptr, 0);
  free_d_string(out);
  return 0;
}
