// Outside bytes into the semantic predicate database: as a binary file
// (header, then read_ssem_db), as the database text (build_ssem_db) and as
// a predicate call form. Reports go to a hook that records and returns. An
// accepted database must answer every query inside its tables and survive
// a write and a read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/d_string.h"
#include "fuzz_scratch.h"
#include "quiet_reports.h"
#include "thesaurus/lei/ssem_db.h"

namespace {

void exercise(ssem_db *db, const std::string &path) {
  if (db == nullptr) return;
  for (uint32_t p = 0; p < get_nb_predicates_ssem_db(db); ++p) {
    uint32_t n = get_predicate_nb_args_ssem_db(p, db);
    for (uint32_t k = 0; k <= n; ++k) {
      uint32_t c = get_predicate_concept_id_ssem_db(p, k, db);
      if (k < n && c >= db->nb_concepts) abort();
      if (k == n && c != SSEM_END) abort();
    }
  }
  save_ssem_db(path.c_str(), db);
  ssem_db *back = load_ssem_db(path.c_str());
  if (back == nullptr || back->nb_concepts != db->nb_concepts ||
      get_nb_predicates_ssem_db(back) != get_nb_predicates_ssem_db(db))
    abort();
  rm_ssem_db(back, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_reports::quiet();
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  const std::string &path = fuzz_scratch::path();
  if (!fuzz_scratch::write(data, size)) return 0;
  ssem_db *db = load_ssem_db(path.c_str());
  exercise(db, path);
  rm_ssem_db(db, 0);
  if (!fuzz_scratch::write(data, size)) return 0;
  db = build_ssem_db(path.c_str());
  exercise(db, path);
  rm_ssem_db(db, 0);
  d_string *name = init_d_string(16);
  db = parse_predicate_to_ssem_db(name, bytes.c_str());
  exercise(db, path);
  rm_ssem_db(db, 0);
  free_d_string(name);
  fuzz_scratch::remove();
  return 0;
}
