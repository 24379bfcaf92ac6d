// Term and document filters of the FILTER statement. Each marks what it
// removes with the top level L and touches only marks that are 0 or L, so
// that undoing a level restores exactly what it removed.
#include "zxutil/zx_filters.h"

#include <cmath>
#include <cstring>

#include "zxutil/zx_maintenance.h"
#include "zxutil/zx_read.h"

namespace {

void dirty(termDocMatrix *m) { m->invertedDirty = m->weightsDirty = 1; }

bool termExists(const termDocMatrix *m, int64_t t) {
  return t >= 0 && t < m->numTerms && m->terms[t].key >= 0;
}

// The per-document counter, made zero-filled when it is missing or
// smaller than the document array; false after 710/800.
bool counterReady(termDocMatrix *m) {
  if (m->docAccumulator && m->accumulatorSlots >= m->numDocs) return true;
  if (getTKPoolAlloc(&m->accumulatorPool, reinterpret_cast<void **>(&m->docAccumulator),
                     m->numDocs * static_cast<int64_t>(sizeof(int64_t))) != 0) {
    m->docAccumulator = nullptr;
    m->accumulatorSlots = 0;
    xpmlog(710, 800);
    return false;
  }
  m->accumulatorSlots = m->numDocs;
  return true;
}

void zeroCounter(termDocMatrix *m) {
  if (m->docAccumulator)
    std::memset(m->docAccumulator, 0, sizeof(int64_t) * static_cast<size_t>(m->accumulatorSlots));
}

// Opens DOCDATA= or TERMDATA= with its number variable bound.
int32_t openNumbers(zxuInput &in, const zxuDataSet &data, std::initializer_list<const char *> names,
                    double *number) {
  if (int32_t rc = in.open(data); rc != 0) return rc;
  const int32_t var = in.find(names);
  return var && in.bindNumber(var, number) ? 0 : -1;
}

// Each number of TERMDATA= or DOCDATA= (bound to `number`) as a table
// index; a missing one is noted and passed over.
template <typename EachIndex>
void eachNumber(zxuInput &in, const double &number, EachIndex each) {
  int64_t obs = 0;
  while (xvread(in.ds) == 0) {
    ++obs;
    if (quv_is_missing(number)) {
      xpmlog(710, 818, static_cast<int>(obs), ZXS("FILTER"));
      continue;
    }
    each(zxuIndexOf(number));
  }
}

// A term filter: prime the level, bring back each listed term (or its
// documents with INDOCS), then swap with COMPLEMENT.
template <typename EachNumber>
void termFilter(termDocMatrix *m, filterState *f, EachNumber each) {
  if (f->inDocs) primeDocsFilterIn(m, f);
  else primeTermsFilterIn(m, f);
  zeroCounter(m);
  each([m, f](int64_t t) {
    if (f->inDocs) filtTermDocsIn(m, f, t);
    else filtTerm(m, f, t, 0);
  });
  applyTermComp(m, f);
  applyDocComp(m, f);
  zeroCounter(m);
  dirty(m);
}

}  // namespace

// The single steps, also used by the search bridge to turn hits into a
// document filter.

int32_t filtDocOut(termDocMatrix *m, filterState *f, int64_t d, int32_t message) {
  if (d >= 0 && d < m->numDocs && m->docs[d].filterStamp <= 0) m->docs[d].filterStamp = f->filterLevel;
  else if (message) xpmlog(710, 834, static_cast<int>(d + 1));
  return 0;
}

int32_t filtDocIn(termDocMatrix *m, filterState *f, int64_t d) {
  if (d >= 0 && d < m->numDocs && m->docs[d].filterStamp == f->filterLevel) m->docs[d].filterStamp = 0;
  return 0;
}

int32_t primeDocsFilterIn(termDocMatrix *m, filterState *f) {
  for (int64_t d = 0; d < m->numDocs; ++d)
    if (m->docs[d].filterStamp == 0) m->docs[d].filterStamp = f->filterLevel;
  zeroCounter(m);
  return 0;
}

int32_t primeTermsFilterIn(termDocMatrix *m, filterState *f) {
  for (int64_t i = 0; i < m->numTerms; ++i)
    if (m->terms[i].key >= 0 && m->terms[i].excluded == 0) m->terms[i].excluded = f->filterLevel;
  return 0;
}

int32_t filtTerm(termDocMatrix *m, filterState *f, int64_t t, int32_t message) {
  static bool noted = false;  // once per loaded module
  if (termExists(m, t) && !zxuIsChild(m->terms[t]) && m->terms[t].excluded == f->filterLevel) {
    for (termEntry *e = &m->terms[t]; e; e = e->next) e->excluded = 0;
  } else if (message && !noted) {
    noted = true;
    xpmlog(710, 854, static_cast<int>(t));
  }
  return 0;
}

int32_t applyTermComp(termDocMatrix *m, filterState *f) {
  if (!f->complement || f->inDocs) return 0;
  const int32_t L = f->filterLevel;
  for (int64_t i = 0; i < m->numTerms; ++i) {
    termEntry &t = m->terms[i];
    if (t.key < 0) continue;
    if (t.excluded == 0) t.excluded = L;
    else if (t.excluded == L) t.excluded = 0;
  }
  return 0;
}

int32_t applyDocComp(termDocMatrix *m, filterState *f) {
  if (!f->complement || !f->inDocs) return 0;
  const int32_t L = f->filterLevel;
  for (int64_t d = 0; d < m->numDocs; ++d) {
    docEntry &e = m->docs[d];
    if (e.docId < 0) continue;
    if (e.filterStamp == 0) e.filterStamp = L;
    else if (e.filterStamp == L) e.filterStamp = 0;
  }
  return 0;
}

int32_t filtTermDocsIn(termDocMatrix *m, filterState *f, int64_t t) {
  if (t < 0 || t >= m->numTerms) {
    xpmlog(710, 833, static_cast<int>(t + 1));
    return 0;
  }
  if (m->terms[t].key < 0) return 0;
  for (const postingNode *p = m->terms[t].postingHead; p; p = p->next)
    filtDocIn(m, f, p->docSlot);
  return 0;
}

int32_t inWhichDocs(termDocMatrix *m, filterState *, int64_t v) {
  // A negative v names the complement of term -v - 2; the range is that
  // of the term named, so that every term has a complement.
  const int64_t t = v >= 0 ? v : -v - 2;
  if (t < 0 || t >= m->numTerms || (m->terms[t].key >= 0 && m->terms[t].excluded > 0)) {
    xpmlog(710, 833, static_cast<int>(t + 1));
    return 1;
  }
  const termEntry &e = m->terms[t];
  if (e.key < 0 || e.excluded != 0) return 0;
  if (!counterReady(m)) return 800;
  if (v < 0)
    for (int64_t d = 0; d < m->numDocs; ++d)
      if (m->docs[d].column >= 0) ++m->docAccumulator[d];
  for (const postingNode *p = e.postingHead; p; p = p->next) m->docAccumulator[p->docSlot] += v >= 0 ? 1 : -1;
  return 0;
}

int32_t inWhichDocsReversed(termDocMatrix *m, filterState *f, int64_t t) {
  if (t < 0 || t >= m->numTerms) {
    xpmlog(710, 833, static_cast<int>(t + 1));
    return 1;
  }
  const termEntry &e = m->terms[t];
  if (e.key < 0 || e.excluded != f->filterLevel) return 1;
  if (!counterReady(m)) return 800;
  for (const postingNode *p = e.postingHead; p; p = p->next) ++m->docAccumulator[p->docSlot];
  return 0;
}

int32_t filtDocsOutContainingTerms(termDocMatrix *m, filterState *f, int64_t value, int32_t skip) {
  if (skip || !m->docAccumulator) return 0;
  for (int64_t d = 0; d < m->numDocs && d < m->accumulatorSlots; ++d)
    if (m->docAccumulator[d] == value && m->docs[d].filterStamp <= 0) m->docs[d].filterStamp = f->filterLevel;
  return 0;
}

int32_t filtDocsInContainingTerms(termDocMatrix *m, filterState *f, int64_t value, int32_t skip) {
  if (skip || !m->docAccumulator) return 0;
  for (int64_t d = 0; d < m->numDocs && d < m->accumulatorSlots; ++d)
    if (m->docAccumulator[d] == value && m->docs[d].filterStamp == f->filterLevel) m->docs[d].filterStamp = 0;
  return 0;
}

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
    eachNumber(in, number, [&](int64_t t) {
      if (!zxuWhole(number)) xpmlog(710, 892, ZXS("_TERMNUM_, KEY, or INDEX"), ZXS("FILTER"));
      bringBack(t);
    });
  });
  return 0;
}

int32_t filtByTermlist(termDocMatrix *m, filterState *f) {
  termFilter(m, f, [f](auto bringBack) {
    for (int64_t j = 0; j < f->termCount; ++j) bringBack(zxuIndexOf(f->termList[j]));
  });
  return 0;
}

// A refused DOCDATA= ends the step with 538 whether it removes or keeps
// the listed documents: a code with a text for SYSZXUTIL, and the step's
// own end rather than the host's exit, so that the session is kept whole.
int32_t filtOutByDocData(termDocMatrix *m, filterState *f) {
  zxuInput in;
  double number = 0;
  if (in.open(f->docData) != 0) return 538;
  if (in.observations() < 0) {
    xpmlog(710, 15);
    return 538;
  }
  const int32_t var = in.find({"KEY", "_DOCUMENT_", "INDEX"});
  if (!var || !in.bindNumber(var, &number)) {
    if (!var) xpmlog(710, 539, ZXS("_DOCUMENT_, KEY, or INDEX"), ZXS("filter"));
    else xpmlog(710, 539, ZXS("_DOCUMENT_ , KEY or INDEX"), ZXS("filter"));
    return 538;
  }
  eachNumber(in, number, [m, f](int64_t d) { filtDocOut(m, f, d, 1); });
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
  primeDocsFilterIn(m, f);
  eachNumber(in, number, [m, f](int64_t d) { filtDocIn(m, f, d); });
  dirty(m);
  zeroCounter(m);
  return 0;
}

int32_t filtOutByDoclist(termDocMatrix *m, filterState *f) {
  for (int64_t j = 0; j < f->docCount; ++j) filtDocOut(m, f, zxuIndexOf(f->docList[j]), 1);
  dirty(m);
  return 0;
}

int32_t filtInByDoclist(termDocMatrix *m, filterState *f) {
  primeDocsFilterIn(m, f);
  for (int64_t j = 0; j < f->docCount; ++j) filtDocIn(m, f, zxuIndexOf(f->docList[j]));
  dirty(m);
  return 0;
}
