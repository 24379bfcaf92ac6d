// The loader of stand-alone Unicode tokenizer files: an optional checksum
// header, an int32 file kind, then the body the kind's reader takes.
#pragma once

#include <cstdint>
#include <cstdio>

struct u_tokenizer_o;

// One row per file kind: the constructor of the tokenizer it makes and
// whether the body is read by the object's read slot (else it is a bare
// dictionary stream read by `read_body`).
struct u_tokenizer_file_kind {
  int32_t file_kind;
  u_tokenizer_o *(*make)();
  int (*read_body)(u_tokenizer_o *tokenizer, FILE *stream);  // null: the read slot
};

// The tokenizer of the file, count 0 and owner 0, or null after "%s: cannot
// open file\n", "%s: corrupted file\n" or "%s: incorrect file type\n"
// (level 0). A body its reader refuses gives null too.
u_tokenizer_o *load_u_tokenizer_o(const char *path);
// The rows known to the loader; the count through out.
const u_tokenizer_file_kind *u_tokenizer_file_kinds(uint32_t *count);
