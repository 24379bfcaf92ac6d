// The DATA= reader: the term-by-document counts as postings hung on the
// term table, and the document slots.
//
// Postings are appended at a term's tail as rows come; a row whose
// document is not after the tail's marks the term for sorting, and the
// marked terms are sorted once at the end, so that rows in any order cost
// O(n log n) rather than a list walk per row.
#include <algorithm>
#include <vector>

#include "zxutil/zx_matrix.h"
#include "zxutil/zx_read.h"

namespace {

// The three numbers of a row.
struct dataRow {
  double term = 0, doc = 0, count = 0;
};

// Checks a row; 0 or 531 after its message. A count must fit 32 bits.
int32_t checkRow(const dataRow &r, int64_t obs) {
  const int o = static_cast<int>(obs);
  if (quv_is_missing(r.term) || quv_is_missing(r.doc) || quv_is_missing(r.count)) {
    xpmlog(710, 818, o, ZXS("DATA"));
    return 531;
  }
  if (!(r.count > 0)) {
    xpmlog(710, 824, zxuInt32(r.term), zxuInt32(r.doc), r.count);
    return 531;
  }
  if (!zxuWhole(r.term) || !zxuWhole(r.doc) || !zxuWhole(r.count)) {
    xpmlog(710, 819, ZXS("DATA"), o);
    return 531;
  }
  if (r.term > ZXU_TWO_53 || r.doc > ZXU_TWO_53) {
    xpmlog(710, 820, o, ZXS("DATA"));
    return 531;
  }
  if (r.term < 1 || r.doc < 1) {
    xpmlog(710, 819, ZXS("DATA"), o);
    return 531;
  }
  if (r.count > 2147483647.0) {
    xpmlog(710, 847);
    return 531;
  }
  return 0;
}

// Sorts one term's postings by document and drops repeats of a document
// (the row met first stays). True when a repeat was dropped.
bool sortPostings(termEntry &t, std::vector<postingNode *> &scratch) {
  scratch.clear();
  for (postingNode *p = t.postingHead; p; p = p->next) scratch.push_back(p);
  std::stable_sort(scratch.begin(), scratch.end(),
                   [](const postingNode *a, const postingNode *b) { return a->docSlot < b->docSlot; });
  bool repeated = false;
  postingNode *last = nullptr;
  t.postingHead = nullptr;
  for (postingNode *p : scratch) {
    if (last && last->docSlot == p->docSlot) {
      repeated = true;
      continue;
    }
    if (last) last->next = p;
    else t.postingHead = p;
    last = p;
  }
  if (last) last->next = nullptr;
  t.postingTail = last;
  return repeated;
}

}  // namespace

int32_t makeinvertedFile(termDocMatrix *m) {
  xpmlog(710, 831);
  if (!m->termPool) m->termPool = xmpoolcr(nullptr, 0, 1024, QUV_POOL_LONG_LIVED);
  if (!m->termPool) {
    xpmlog(710, 800);
    return 532;
  }
  const uint64_t n = static_cast<uint64_t>(m->numTerms);
  auto *terms = n && n * sizeof(termEntry) / sizeof(termEntry) == n
                    ? static_cast<termEntry *>(xmpalloc(m->termPool, n * sizeof(termEntry), QUV_ALLOC_ZERO))
                    : nullptr;
  if (!terms && n) {
    xpmlog(710, 802);
    return 532;
  }
  for (uint64_t i = 0; i < n; ++i) {
    terms[i].key = terms[i].row = -1;
    terms[i].keepFlag = 'N';
    terms[i].weight = 1.0;
  }
  m->terms = terms;
  return 0;
}

postingNode *getNextDocCounter(termDocMatrix *m, int64_t capacity) {
  if (!m->postingNodes) {
    if (!m->postingPool) m->postingPool = xmpoolcr(nullptr, 0, 1024, QUV_POOL_LONG_LIVED);
    const uint64_t bytes = static_cast<uint64_t>(capacity) * sizeof(postingNode);
    m->postingNodes = m->postingPool && capacity > 0
                          ? static_cast<postingNode *>(xmpalloc(m->postingPool, bytes, 0))
                          : nullptr;
    if (!m->postingNodes) {
      xpmlog(710, 891);
      return nullptr;
    }
    m->postingNodesUsed = 0;
    m->postingCapacity = capacity;
  }
  if (m->postingNodesUsed >= m->postingCapacity) return nullptr;
  return &m->postingNodes[m->postingNodesUsed++];
}

int32_t zxursp(termDocMatrix *m, procedureBlock *proc, int32_t) {
  zxuInput in;
  int32_t rc = in.open(proc->matrixData);
  if (rc != 0) return rc;
  const char *names[3] = {};
  const int32_t vars[3] = {in.find({"_TERMNUM_", "ROW", "COL1"}, &names[0]),
                           in.find({"_DOCUMENT_", "COL", "COL2"}, &names[1]),
                           in.find({"_COUNT_", "ENTRY", "COL3"}, &names[2])};
  static const char *const kFirst[3] = {"_TERMNUM_", "_DOCUMENT_", "_COUNT_"};
  for (int i = 0; i < 3; ++i) {
    if (!vars[i]) {
      xpmlog(710, 827, static_cast<int>(std::strlen(kFirst[i])), kFirst[i], ZXS("DATA"));
      return 527;
    }
  }
  dataRow r;
  double *to[3] = {&r.term, &r.doc, &r.count};
  for (int i = 0; i < 3; ++i) {
    if (!in.bindNumber(vars[i], to[i])) {
      xpmlog(710, 539, static_cast<int>(std::strlen(names[i])), names[i], ZXS("DATA"));
      return 531;
    }
  }

  // First pass: every row checked; the largest numbers size the tables.
  int64_t rows = 0, maxTerm = 0, maxDoc = 0;
  while ((rc = xvread(in.ds)) == 0) {
    ++rows;
    if ((rc = checkRow(r, rows)) != 0) return rc;
    maxTerm = std::max(maxTerm, static_cast<int64_t>(r.term));
    maxDoc = std::max(maxDoc, static_cast<int64_t>(r.doc));
  }
  if (rows == 0 || !zxuEnd(rc)) {
    if (!zxuEnd(rc)) xprrlog(0, rc);
    xpmlog(710, 861, ZXS("DATA"));
    return 531;
  }

  const bool withKey = zxuNamed(proc->keyData) && m->terms;
  if (!withKey) {
    m->keyRows = maxTerm;
    m->numTerms = maxTerm;
    if ((rc = makeinvertedFile(m)) != 0) return rc;
  }
  if (!m->docPool) m->docPool = xmpoolcr(nullptr, 0, 1024, QUV_POOL_LONG_LIVED);
  const uint64_t docBytes = static_cast<uint64_t>(maxDoc) * sizeof(docEntry);
  auto *docs = m->docPool ? static_cast<docEntry *>(xmpalloc(m->docPool, docBytes, QUV_ALLOC_ZERO))
                          : nullptr;
  if (!docs) {
    xpmlog(710, 800);
    return 532;
  }
  for (int64_t d = 0; d < maxDoc; ++d) docs[d].docId = -1;
  m->docs = docs;
  m->numDocs = maxDoc;

  // Second pass: the postings.
  xvrewnd(in.ds);
  std::vector<int64_t> unsorted;
  std::vector<char> marked(static_cast<size_t>(m->numTerms), 0);
  bool beyondTable = false;
  while (xvread(in.ds) == 0) {
    const int64_t doc = static_cast<int64_t>(r.doc) - 1;
    const int64_t term = static_cast<int64_t>(r.term);
    m->docs[doc].docId = doc;
    if (term > m->numTerms) {
      if (!beyondTable) xpmlog(710, 520);
      beyondTable = true;
      continue;
    }
    termEntry &t = m->terms[term - 1];
    if (!withKey) {
      t.keepFlag = 'Y';
      t.key = term;
    }
    postingNode *node = getNextDocCounter(m, rows);
    if (!node) return 891;
    node->docSlot = doc;
    node->count = static_cast<int32_t>(r.count);
    node->next = nullptr;
    if (!t.postingHead) {
      t.postingHead = node;
    } else {
      // Out of order (or a repeat): sorted once at the end.
      if (doc <= t.postingTail->docSlot && !marked[term - 1]) {
        marked[term - 1] = 1;
        unsorted.push_back(term - 1);
      }
      t.postingTail->next = node;
    }
    t.postingTail = node;
  }
  std::vector<postingNode *> scratch;
  bool repeated = false;
  for (int64_t i : unsorted) repeated |= sortPostings(m->terms[i], scratch);
  if (repeated) xpmlog(710, 887);
  m->invertedDirty = 1;
  return 0;
}
