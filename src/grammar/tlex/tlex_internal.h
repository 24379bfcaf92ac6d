// Internal to the lexer module: the registry of live lexers, through which a
// reader tells a lexer met again through a file cookie from any other object
// stored under the same cookie index.
#pragma once

struct tlex;

void register_live_tlex(const tlex *lexer);
void forget_live_tlex(const tlex *lexer);
// True when the pointer is a lexer made by init_tlex and not yet freed.
bool is_live_tlex(const void *object);
