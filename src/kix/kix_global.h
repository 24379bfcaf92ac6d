// Global statistics of index sets and the garbage break of one index.
//
// The garbage break of a document table is the first document of the
// first vdoc whose date (its to-date when the table has them) is below its
// predecessor's and not 0; the document count when there is none. Equal
// dates and 0 never break, and a vdoc is compared only with the one just
// before it. The lowest and highest dates cover every date and to-date
// (100000000 and 0 for a table without vdocs).
//
// A loaded set's members each get the set's total document count and, per
// term id, the number of documents over the whole set (`global_ft`).
#pragma once

#include <cstdint>

struct kix;
struct kix_loader;
struct plmr;

void compute_doc_garbage_break_kix(kix *index);
// Fills the global statistics of every member of a loaded set. A record
// that is not a set ("I can only update a set of index\n") or a member
// that is not local ("can't apply global update on non-local index\n")
// ends the process; 0 then, else 1.
int32_t global_update_multi_kix(kix *set, plmr *region);
// Offline: rewrites each member's P.idx (and P.cn) of a multi-prefix
// loader with the set's total document count. A loader of another kind
// ends the process ("I can only update a set of local index\n"). A member
// that does not load fails the update before anything is written; a P.idx
// that cannot be written is reported. 0, or -1 on failure.
int32_t global_update_kix(kix_loader *loader);
