// Token records kept between calls for the tokenizer of a term matcher.
// Engines on several threads match through one rule set, so the records
// cannot be kept per engine with a hold on the shared tokenizer: its count
// is a plain integer. The matcher that owns the tokenizer keeps them instead,
// in a fixed row of slots taken and given back by atomic exchange; the
// records are freed with the matcher, while its tokenizer still lives.
#pragma once

#include <cstdint>

struct mcat_token_pool;
struct token;
struct tokenizer_o;

// Null when memory could not be had; the calls below then take a record
// from the tokenizer and free it each time.
mcat_token_pool *init_mcat_token_pool();
// A kept record when one is free, else a new one from tk. Null when none
// could be had.
token *take_mcat_token(mcat_token_pool *pool, tokenizer_o *tk);
// Keeps the record for the next call, or frees it through tk when every
// slot is taken.
void give_mcat_token(mcat_token_pool *pool, tokenizer_o *tk, token *t);
// Frees the kept records through tk (the tokenizer they were taken from),
// then the pool.
void rm_mcat_token_pool(mcat_token_pool *pool, tokenizer_o *tk);
