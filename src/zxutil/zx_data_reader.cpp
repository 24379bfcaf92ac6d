// The DATA= reader: the term-by-document counts as postings hung on the
// term table, and the document slots.
//
// The rows are read once and kept; the postings are then laid out term by
// term in one node array, each term's run sorted only when its rows came
// out of document order, so that rows in any order cost O(n log n) and a
// term's postings lie side by side for the folds that walk them.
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

// A checked row kept from the first pass, so that the data set is read
// once.
struct keptRow {
  int64_t term, doc;
  int32_t count;
};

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
  std::vector<keptRow> kept;
  const int64_t expected = in.observations();
  if (expected > 0) kept.reserve(static_cast<size_t>(expected));
  while ((rc = xvread(in.ds)) == 0) {
    ++rows;
    if ((rc = checkRow(r, rows)) != 0) return rc;
    kept.push_back({static_cast<int64_t>(r.term), static_cast<int64_t>(r.doc),
                    static_cast<int32_t>(r.count)});
    maxTerm = std::max(maxTerm, kept.back().term);
    maxDoc = std::max(maxDoc, kept.back().doc);
  }
  in.close();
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

  // The postings, laid out term by term in one node array (rows of a term
  // in data set order), so that a term's postings lie side by side.
  std::vector<int64_t> start(static_cast<size_t>(m->numTerms) + 1, 0);
  bool beyondTable = false;
  int64_t used = 0;
  for (const keptRow &k : kept) {
    m->docs[k.doc - 1].docId = k.doc - 1;
    if (k.term > m->numTerms) {
      if (!beyondTable) xpmlog(710, 520);
      beyondTable = true;
      continue;
    }
    ++start[static_cast<size_t>(k.term)];
    ++used;
  }
  for (size_t t = 1; t < start.size(); ++t) start[t] += start[t - 1];
  if (used > 0 && !getNextDocCounter(m, used)) return 891;
  postingNode *nodes = m->postingNodes;
  std::vector<int64_t> fill(start.begin(), start.end() - 1);
  for (const keptRow &k : kept) {
    if (k.term > m->numTerms) continue;
    postingNode &n = nodes[fill[static_cast<size_t>(k.term - 1)]++];
    n.docSlot = k.doc - 1;
    n.count = k.count;
  }
  kept = std::vector<keptRow>();
  // Each term's run in document order; a repeated document keeps the row
  // met first.
  bool repeated = false;
  int64_t out = 0;
  for (int64_t t = 0; t < m->numTerms; ++t) {
    postingNode *first = nodes + start[static_cast<size_t>(t)];
    postingNode *last = nodes + start[static_cast<size_t>(t) + 1];
    if (first == last) continue;
    termEntry &e = m->terms[t];
    if (!withKey) {
      e.keepFlag = 'Y';
      e.key = t + 1;
    }
    bool ordered = true;
    for (postingNode *p = first + 1; p < last && ordered; ++p) ordered = p[-1].docSlot < p->docSlot;
    if (!ordered)
      std::stable_sort(first, last,
                       [](const postingNode &a, const postingNode &b) { return a.docSlot < b.docSlot; });
    postingNode *head = nodes + out;
    for (postingNode *p = first; p < last; ++p) {
      if (nodes + out > head && nodes[out - 1].docSlot == p->docSlot) {
        repeated = true;
        continue;
      }
      nodes[out++] = *p;
    }
    for (postingNode *p = head; p < nodes + out; ++p) p->next = p + 1 < nodes + out ? p + 1 : nullptr;
    e.postingHead = head;
    e.postingTail = nodes + out - 1;
  }
  m->postingNodesUsed = out;
  if (repeated) xpmlog(710, 887);
  m->invertedDirty = 1;
  return 0;
}
