// The slot functions every kind's adapter writes alike, generated from the
// kind's own walkers, writer and reader.
#pragma once

#include <cstdio>

#include "foundation/binio.h"
#include "tokenize/tokenizer_o.h"

template <typename Rec, int32_t Kind, token *(*First)(token *, Rec *, const char *),
          token *(*Next)(token *, Rec *, const char *), void (*Write)(FILE *, Rec *),
          Rec *(*Read)(FILE *)>
struct tkz_adapter {
  static Rec *impl(tokenizer_o *tk) { return static_cast<Rec *>(tk->impl); }
  static token *first(tokenizer_o *tk, token *t, const char *text) {
    return First(t, impl(tk), text);
  }
  static token *next(tokenizer_o *tk, token *t, const char *text) {
    return Next(t, impl(tk), text);
  }
  // The kind code, then the kind's body.
  static void write(tokenizer_o *tk, FILE *stream) {
    kx_write_int32_t(stream, Kind);
    Write(stream, impl(tk));
  }
  static void *read(tokenizer_o *tk, FILE *stream) {
    Rec *rec = Read(stream);
    tk->impl = rec;
    tk->kind = Kind;
    return rec;
  }
  static void fill(tokenizer_o *tk) {
    tk->kind = Kind;
    tk->first_token = first;
    tk->next_token = next;
    tk->write = write;
    tk->read = read;
    tk->assert_fn = tkz_assert_one;
    tk->cpToken = tkz_cp_plain_token;
    tk->casemapping = tkz_no_casemapping;
    tk->set_case_type = tkz_case_type_unchanged;
  }
};
