// Stand-ins for the operations of the step driver that are not built
// yet (the text-index bridge). They end the step with 710/599: SEARCH statements are parsed and
// checked, but no index can be built, loaded or queried yet. Each Part
// that is built deletes its stand-ins here.
#include "host/host.h"
#include "zxutil/zx_code.h"
#include "zxutil/zx_factors.h"
#include "zxutil/zx_filters.h"
#include "zxutil/zx_maintenance.h"
#include "zxutil/zx_matrix.h"
#include "zxutil/zx_search.h"
#include "zxutil/zx_select.h"
#include "zxutil/zx_synonyms.h"
#include "zxutil/zx_topics.h"
#include "zxutil/zx_weighting.h"
#include "zxutil/zx_writers.h"

// The text-index bridge.
namespace {
int32_t indexNotBuilt() {
  xpmlog(710, 599);
  return 599;
}
}  // namespace

int32_t quvToVantInitPaths(zxuIndexPaths *, const char *, int32_t, const char *, int32_t,
                           const char *, int32_t, const char *, int32_t) {
  return indexNotBuilt();
}
int32_t quvToVantBuildFromDataset(void *, const zxuDataSet *, int32_t, zxuSearch *) {
  return indexNotBuilt();
}
int32_t quvToVantInitQ(zxuSearch *) { return indexNotBuilt(); }
int32_t quvToVantQ(zxuSearch *, const zxuDataSet *, termDocMatrix *, filterState *) {
  return indexNotBuilt();
}
int32_t quvToVantRelease(zxuSearch *) { return 0; }
