// Term and document filters of the FILTER statement. Each marks what it
// removes with the top level L and touches only marks that are 0 or L, so
// that undoing a level restores exactly what it removed.
#include "zxutil/zx_filters.h"

#include <cmath>
#include <cstring>

#include "zxutil/zx_read.h"

namespace {

void dirty(termDocMatrix *m) { m->invertedDirty = m->weightsDirty = 1; }

bool termExists(const termDocMatrix *m, int64_t t) {
  return t >= 0 && t < m->numTerms && m->terms[t].key >= 0;
}

void zeroCounter(termDocMatrix *m) {
  if (m->docAccumulator)
    std::memset(m->docAccumulator, 0, sizeof(int64_t) * static_cast<size_t>(m->accumulatorSlots));
}

void primeTerms(termDocMatrix *m, int32_t L) {
  for (int64_t i = 0; i < m->numTerms; ++i)
    if (m->terms[i].key >= 0 && m->terms[i].excluded == 0) m->terms[i].excluded = L;
}

void primeDocs(termDocMatrix *m, int32_t L) {
  for (int64_t d = 0; d < m->numDocs; ++d)
    if (m->docs[d].filterStamp == 0) m->docs[d].filterStamp = L;
}

// A listed term comes back with its family (term filter).
void termIn(termDocMatrix *m, int64_t t, int32_t L) {
  if (!termExists(m, t) || zxuIsChild(m->terms[t]) || m->terms[t].excluded != L) return;
  for (termEntry *e = &m->terms[t]; e; e = e->next) e->excluded = 0;
}

// The documents of a listed term come back (INDOCS).
void termDocsIn(termDocMatrix *m, int64_t t, int32_t L) {
  if (t < 0 || t >= m->numTerms) {
    xpmlog(710, 833, static_cast<int>(t + 1));
    return;
  }
  if (m->terms[t].key < 0) return;
  for (const postingNode *p = m->terms[t].postingHead; p; p = p->next)
    if (m->docs[p->docSlot].filterStamp == L) m->docs[p->docSlot].filterStamp = 0;
}

void swapTerms(termDocMatrix *m, int32_t L) {
  for (int64_t i = 0; i < m->numTerms; ++i) {
    termEntry &t = m->terms[i];
    if (t.key < 0) continue;
    if (t.excluded == 0) t.excluded = L;
    else if (t.excluded == L) t.excluded = 0;
  }
}

void swapDocs(termDocMatrix *m, int32_t L) {
  for (int64_t d = 0; d < m->numDocs; ++d) {
    docEntry &e = m->docs[d];
    if (e.docId < 0) continue;
    if (e.filterStamp == 0) e.filterStamp = L;
    else if (e.filterStamp == L) e.filterStamp = 0;
  }
}

void docOut(termDocMatrix *m, int64_t d, int32_t L) {
  if (d < 0 || d >= m->numDocs || m->docs[d].filterStamp != 0) {
    xpmlog(710, 834, static_cast<int>(d + 1));
    return;
  }
  m->docs[d].filterStamp = L;
}

void docIn(termDocMatrix *m, int64_t d, int32_t L) {
  if (d >= 0 && d < m->numDocs && m->docs[d].filterStamp == L) m->docs[d].filterStamp = 0;
}

// Opens DOCDATA= or TERMDATA= with its number variable bound.
int32_t openNumbers(zxuInput &in, const zxuDataSet &data, std::initializer_list<const char *> names,
                    double *number) {
  if (int32_t rc = in.open(data); rc != 0) return rc;
  const int32_t var = in.find(names);
  return var && in.bindNumber(var, number) ? 0 : -1;
}

// A term filter: prime the level, bring back each listed term (or its
// documents with INDOCS), then swap with COMPLEMENT.
template <typename EachNumber>
void termFilter(termDocMatrix *m, filterState *f, EachNumber each) {
  const int32_t L = f->filterLevel;
  if (f->inDocs) primeDocs(m, L);
  else primeTerms(m, L);
  zeroCounter(m);
  each([m, f, L](int64_t t) {
    if (f->inDocs) termDocsIn(m, t, L);
    else termIn(m, t, L);
  });
  if (f->complement) {
    if (f->inDocs) swapDocs(m, L);
    else swapTerms(m, L);
  }
  zeroCounter(m);
  dirty(m);
}

}  // namespace

int32_t filtByTermData(termDocMatrix *m, filterState *f) {
  zxuInput in;
  double number = 0;
  int32_t rc = in.open(f->termData);
  if (rc != 0) return 538;
  if (in.observations() < 0) {
    xpmlog(710, 15);
    return 538;
  }
  const int32_t var = in.find({"KEY", "INDEX", "_TERMNUM_"});
  if (!var || !in.bindNumber(var, &number)) {
    xpmlog(710, 539, ZXS("_TERMNUM_, KEY, or INDEX"), ZXS("filter"));
    return 538;
  }
  termFilter(m, f, [&](auto bringBack) {
    int64_t obs = 0;
    while (xvread(in.ds) == 0) {
      ++obs;
      if (quv_is_missing(number)) {
        xpmlog(710, 818, static_cast<int>(obs), ZXS("FILTER"));
        continue;
      }
      if (!zxuWhole(number)) xpmlog(710, 892, ZXS("_TERMNUM_, KEY, or INDEX"), ZXS("FILTER"));
      bringBack(zxuIndexOf(number));
    }
  });
  return 0;
}

int32_t filtByTermlist(termDocMatrix *m, filterState *f) {
  termFilter(m, f, [f](auto bringBack) {
    for (int64_t j = 0; j < f->termCount; ++j) bringBack(zxuIndexOf(f->termList[j]));
  });
  return 0;
}

int32_t filtOutByDocData(termDocMatrix *m, filterState *f) {
  zxuInput in;
  double number = 0;
  if (in.open(f->docData) != 0) return -1;
  if (in.observations() < 0) {
    xpmlog(710, 15);
    xexit(1008, 0);
  }
  const int32_t var = in.find({"KEY", "_DOCUMENT_", "INDEX"});
  if (!var || !in.bindNumber(var, &number)) {
    if (!var) xpmlog(710, 539, ZXS("_DOCUMENT_, KEY, or INDEX"), ZXS("filter"));
    else xpmlog(710, 539, ZXS("_DOCUMENT_ , KEY or INDEX"), ZXS("filter"));
    return -1;
  }
  while (xvread(in.ds) == 0) docOut(m, quv_is_missing(number) ? -1 : zxuIndexOf(number), f->filterLevel);
  dirty(m);
  zeroCounter(m);
  return 0;
}

int32_t filtInByDocData(termDocMatrix *m, filterState *f) {
  zxuInput in;
  double number = 0;
  if (in.open(f->docData) != 0) return 538;
  if (in.observations() < 0) {
    xpmlog(710, 15);
    return 538;
  }
  if (openNumbers(in, f->docData, {"KEY", "_DOCUMENT_", "INDEX"}, &number) != 0) {
    xpmlog(710, 539, ZXS("_DOCUMENT_ , KEY or INDEX"), ZXS("filter"));
    return 538;
  }
  primeDocs(m, f->filterLevel);
  while (xvread(in.ds) == 0)
    if (!quv_is_missing(number)) docIn(m, zxuIndexOf(number), f->filterLevel);
  dirty(m);
  zeroCounter(m);
  return 0;
}

int32_t filtOutByDoclist(termDocMatrix *m, filterState *f) {
  for (int64_t j = 0; j < f->docCount; ++j) docOut(m, zxuIndexOf(f->docList[j]), f->filterLevel);
  dirty(m);
  return 0;
}

int32_t filtInByDoclist(termDocMatrix *m, filterState *f) {
  primeDocs(m, f->filterLevel);
  for (int64_t j = 0; j < f->docCount; ++j) docIn(m, zxuIndexOf(f->docList[j]), f->filterLevel);
  dirty(m);
  return 0;
}
