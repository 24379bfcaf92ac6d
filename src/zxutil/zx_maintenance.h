// Keeping the matrix in line after it changes: the inverted-file update,
// child renumbering, undoing filter and search levels, the per-document
// accumulator, and the configuration data set of the procedure.
#pragma once

#include <cstdint>

#include "zxutil/zx_matrix.h"
#include "zxutil/zx_options.h"

struct zxuSession;

// The family document vector of one term in the accumulator and the
// family document list (the caller returns the touched cells to 0);
// 0 or 800.
int32_t popDocVecForTerm(termDocMatrix *matrix, termEntry *term);
// Renumbers rows and columns after any change; 0 or 800.
int32_t zxuUpdateInverted(termDocMatrix *matrix, zxuSession *session);
int32_t reindexchildren(termDocMatrix *matrix, zxuSession *session);
int32_t undoFilter(termDocMatrix *matrix, filterState *filter);
int32_t undoAllFilter(termDocMatrix *matrix, filterState *filter);
int32_t undoSearch(termDocMatrix *matrix, filterState *filter);
int32_t undoAllSearch(termDocMatrix *matrix, filterState *filter);

// The weighted matrix column by column, for the writers: the columns take
// consecutive runs of `cells` (pairs of row and value as doubles), one
// cell per kept term of the document, in row order; columnCounts holds
// each run's length. Made and kept in `pool`.
struct outMatrixByDoc {
  quv_pool *pool;
  double *cells;
  int64_t *columnCounts;
  int64_t cellCapacity;
  int64_t columnCapacity;
};
// cellWeighting: 0 count, 1 binary, 2 log; the value is that times the
// term weight. Needs the inverted file brought up to date first. 0 or 800.
int32_t getOutMatrixByDoc(termDocMatrix *matrix, int32_t cellWeighting, outMatrixByDoc *out);
// Makes a zero-filled buffer of `bytes` in the pool of *poolSlot (created
// when missing); 0 or 800.
int32_t getTKPoolAlloc(quv_pool **poolSlot, void **bufferSlot, int64_t bytes);
// Reads language, term and cell weighting from the configuration data
// set; a weighting present in it replaces *termWeighting / *cellWeighting.
int32_t readTheConfig(const zxuDataSet *config, char *language, int32_t *languageLength,
                      int32_t *termWeighting, int32_t *cellWeighting);

// Projections of one document and one term onto k factors.
// cells: pairs (row as a double, value); U: rows of k doubles; s: the
// singular values or null. Mode 1 squashes each result into (-1, 1).
int32_t zxlprjDocs(double *result, int32_t k, const double *cells, int64_t cellCount,
                   const double *U, const double *s, int32_t normalise, int32_t mode);
// family: the term's family documents; accumulator: the family counts by
// document slot; V: rows of k doubles by document column.
int32_t zxlprjWords(double *result, int32_t k, int64_t docCount, docEntry *const *family,
                    const int64_t *accumulator, const docEntry *docs, const double *V,
                    const double *s, int32_t normalise);
// One term's factor vector from its cells (column, value) and V, each sum
// below `threshold` in magnitude set to 0, divided by s; *cursor moves
// past the term's cells.
int32_t getUVect(double threshold, int32_t k, const double *V, const int64_t *cellCounts,
                 int64_t term, const double *cells, const double *s, double *result,
                 int64_t *cursor);
int32_t getUVectFromMat(double *result, int64_t row, const double *matrix, int32_t k);
