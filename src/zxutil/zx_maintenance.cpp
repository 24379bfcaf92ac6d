// Keeping the matrix in line after it changes: the family fold of a term,
// the inverted-file update, child renumbering and the undo of levels.
#include "zxutil/zx_maintenance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "zxutil/zx_read.h"
#include "zxutil/zx_documents.h"
#include "zxutil/zx_levels.h"
#include "zxutil/zx_session.h"

namespace {

// The accumulator and the family document list for every document slot;
// made again when the document array has grown. 0 or 800.
int32_t ensureScratch(termDocMatrix *m) {
  if (!m->docAccumulator || m->accumulatorSlots < m->numDocs) {
    if (getTKPoolAlloc(&m->accumulatorPool, reinterpret_cast<void **>(&m->docAccumulator),
                       m->numDocs * static_cast<int64_t>(sizeof(int64_t))) != 0) {
      xpmlog(710, 800);
      return 800;
    }
    m->accumulatorSlots = m->numDocs;
  }
  if (!m->familyDocList || m->familyDocSlots < m->numDocs) {
    if (m->familyDocPool) xmpooldl(m->familyDocPool);
    m->familyDocList = nullptr;
    m->familyDocPool = xmpoolcr(nullptr, 0, 1024, QUV_POOL_LONG_LIVED);
    const size_t bytes = static_cast<size_t>(m->numDocs > 0 ? m->numDocs : 1) * sizeof(docEntry *);
    m->familyDocList = m->familyDocPool
                           ? static_cast<docEntry **>(xmpalloc(m->familyDocPool, bytes, 0))
                           : nullptr;
    if (!m->familyDocList) {
      xpmlog(710, 800);
      return 800;
    }
    m->familyDocSlots = m->numDocs;
  }
  return 0;
}

// Adds one term's own postings on active documents to the fold.
void foldPostings(termDocMatrix *m, termEntry &t, termEntry &head) {
  for (const postingNode *p = t.postingHead; p; p = p->next) {
    docEntry &d = m->docs[p->docSlot];
    if (d.filterStamp != 0 || p->count <= 0) continue;
    int64_t &cell = m->docAccumulator[p->docSlot];
    if (cell == 0) m->familyDocList[m->familyDocCount++] = &d;
    cell += p->count;
    t.ownFreq += p->count;
    t.ownDocs += 1;
    if (&t != &head) head.familyFreq += p->count;
  }
}

void levelsChanged(termDocMatrix *m) {
  m->weightsDirty = 1;
  m->invertedDirty = 1;
}

int32_t levelNoteFilterSearch(int32_t number, bool filterUndo, int32_t level) {
  if (filterUndo)
    xpmlog(710, number, ZXS("FILTER"), ZXS("SEARCH"), level);
  else
    xpmlog(710, number, ZXS("SEARCH"), ZXS("FILTER"), level);
  return 0;
}

}  // namespace

int32_t getTKPoolAlloc(quv_pool **poolSlot, void **bufferSlot, int64_t bytes) {
  // The buffer is made anew at the size asked for: the document array may
  // have grown since the last call.
  if (!*poolSlot) {
    *poolSlot = xmpoolcr(nullptr, 0, 1024, QUV_POOL_LONG_LIVED);
    if (!*poolSlot) return 800;
  } else if (*bufferSlot) {
    xmpfree(*poolSlot, *bufferSlot);
  }
  *bufferSlot = xmpalloc(*poolSlot, static_cast<size_t>(bytes > 0 ? bytes : 8), QUV_ALLOC_ZERO);
  return *bufferSlot ? 0 : 800;
}

int32_t popDocVecForTerm(termDocMatrix *m, termEntry *t) {
  m->familyDocCount = 0;
  if (t->key < 0) return 0;
  if (!m->docAccumulator || !m->familyDocList || m->accumulatorSlots < m->numDocs ||
      m->familyDocSlots < m->numDocs) {
    if (ensureScratch(m) != 0) {
      xpmlog(710, 800);
      return 800;
    }
  }
  if (zxuIsChild(*t)) {
    for (termEntry *e = t->next; e; e = e->next) e->row = -1;
    return 0;
  }
  t->ownDocs = t->ownFreq = t->familyDocs = t->familyFreq = 0;
  if (t->excluded == 0) {
    foldPostings(m, *t, *t);
    t->familyFreq = t->ownFreq;
    for (termEntry *c = t->next; c; c = c->next) {
      c->ownDocs = c->ownFreq = c->familyDocs = c->familyFreq = 0;
      c->row = -1;
      if (c->excluded == 0) foldPostings(m, *c, *t);
    }
  }
  t->familyDocs = m->familyDocCount;
  if (t->familyDocs == 0) t->weight = 0.0;
  return 0;
}

int32_t zxuUpdateInverted(termDocMatrix *m, zxuSession *s) {
  if (int32_t rc = ensureScratch(m); rc != 0) return rc;
  m->termRows = m->termDocCells = m->keptCells = 0;
  for (int64_t d = 0; d < m->numDocs; ++d) {
    m->docs[d].keptTerms = 0;
    m->docs[d].column = -1;
  }
  for (int64_t i = 0; i < m->numTerms; ++i) {
    termEntry &t = m->terms[i];
    if (t.key < 0) continue;
    if (int32_t rc = popDocVecForTerm(m, &t); rc != 0) return rc;
    const int32_t n = m->familyDocCount;
    if (zxuIsChild(t)) {
      t.row = -1;  // a child collects nothing: its counts are its parent's
      continue;
    }
    if (n == 0) {
      t.row = -1;
    } else {
      m->termDocCells += n;
      t.familyDocs = n;
      t.row = t.keepFlag == 'Y' ? m->termRows++ : -1;
    }
    if (t.excluded == 0)
      for (termEntry *c = t.next; c; c = c->next) c->row = -1;
    const bool kept = t.keepFlag == 'Y';
    for (int32_t j = 0; j < n; ++j) {
      docEntry *d = m->familyDocList[j];
      if (kept) ++d->keptTerms;
      m->docAccumulator[d - m->docs] = 0;
    }
  }
  m->activeDocs = m->activeDocColumns = 0;
  auto *levels = s ? static_cast<zxuTargetLevel *>(s->proc.targetLevels) : nullptr;
  const int32_t levelCount = levels ? s->proc.targetLevelCount : 0;
  for (int32_t j = 0; j < levelCount; ++j) levels[j].levelDocs = 0;
  int64_t column = 0;
  for (int64_t d = 0; d < m->numDocs; ++d) {
    docEntry &e = m->docs[d];
    if (e.keptTerms > 0) {
      e.column = column++;
      m->keptCells += e.keptTerms;
    }
    if (e.filterStamp == 0 && e.column >= 0) {
      ++m->activeDocs;
      ++m->activeDocColumns;
      if (e.targetLevel >= 0 && e.targetLevel < levelCount) ++levels[e.targetLevel].levelDocs;
    }
  }
  m->invertedDirty = 0;
  return 0;
}

int32_t reindexchildren(termDocMatrix *m, zxuSession *) {
  int64_t next = m->termRows;
  auto eligible = [](const termEntry &e) {
    return e.key >= 0 && e.row == -1 && e.keepFlag == 'Y' && e.excluded == 0;
  };
  for (int64_t i = 0; i < m->numTerms; ++i) {
    termEntry &t = m->terms[i];
    if (!eligible(t) || !zxuIsChild(t) || t.prev->row < 0) continue;
    t.row = next++;
    for (termEntry *e = t.next; e; e = e->next)
      if (eligible(*e)) e->row = next++;
  }
  return 0;
}

int32_t undoFilter(termDocMatrix *m, filterState *f) {
  const int32_t top = f->filterLevel;
  if (top == 0) {
    xpmlog(710, 841);
    return 0;
  }
  if (levelKind(f, top) == ZXU_LEVEL_SEARCH) return levelNoteFilterSearch(517, true, top - 1);
  for (int64_t i = 0; i < m->numTerms; ++i)
    if (m->terms[i].excluded == top) m->terms[i].excluded = 0;
  for (int64_t d = 0; d < m->numDocs; ++d)
    if (m->docs[d].filterStamp == top) m->docs[d].filterStamp = 0;
  --f->filterLevel;
  levelsChanged(m);
  return 0;
}

int32_t undoAllFilter(termDocMatrix *m, filterState *f) {
  if (f->filterLevel == 0) {
    xpmlog(710, 841);
    return 0;
  }
  for (int32_t n = 1; n <= f->filterLevel; ++n)
    if (levelKind(f, n) == ZXU_LEVEL_SEARCH) return levelNoteFilterSearch(518, true, n - 1);
  for (int64_t i = 0; i < m->numTerms; ++i) m->terms[i].excluded = 0;
  for (int64_t d = 0; d < m->numDocs; ++d) m->docs[d].filterStamp = 0;
  f->filterLevel = 0;
  levelsChanged(m);
  return 0;
}

int32_t undoSearch(termDocMatrix *m, filterState *f) {
  const int32_t top = f->filterLevel;
  if (top == 0) {
    xpmlog(710, 524);
    return 0;
  }
  if (levelKind(f, top) == ZXU_LEVEL_FILTER) return levelNoteFilterSearch(517, false, top - 1);
  for (int64_t d = 0; d < m->numDocs; ++d)
    if (m->docs[d].filterStamp == top) m->docs[d].filterStamp = 0;
  --f->filterLevel;
  levelsChanged(m);
  return 0;
}

int32_t undoAllSearch(termDocMatrix *m, filterState *f) {
  if (f->filterLevel == 0) {
    xpmlog(710, 524);
    return 0;
  }
  for (int32_t n = 1; n <= f->filterLevel; ++n)
    if (levelKind(f, n) == ZXU_LEVEL_FILTER) return levelNoteFilterSearch(518, false, n - 1);
  for (int64_t d = 0; d < m->numDocs; ++d) m->docs[d].filterStamp = 0;
  f->filterLevel = 0;
  levelsChanged(m);
  return 0;
}

namespace {

// Pool, cell array and count array for `cells` cells and `columns`
// columns; the pool is made again when it is too small. 0 or 800.
int32_t outMatrixRoom(outMatrixByDoc *o, int64_t cells, int64_t columns) {
  if (o->pool && o->cellCapacity >= cells && o->columnCapacity >= columns) return 0;
  if (o->pool) xmpooldl(o->pool);
  *o = outMatrixByDoc{};
  const size_t cellBytes = static_cast<size_t>(cells > 0 ? cells : 1) * 2 * sizeof(double);
  const size_t countBytes = static_cast<size_t>(columns > 0 ? columns : 1) * sizeof(int64_t);
  o->pool = xmpoolcr(nullptr, cellBytes + countBytes, 1024, QUV_POOL_LONG_LIVED);
  if (!o->pool) return 800;
  o->cells = static_cast<double *>(xmpalloc(o->pool, cellBytes, 0));
  o->columnCounts = static_cast<int64_t *>(xmpalloc(o->pool, countBytes, QUV_ALLOC_ZERO));
  if (!o->cells || !o->columnCounts) {
    xmpooldl(o->pool);
    *o = outMatrixByDoc{};
    return 800;
  }
  o->cellCapacity = cells;
  o->columnCapacity = columns;
  return 0;
}

double cellValue(int32_t cellWeighting, int64_t count, double weight) {
  switch (cellWeighting) {
    case 1: return weight;
    case 2: return std::log10(static_cast<double>(count) + 1.0) / std::log10(2.0) * weight;
    default: return static_cast<double>(count) * weight;
  }
}

}  // namespace

int32_t getOutMatrixByDoc(termDocMatrix *m, int32_t cellWeighting, outMatrixByDoc *o) {
  int64_t columns = 0;
  for (int64_t d = 0; d < m->numDocs; ++d)
    if (m->docs[d].column >= 0) columns = std::max(columns, m->docs[d].column + 1);
  if (outMatrixRoom(o, m->keptCells, std::max(columns, m->activeDocs)) != 0 ||
      ensureScratch(m) != 0) {
    xpmlog(710, 800);
    return 800;
  }
  // Each column's run starts where the previous one ends; the cursors
  // live in the count array until the end, when they become the counts.
  std::vector<int64_t> start(static_cast<size_t>(columns) + 1, 0);
  for (int64_t d = 0; d < m->numDocs; ++d)
    if (m->docs[d].column >= 0) start[m->docs[d].column + 1] = m->docs[d].keptTerms;
  for (int64_t c = 0; c < columns; ++c) start[c + 1] += start[c];
  for (int64_t c = 0; c < columns; ++c) o->columnCounts[c] = 0;
  for (int64_t i = 0; i < m->numTerms; ++i) {
    termEntry &t = m->terms[i];
    if (int32_t rc = popDocVecForTerm(m, &t); rc != 0) return rc;
    const bool written = !zxuIsChild(t) && t.keepFlag == 'Y' && t.row >= 0;
    for (int32_t j = 0; j < m->familyDocCount; ++j) {
      docEntry *d = m->familyDocList[j];
      int64_t &cell = m->docAccumulator[d - m->docs];
      // A document without a column, or with its run full, means a stale
      // inverted file: its cells are left out rather than written over
      // the next column's.
      if (written && d->column >= 0 && d->column < columns &&
          o->columnCounts[d->column] < start[d->column + 1] - start[d->column]) {
        double *out = o->cells + 2 * (start[d->column] + o->columnCounts[d->column]++);
        out[0] = static_cast<double>(t.row);
        out[1] = cellValue(cellWeighting, cell, t.weight);
      }
      cell = 0;
    }
  }
  return 0;
}
