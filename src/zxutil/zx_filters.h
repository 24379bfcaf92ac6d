// Term and document filters of the FILTER statement and the filter
// reductions. Each acts at the top level of the filter block.
#pragma once

#include <cstdint>

#include "zxutil/zx_matrix.h"
#include "zxutil/zx_options.h"

int32_t filtByTermData(termDocMatrix *matrix, filterState *filter);
int32_t filtByTermlist(termDocMatrix *matrix, filterState *filter);
int32_t filtOutByDocData(termDocMatrix *matrix, filterState *filter);
int32_t filtInByDocData(termDocMatrix *matrix, filterState *filter);
int32_t filtOutByDoclist(termDocMatrix *matrix, filterState *filter);
int32_t filtInByDoclist(termDocMatrix *matrix, filterState *filter);

// Single steps at level L = filter->filterLevel; document and term
// arguments are indexes (number - 1).
// A document with mark 0 (or below) gets L; with `message`, one out of
// range or already removed is noted (710/834).
int32_t filtDocOut(termDocMatrix *matrix, filterState *filter, int64_t doc, int32_t message);
// A document with mark L comes back.
int32_t filtDocIn(termDocMatrix *matrix, filterState *filter, int64_t doc);
// Every active document (and term) gets L; the document version also
// zeroes the per-document counter.
int32_t primeDocsFilterIn(termDocMatrix *matrix, filterState *filter);
int32_t primeTermsFilterIn(termDocMatrix *matrix, filterState *filter);
// A term that is not a child, with mark L, comes back with its family;
// anything else, with `message`, is noted once per module (710/854).
int32_t filtTerm(termDocMatrix *matrix, filterState *filter, int64_t term, int32_t message);
// COMPLEMENT: marks 0 and L swap on every term (without INDOCS) or every
// document (with INDOCS); otherwise nothing.
int32_t applyTermComp(termDocMatrix *matrix, filterState *filter);
int32_t applyDocComp(termDocMatrix *matrix, filterState *filter);
// The documents of one term's own postings with mark L come back; a term
// out of range is noted (710/833).
int32_t filtTermDocsIn(termDocMatrix *matrix, filterState *filter, int64_t term);
// Counts in the per-document counter: term v >= 0 adds 1 on each of its
// documents; v < 0 names the complement of term -v - 2 (+1 on every
// document with a column, -1 on each of its documents). A term out of
// range or removed by a level: 710/833 and 1; otherwise 0 (800 when the
// counter cannot be made).
int32_t inWhichDocs(termDocMatrix *matrix, filterState *filter, int64_t v);
// A term with mark L adds 1 on each of its documents: 0; otherwise 1
// (710/833 when out of range).
int32_t inWhichDocsReversed(termDocMatrix *matrix, filterState *filter, int64_t term);
// Documents whose counter equals `value` go out (mark 0 or below to L) or
// come back (mark L to 0); nothing when `skip` is set.
int32_t filtDocsOutContainingTerms(termDocMatrix *matrix, filterState *filter, int64_t value, int32_t skip);
int32_t filtDocsInContainingTerms(termDocMatrix *matrix, filterState *filter, int64_t value, int32_t skip);

int32_t zxuFilterReduceW(termDocMatrix *matrix, filterState *filter);
int32_t zxuFilterReduceF(termDocMatrix *matrix, filterState *filter);
int32_t zxuFilterReduceN(termDocMatrix *matrix, filterState *filter);
int32_t zxuFilterReduceP(termDocMatrix *matrix, filterState *filter);
