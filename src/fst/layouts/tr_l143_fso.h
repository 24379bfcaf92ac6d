// TR_L143 as an FSOBJECT (layout type code 154): the constructors that fill
// the slot table, the row entries of the table of layouts, and the
// operations of TR_L143 that go through its FSOBJECT view. Band 0 labels are
// input bytes (a label passed in is reduced to its low byte), band 1 labels
// the 32-bit outputs.
//
// The extended cursor is 8 bytes holding the current cell's address. Cells
// are addresses, which do not fit the old interface's 32-bit handles: the
// old transition slots are absent, except firstTrans/nextTrans and the
// obsolete deletions, which report their error.
#pragma once

#include <cstdint>
#include <cstdio>

struct TR_L143;
struct FSOBJECT;
struct ALPH_O;
struct plmr;
struct lset;
struct slp;

// A record with the TR_L143 slots, type 154, counts 0 and no transducer yet:
// its read slot attaches the transducer read from a stream.
FSOBJECT *init_fso_tr_l143();
// A record wrapping the transducer (counts copied); the transducer gains one
// reference when its owner tag is 0. free_fso_surface gives it back; rmO
// releases both. Null for a null transducer or when no record could be had.
FSOBJECT *tr_l143_to_fsobject(TR_L143 *tr);
// A new empty TR_L143 with room for the record's transducer's states,
// wrapped as above.
FSOBJECT *init_new_fso_tr_l143(FSOBJECT *fso);

// The row entries of the table of layouts.
FSOBJECT *load_bare_tr_l143(FILE *stream);
FSOBJECT *init_shape_tr_l143(uint32_t room, uint32_t bands, ALPH_O *const *alphs);

// The union through the views and union_fso: the new TR_L143 (the result's
// record released), or null when union_fso failed or built another layout
// (outputs of an output alphabet or dictionary).
TR_L143 *union_tr_l143(TR_L143 *a, TR_L143 *b);
// The union written into result (emptied first) with the caller's pair set.
void union_tr_l143_buff(TR_L143 *result, TR_L143 *a, TR_L143 *b, slp *pairs);
// Minimises in place through the view (gmnm_fso); the arguments are passed on.
void gmnm_tr_l143(TR_L143 *tr, int32_t flag, plmr *region, plmr *list_region, lset *labels);
// assert_specific_tr_l143, then the generic transition count check on the
// view (the transducer held while the view goes). 1.
int32_t assert_struct_tr_l143(TR_L143 *tr);

// The text dump: level 0 everything, 1 without props, 2 header and counts,
// 3 header and props.
void display_tr_l143(FILE *out, const TR_L143 *tr, int32_t level);
void display_tr_l143_std(const TR_L143 *tr);

// check_min_fsobject over the transducer's view (the transducer's count as
// it was afterwards): 1 when no two states share a signature, else 0 with
// the later and the earlier state.
int32_t check_min_tr_l143(uint32_t *later, uint32_t *earlier, TR_L143 *tr);
