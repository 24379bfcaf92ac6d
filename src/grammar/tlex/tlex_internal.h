// Internal to the lexer module: the registry of live lexers, through which a
// reader tells a lexer met again through a file cookie from any other object
// stored under the same cookie index.
#pragma once

struct tlex;
struct tlex_state;

// Lays out the rows of a state whose acceptor is an editable AT_L13 of at
// most 16,384 states (tlex_state::rows), or the first steps and table fields
// of a direct-access one (tlex_state::first); nothing for any other. False
// only when the memory could not be had.
bool lay_out_rows_tlex_state(tlex_state *state);
// Fills tlex::leaves once the states and actions are in place (nothing for
// a lexer without states of the direct-access first-step form, or too
// many states, or when memory could not be had: the walk then takes its
// general path).
void lay_out_leaves_tlex(tlex *lexer);
// The value that marks a missing transition in the rows.
constexpr uint32_t TLEX_NO_ROW = 0xFFFFFFFFu;
// The first step's target of a direct-access state that has no transitions.
constexpr uint32_t TLEX_LEAF = 0xFFFFFFFEu;

void register_live_tlex(const tlex *lexer);
void forget_live_tlex(const tlex *lexer);
// True when the pointer is a lexer made by init_tlex and not yet freed.
bool is_live_tlex(const void *object);
