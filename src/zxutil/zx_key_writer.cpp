// OUTPUT KEY=: the term table written back, one or two rows per term, in
// the DEFAULT, SIMPLE or ZXSCORE layout, with the terms' projections and
// factor loadings when asked.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zxutil/zx_lookup.h"
#include "zxutil/zx_maintenance.h"
#include "zxutil/zx_read.h"
#include "zxutil/zx_writers.h"

namespace {

enum : int32_t { kDefault = 0, kSimple = 1, kZxscore = 2 };

// The variables of one layout, numbered as defined (0: absent).
struct KeyColumns {
  int32_t key = 0, filter = 0, parent = 0, oldKey = 0, isPar = 0, parentId = 0, freq = 0,
          numDocs = 0, pFreq = 0, pNumDoc = 0, weight = 0, svd = 0, col = 0, keep = 0, term = 0, role = 0;
};

}  // namespace

int32_t zxuwkey(outputOptions *o, factorState *f, termDocMatrix *m, termLookup *lookup,
                projectionOptions *score) {
  // For scoring code the rows carry the texts ZXSCORE looks terms up by
  // (lower-cased, with the role when KEY had one) and the factor loadings.
  const bool scoring = o->scoringTerms != 0 && lookup && lookup->dataSetNameLength > 0;
  if (scoring) {
    if (int32_t rc = initTermTagAttrLookup(lookup); rc != 0) return rc;
  }
  const bool withRole = scoring && lookup->rolePresent && lookup->roleLength > 0;
  const int32_t keepMatrix = f->keepMatrix || scoring;
  const int32_t layout = o->termLayout;
  const bool re = o->reindex != 0, keepOnly = o->keepOnly != 0 || re;
  const int32_t k = f->numFactors > 0 ? f->numFactors : 0;
  // Term projections need document factors; loadings need term factors or
  // the Lanczos matrix they come from.
  std::vector<double> vByColumn, uByRow;
  const bool projections = score->projectTerms && k > 0 && zxuDocFactorsByColumn(f, m, k, &vByColumn);
  const bool loadings = keepMatrix && k > 0 &&
                        (f->factorMethod != ZXU_METHOD_NONE || zxuNamed(score->termFactorsIn));
  const bool lanczosRows = loadings && f->factorMethod == ZXU_METHOD_SPSVD && f->lanczosEntries &&
                           f->lanczosCounts && !f->termFactors.values;
  const bool matrixRows = loadings && !lanczosRows && zxuTermFactorsByRow(f, m, k, &uByRow);

  quv_dataset *ds = nullptr;
  int32_t rc = xoopen(o->termData.spec, o->termData.length, QUV_DS_OUTPUT, &ds);
  KeyColumns c;
  int32_t next = 0;
  auto define = [&](int32_t &slot, const std::string &name, int32_t type = QUV_VAR_NUMERIC,
                    int32_t length = 8) {
    if (rc != 0) return;
    rc = xvputd(ds, name.c_str(), static_cast<int32_t>(name.size()), type, length, -1, "");
    slot = ++next;
  };
  define(c.key, "KEY");
  if (o->writeTerms) define(c.filter, "FILTER");
  define(c.parent, "PARENT");
  if (re) define(c.oldKey, "OLDKEY");
  if (layout == kDefault) {
    define(c.isPar, "_ISPAR", QUV_VAR_CHARACTER, 1);
    define(c.parentId, "PARENT_ID");
  }
  if (layout != kZxscore) {
    define(c.freq, "FREQ");
    define(c.numDocs, "NUMDOCS");
  }
  if (layout == kSimple) {
    define(c.pFreq, "PFREQ");
    define(c.pNumDoc, "PNUMDOC");
  }
  define(c.weight, "WEIGHT");
  const std::string colStem =
      f->prefix && f->prefixLength > 0 ? std::string(f->prefix, static_cast<size_t>(f->prefixLength)) : "_COL_";
  // The factor j of a group is the group's first variable + j - 1.
  int32_t later = 0;
  for (int32_t j = 1; j <= k && score->projectTerms; ++j) define(j == 1 ? c.svd : later, "_SVD_" + std::to_string(j));
  for (int32_t j = 1; j <= k && keepMatrix; ++j) define(j == 1 ? c.col : later, colStem + std::to_string(j));
  if (layout != kZxscore) define(c.keep, "KEEP", QUV_VAR_CHARACTER, 1);
  if (scoring) define(c.term, "TERM", QUV_VAR_CHARACTER, std::max(lookup->termLength, 1));
  if (withRole) define(c.role, "ROLE", QUV_VAR_CHARACTER, lookup->roleLength);
  if (rc == 0) rc = xvpute(ds);
  if (rc != 0) return zxuRefuseOutput(ds, rc);

  const double missing = quv_missing();
  std::vector<double> svd(static_cast<size_t>(k)), col(static_cast<size_t>(k));
  auto put = [&](int32_t var, double v) {
    if (rc == 0 && var) rc = xvput1(ds, var, &v, 8);
  };
  auto putChar = [&](int32_t var, char ch) {
    if (rc == 0 && var) rc = xvput1(ds, var, &ch, 1);
  };
  auto putGroup = [&](int32_t first, const double *values) {
    for (int32_t j = 0; j < k && first && rc == 0; ++j) {
      const double v = values ? values[j] : missing;
      rc = xvput1(ds, first + j, &v, 8);
    }
  };
  auto number = [&](const termEntry &t) { return static_cast<double>(re ? t.row + 1 : t.key); };
  auto head = [](const termEntry *t) {
    while (t->prev) t = t->prev;
    return t;
  };

  int64_t lanczosCursor = 0;
  for (int64_t i = 0; i < m->numTerms && rc == 0; ++i) {
    termEntry &t = m->terms[i];
    if (t.key < 0) continue;
    // The Lanczos entries run over the terms with a row in key order,
    // written or not.
    const int64_t lanczosCells = lanczosRows && t.row >= 0 ? f->lanczosCounts[t.row] : 0;
    const int64_t cellsAt = lanczosCursor;
    lanczosCursor += lanczosCells;
    if (t.excluded != 0 && !o->writeTerms) continue;
    if (keepOnly && t.keepFlag != 'Y') continue;
    if (re && t.row < 0) continue;

    put(c.key, number(t));
    if (scoring && rc == 0) {
      lookupTerm(t.key, lookup);
      std::string text(lookup->valueBuffer, static_cast<size_t>(lookup->termLength));
      for (auto &ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      rc = xvput1(ds, c.term, text.data(), static_cast<int32_t>(text.size()));
      if (rc == 0 && withRole)
        rc = xvput1(ds, c.role, lookup->valueBuffer + lookup->termLength, lookup->roleLength);
    }
    put(c.oldKey, static_cast<double>(t.key));
    put(c.filter, static_cast<double>(t.excluded));
    put(c.freq, t.ownFreq);
    put(c.numDocs, t.ownDocs);
    const double weight = t.keepFlag == 'N' ? 0.0 : t.weight;
    putChar(c.keep, t.keepFlag);

    if (zxuIsChild(t)) {
      const double h = number(*head(&t));
      putChar(c.isPar, '.');
      put(c.parent, h);
      put(c.parentId, h);
      put(c.pFreq, missing);
      put(c.pNumDoc, missing);
      put(c.weight, weight);
      putGroup(c.svd, nullptr);
      putGroup(c.col, nullptr);
      if (rc == 0) rc = xoadd(ds);
      continue;
    }
    // A standalone term or a parent: its factor groups.
    bool haveSvd = false, haveCol = false;
    if (c.svd && projections) {
      if (popDocVecForTerm(m, &t) != 0) {
        rc = 532;
        xpmlog(710, 822);
        break;
      }
      zxlprjWords(svd.data(), k, m->familyDocCount, m->familyDocList, m->docAccumulator, m->docs,
                  vByColumn.data(), score->scaleTerms ? f->singularValues.values : nullptr,
                  score->normTerms);
      for (int32_t j = 0; j < m->familyDocCount; ++j) m->docAccumulator[m->familyDocList[j] - m->docs] = 0;
      haveSvd = true;
    }
    if (c.col && t.row >= 0 && t.familyDocs > 0) {
      if (lanczosRows) {
        lanczosTermRow(col.data(), k, f->lanczosEntries + cellsAt, lanczosCells, f->docFactors.values,
                       f->singularValues.values);
        haveCol = true;
      } else if (matrixRows && t.row < m->termRows) {
        getUVectFromMat(col.data(), t.row, uByRow.data(), k);
        haveCol = true;
      }
    }
    const double own = number(t);
    if (!t.next) {
      putChar(c.isPar, ' ');
      put(c.parent, missing);
      put(c.parentId, own);
      put(c.pFreq, t.ownFreq);
      put(c.pNumDoc, t.ownDocs);
    } else {
      if (layout == kDefault) {
        putChar(c.isPar, '.');
        put(c.parent, own);
        put(c.parentId, own);
        put(c.weight, 0.0);
        putGroup(c.svd, nullptr);
        putGroup(c.col, nullptr);
        if (rc == 0) rc = xoadd(ds);
      }
      putChar(c.isPar, '+');
      put(c.parent, missing);
      put(c.parentId, own);
      if (layout == kSimple) {
        put(c.pFreq, t.familyFreq);
        put(c.pNumDoc, t.familyDocs);
      } else {
        put(c.freq, t.familyFreq);
        put(c.numDocs, t.familyDocs);
      }
    }
    put(c.weight, weight);
    putGroup(c.svd, haveSvd ? svd.data() : nullptr);
    putGroup(c.col, haveCol ? col.data() : nullptr);
    if (rc == 0) rc = xoadd(ds);
  }
  if (rc == 532) {
    xoclose(ds, QUV_DS_CLOSE_DISCARD);
    return 532;
  }
  return zxuCloseOutput(ds, rc);
}
