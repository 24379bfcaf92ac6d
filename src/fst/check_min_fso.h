// The cheap minimality test: no two states with the same signature (state
// type, then each transition's labels, band 0 first, and destination, in
// the object's order, ended by 100000001). A minimised automaton passes it.
#pragma once
#include <cstdint>

struct FSOBJECT;
struct dl_tab;

// 1 when no two states share a signature (both out arguments 100000000);
// else 0 with the first state met whose signature repeats an earlier one's
// (`later`) and that earlier state (`earlier`). States are taken in number
// order; transitions through the extended cursor.
int32_t check_min_fsobject(uint32_t *later, uint32_t *earlier, FSOBJECT *fso);
// The state's signature into the buffer (grown as needed); its length in
// words, the closing 100000001 included.
uint32_t converts_state_to_long_buff_fso(dl_tab *buffer, FSOBJECT *fso, uint32_t state);
// Kept for older callers; it does nothing.
void mnm_ac_fso();
