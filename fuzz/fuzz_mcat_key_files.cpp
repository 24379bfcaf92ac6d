// Outside text into the readers of the key files a rule-set build passes
// between its steps: sorted "key,value" files grouped into action sets,
// "key,field,set" files grouped into vectors, field-test files, the
// concept-term set file and the numeric comparisons, and the macro file.
#include <cstdint>
#include <cstdio>
#include <string>

#include "categories/mcatrules/action_sets.h"
#include "categories/mcatrules/concept_matcher.h"
#include "categories/mcatrules/numeric_matcher.h"
#include "categories/mcatrules/rule_macros.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fuzz_scratch.h"

namespace {
void quiet(int32_t, const char *) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  set_pcatch(quiet);
  set_pmemcatch(quiet);
  if (!fuzz_scratch::write(data, size)) return 0;
  const std::string in = fuzz_scratch::path();
  const std::string out = in + ".out";
  uint32_t count = 0, pool_size = 0;
  dl_tab *starts = init_dl_tab(8), *pool = init_dl_tab(8), *sets = init_dl_tab(8);
  build_action_sets_mcat_matcher(out.c_str(), &count, starts, &pool_size, pool, in.c_str(),
                                 nullptr, 0);
  build_global_action_sets_mcat_matcher(out.c_str(), pool, &count, starts, &pool_size, 3,
                                        in.c_str());
  add_fieldexist_action_set_mcatrules(in.c_str(), &count, starts, &pool_size, pool);
  rm_mcat_concept_matcher(build_mcat_concept_matcher(in.c_str(), nullptr, nullptr, &count, starts,
                                                     &pool_size, pool, 0, 0, nullptr, 0),
                          0);
  mcat_numeric_matcher *m = build_mcat_numeric_matcher(in.c_str(), nullptr, nullptr, &count,
                                                       starts, &pool_size, pool, 0);
  for (uint32_t i = 0; i < m->entry_count; ++i)
    if (m->kinds[i] != 1 && m->kinds[i] != 2) __builtin_trap();
  rm_mcat_numeric_matcher(m, 0);
  build_macros_mcatrules(in.c_str(), &count, starts, &pool_size, pool, sets, 16);
  free_dl_tab(starts);
  free_dl_tab(pool);
  free_dl_tab(sets);
  for (const char *suffix : {".out", ".m1.tmp", ".m2.tmp", ".m3.tmp"})
    std::remove((in + suffix).c_str());
  fuzz_scratch::remove();
  unset_pcatch();
  unset_pmemcatch();
  return 0;
}
