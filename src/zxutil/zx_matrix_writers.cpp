// OUT= (the folded, weighted matrix as the factorisation sees it) and
// OUTCHILD= (every kept term's own counts), in the DATA= reader's form.
#include "zxutil/zx_factors.h"
#include "zxutil/zx_maintenance.h"
#include "zxutil/zx_read.h"
#include "zxutil/zx_writers.h"

namespace {

int32_t putCell(quv_dataset *ds, double term, double doc, double count) {
  int32_t rc = xvput1(ds, 1, &term, 8);
  if (rc == 0) rc = xvput1(ds, 2, &doc, 8);
  if (rc == 0) rc = xvput1(ds, 3, &count, 8);
  return rc == 0 ? xoadd(ds) : rc;
}

}  // namespace

int32_t zxuwsp(outputOptions *o, termDocMatrix *m, const int32_t *cellWeighting) {
  const zxuDataSet &target = cellWeighting ? o->matrixData : o->childCountData;
  quv_dataset *ds = nullptr;
  int32_t rc = xoopen(target.spec, target.length, QUV_DS_OUTPUT, &ds);
  for (const char *name : {"_TERMNUM_", "_DOCUMENT_", "_COUNT_"})
    if (rc == 0) rc = xvputd(ds, name, static_cast<int32_t>(std::strlen(name)), QUV_VAR_NUMERIC, 8, -1, "");
  if (rc == 0) rc = xvpute(ds);
  if (rc != 0) {
    if (ds) xoclose(ds, QUV_DS_CLOSE_DISCARD);
    xpmlog(710, 22);
    return 532;
  }
  const bool re = o->reindex != 0;
  auto docNumber = [&](const docEntry &d) {
    return static_cast<double>(re ? d.column + 1 : (&d - m->docs) + 1);
  };
  auto termNumber = [&](const termEntry &t) { return static_cast<double>(re ? t.row + 1 : t.key); };
  if (cellWeighting) {
    zxuEachTermRow(m, [&](int64_t, termEntry &t) {
      if (!o->unweighted && !(t.weight > 0)) return;
      for (int32_t j = 0; j < m->familyDocCount && rc == 0; ++j) {
        const docEntry &d = *m->familyDocList[j];
        const double a = static_cast<double>(m->docAccumulator[&d - m->docs]);
        const double v = o->unweighted ? a : zxuCellValue(a, t.weight, *cellWeighting);
        rc = putCell(ds, termNumber(t), docNumber(d), v);
      }
    });
  } else {
    for (int64_t i = 0; i < m->numTerms && rc == 0; ++i) {
      const termEntry &t = m->terms[i];
      if (t.key < 0 || t.keepFlag != 'Y' || t.excluded != 0) continue;
      for (const postingNode *p = t.postingHead; p && rc == 0; p = p->next) {
        const docEntry &d = m->docs[p->docSlot];
        if (p->count <= 0 || d.filterStamp != 0) continue;
        rc = putCell(ds, termNumber(t), docNumber(d), p->count);
      }
    }
  }
  return zxuCloseOutput(ds, rc);
}
