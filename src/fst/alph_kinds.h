// The table of alphabet kinds: what generic alphabet code needs of each kind
// of `ALPH_O` without naming it (reading by kind code, creation by kind, the
// memory image), and the calls that only the STRING kind serves (its default
// dictionary, the alphabet made from a numbering automaton, the star of a
// CHAR alphabet, its restore point, compression, display and listing).
//
// The rows are compiled in (alph_kind_table.cpp), one per kind that exists;
// tests may add rows of their own at run time. A call that needs a kind
// without a row, or a column its row leaves empty, reports and answers null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct ALPH_O;    // fst/alph_o.h
struct FSOBJECT;  // fst/fsobject.h
struct plmr;      // foundation/plmr.h

struct alph_kind_row {
  int32_t kind;      // kind code, also the type of the kind's file header
  const char *name;  // "CHAR", ...
  // The alphabet whose body follows the kind's 8-byte header (read_alph_o),
  // wrapped; null after the kind's own message on a bad body. A null column:
  // the kind is not read by read_alph_o.
  ALPH_O *(*read)(FILE *stream);
  // The same for fsz_read_alph_o; null: the kind is unknown there.
  ALPH_O *(*fsz_read)(FILE *stream);
  // A new empty alphabet of the kind with the kind's defaults
  // (init_alph_o_from_type); null: the kind cannot be created so.
  ALPH_O *(*create)();
  // An alphabet rebuilt from the inner object's image (8 bytes after the
  // start of an ALPH_O image); null: the kind has no image.
  ALPH_O *(*relocate)(const void *inner, uint64_t delta, int sign, plmr *region);

  // STRING only.
  ALPH_O *(*create_default)(uint32_t capacity);  // a dictionary of that capacity
  ALPH_O *(*from_numbering_fso)(FSOBJECT *fso);  // static part = a numbering automaton
  ALPH_O *(*star)(uint32_t epsilon_letter);      // capacity 1000, that epsilon letter
  ALPH_O *(*image_form)(ALPH_O *alph);           // the STATIC_HASH_STRING form of an image
  uint32_t (*next_number)(ALPH_O *alph);         // nb_elt_alph_o
  void (*set_point)(ALPH_O *alph);               // takes the restore point
  int32_t (*reset)(ALPH_O *alph);                // goes back to it
  ALPH_O *(*compress)(ALPH_O *alph);             // compress_alph_o
  void (*display)(FILE *stream, ALPH_O *alph, int32_t mode);
  void (*list)(FILE *stream, ALPH_O *alph);
};

// The compiled-in rows.
extern const alph_kind_row alph_kind_table[];
extern const size_t alph_kind_table_size;

// The row of a kind code (rows added at run time first), or null.
const alph_kind_row *find_alph_kind(int32_t kind);
// Adds a row at run time, replacing an added row of the same kind; the row
// must outlive its use. 1, or 0 for a null row.
int add_alph_kind(const alph_kind_row *row);
// Withdraws the row added at run time for the kind, if any.
void remove_alph_kind(int32_t kind);

// ---------------------------------------------------------------------------
// Creation by kind

// A new empty alphabet of the kind: STRING with capacity 10000, ALP4 with
// capacity 100, CHAR with epsilon character "0", INT with weight kind 1.
// Any other kind (FLOAT included) reports "I can't create this type of
// alphabet in init_alph_o_from_type" (level 0) and answers null.
ALPH_O *init_alph_o_from_type(int32_t kind);
// The same for the model's kind; null model: null.
ALPH_O *init_alph_o_from_model(ALPH_O *model);
// A new alphabet of the source's kind (as init_alph_o_from_model) holding
// the texts of the source's numbers 0 to nbStrings - 1 added in order. The
// kinds that number by value (nbStrings 100000000) have nothing to copy; the
// copy keeps the kind's defaults, not the source's epsilon or weight kind.
ALPH_O *cp_alph_o(ALPH_O *source);
// A new STRING dictionary of that capacity; null after the creation message
// when there is no STRING kind.
ALPH_O *init_default_alph_o(uint32_t capacity);
// A STRING alphabet whose static part is the numbering automaton (letters
// on band 0, ranks on band 1), when band 0's alphabet is CHAR; else null.
ALPH_O *fso_to_alph_o(FSOBJECT *fso);
