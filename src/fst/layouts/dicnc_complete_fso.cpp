#include "fst/layouts/dicnc_complete_fso.h"

#include <unistd.h>

#include <cstdio>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_dic.h"
#include "fst/layouts/at_l44_fso.h"
#include "fst/layouts/dicnum.h"
#include "fst/layouts/mul_dir_4.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"

namespace {

// Writes the pieces of every non-empty line: cut at each separator, a
// separator where a piece should begin giving an empty piece.
void write_pieces(FILE *in, FILE *out, char separator, char end_byte) {
  d_string *line = init_d_string(256);
  for (int c = fgetc(in); c != EOF;) {
    clear_d_string(line);
    for (; c != EOF && c != '\n'; c = fgetc(in)) d_string_add_char(line, static_cast<char>(c));
    if (c == '\n') c = fgetc(in);
    uint32_t n = line->length;
    while (n > 0 && line->buffer[n - 1] == '\r') --n;
    if (n == 0) continue;
    uint32_t start = 0;
    for (uint32_t i = 0; i <= n; ++i) {
      const bool ends = i == n || line->buffer[i] == end_byte;
      if (ends || line->buffer[i] == separator) {
        // A separator that ends the line adds nothing.
        if (i > start || !ends) {
          fwrite(line->buffer + start, 1, i - start, out);
          putc('\n', out);
        }
        start = i + 1;
        if (ends) break;
      }
    }
  }
  free_d_string(line);
}

void report(const char *format, const char *name) {
  PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string(format, name));
}

}  // namespace

FSOBJECT *dicnc_complete_fso(const char *path, uint32_t block_size, char separator, char end_byte,
                             int32_t flag) {
  FILE *in = fopen(path, "r");
  if (in == nullptr) {
    report("%s: cannot open file\n", path);
    return nullptr;
  }
  // The pieces go to a file of our own, written and read again through the
  // descriptor it was made with, and removed at the end.
  d_string *temp = init_d_string(64);
  int fd = -1;
  FILE *pieces = nullptr;
  if (kx_tempfile(temp, nullptr, &fd) != 0 || (pieces = fdopen(fd, "w+")) == nullptr) {
    if (fd >= 0) close(fd);
    report("%s: cannot create temp file\n", temp->length > 0 ? temp->buffer : "tmp.dicnc");
    if (temp->length > 0) unlink(temp->buffer);
    free_d_string(temp);
    fclose(in);
    return nullptr;
  }
  write_pieces(in, pieces, separator, end_byte);
  fclose(in);
  AT_L13 *numbered = nullptr;
  if (fflush(pieces) == 0 && fseek(pieces, 0, SEEK_SET) == 0)
    numbered = dicnum_aut(pieces, ',', static_cast<int32_t>(block_size), 2);
  else
    report("%s: cannot re-open temp file\n", temp->buffer);
  fclose(pieces);
  unlink(temp->buffer);
  free_d_string(temp);
  if (numbered == nullptr) return nullptr;

  TR_L143 *ranks = init_tr_l143(numbered->nb_states + 1);
  const int32_t ordered = ranks != nullptr ? order_atl13_trl143(ranks, numbered) : 0;
  free_at_l13(numbered);
  if (!ordered) {
    if (ranks != nullptr) free_tr_l143(ranks);
    return nullptr;
  }
  // The alphabet keeps the numbering transducer as its static part.
  ALPH_O *alph = fso_to_alph_o(tr_l143_to_fsobject(ranks));
  if (alph == nullptr) return nullptr;

  in = fopen(path, "r");
  if (in == nullptr) {
    report("%s: cannot open file\n", path);
    rm_alph_o(alph, 0);
    return nullptr;
  }
  // Counted while the build takes its own holdings, then given up: the
  // automata keep it alive.
  add_count_alph_o(alph);
  AT_L44 *entries = dicnc_at_l44(in, block_size, separator, end_byte, flag, alph);
  fclose(in);
  rm_alph_o(alph, 0);
  if (entries == nullptr) return nullptr;
  FSOBJECT *wrapped = at_l44_to_fsobject(entries);
  if (wrapped == nullptr) return nullptr;
  MUL_DIR_4 *mul = fso_to_mul_dir_4(wrapped, 0);
  rm_fsobject(wrapped);
  return mul != nullptr ? mul_dir_4_to_fsobject(mul) : nullptr;
}
