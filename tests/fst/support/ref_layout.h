// A plain reference layout for the tests: any number of bands, states in a
// vector, each state's transitions in insertion order (orderTrans sorts
// them), final-output (rho) lists per state and band, one alphabet per
// band, a props record. It fills every slot the generic code calls, the old
// interface included, and stands for the layouts not built yet: a row for
// its own type code is added to the table of layouts by
// install_ref_layouts().
//
// Variants knock out one interface or answer consecutiveStates with 0, so
// that the generic fallbacks run.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct ALPH_O;
struct FSOBJECT;

namespace fst_test {

constexpr uint32_t REF_FSO_TYPE = 7654321;

enum class ref_variant {
  full,           // every slot
  old_only,       // no extended transition slots
  extended_only,  // no old transition slots
  scattered,      // consecutiveStates answers 0
};

void install_ref_layouts();
void uninstall_ref_layouts();

// A new empty reference object of that many bands, with the given type
// code, its band alphabets set through setAlph (null entries allowed).
FSOBJECT *new_ref_fso(uint32_t bands, std::initializer_list<ALPH_O *> alphs = {},
                      ref_variant variant = ref_variant::full, uint32_t type = REF_FSO_TYPE);
// Turns an existing reference object into a variant.
void set_ref_variant(FSOBJECT *fso, ref_variant variant);

// A one-band CHAR object from "from letter to" triples ("0a1 1b2") and a
// list of final states (type 5).
void add_char_transitions(FSOBJECT *fso, const std::string &triples);

}  // namespace fst_test
