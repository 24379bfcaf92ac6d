// The session's term table and sparse term-by-document matrix, and their
// readers: the KEY data set (term table and families) and the DATA= data
// set (postings).
#pragma once

#include <cstdint>

#include "zxutil/zx_options.h"

struct quv_pool;
struct termLookup;

// One posting: a document of a term and its count there.
struct postingNode {
  int64_t docSlot;     // document number - 1
  int32_t count;       // at least 1
  postingNode *next;   // next document of the same term
};

// One document slot (document number - 1).
struct docEntry {
  int32_t filterStamp;  // 0 active, else the level that removed it
  int32_t targetLevel;  // 2147483647 when the target is missing
  int32_t keptTerms;
  int64_t column;       // matrix column, -1 none
  int64_t docId;        // the slot itself, -1 when the number never occurs
};

// One term key (entry i holds key i + 1).
struct termEntry {
  int32_t ownFreq;
  int32_t ownDocs;
  termEntry *prev;          // set only for a child
  termEntry *next;          // first child of a parent, next sibling of a child
  char keepFlag;            // 'Y' or 'N'
  postingNode *postingHead;
  int64_t key;              // -1: empty entry
  postingNode *postingTail;
  double weight;
  int32_t familyDocs;
  int32_t familyFreq;
  int32_t excluded;         // 0, or the level that removed the term
  int64_t row;              // matrix row, -1 none
};

// The matrix block of the session.
struct termDocMatrix {
  docEntry *docs;
  termEntry *terms;
  int64_t numTerms;
  int64_t activeDocColumns;
  int64_t activeDocs;
  int64_t numDocs;
  int64_t keyRows;
  int64_t termRows;
  quv_pool *termPool;
  quv_pool *docPool;
  quv_pool *postingPool;
  int64_t termDocCells;
  int32_t weightsDirty;
  int32_t invertedDirty;
  int64_t keptCells;
  int64_t *docAccumulator;
  quv_pool *accumulatorPool;
  postingNode *postingNodes;
  docEntry **familyDocList;
  int32_t familyDocCount;
  quv_pool *familyDocPool;
  int64_t postingNodesUsed;
  // Not in the stored layout: the slots the accumulator and the family
  // document list were made for, so that a larger document array (DOC=)
  // gets larger ones.
  int64_t accumulatorSlots;
  int64_t familyDocSlots;
  int64_t postingCapacity;
};

// Makes the term at child index c a child of the term at parent index p
// (indexes are key - 1): 710/811 when refused, 710/525 when a loop is
// broken, 710/878 when a kept child goes under a dropped parent. Always 0.
int32_t zxuAssign(termDocMatrix *matrix, int64_t p, int64_t c);
// The default term table of matrix->numTerms empty entries (710/831):
// 0, or 532 after 710/800 or 710/802.
int32_t makeinvertedFile(termDocMatrix *matrix);
// The next free posting node of an array of `capacity` nodes, made on
// the first call; null after 710/891 when it cannot be made, or when it
// is used up.
postingNode *getNextDocCounter(termDocMatrix *matrix, int64_t capacity);
// A term entry is a child when it has a predecessor in a family chain.
inline bool zxuIsChild(const termEntry &t) { return t.prev != nullptr; }

// Reads the KEY data set of the procedure block into the term table.
int32_t zxurkey(termDocMatrix *matrix, procedureBlock *proc, termLookup *lookup);
// Reads the DATA= data set into the documents and the postings.
int32_t zxursp(termDocMatrix *matrix, procedureBlock *proc, int32_t created);
