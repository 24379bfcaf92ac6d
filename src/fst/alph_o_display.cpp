#include "fst/alph_o_display.h"

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"

namespace {

const alph_kind_row *string_row(const ALPH_O *alph) {
  return alph->kind == ALPH_KIND_STRING ? find_alph_kind(ALPH_KIND_STRING) : nullptr;
}

}  // namespace

void display_let_std_alph_o(ALPH_O *alph, uint32_t number) {
  d_string *text = init_d_string(100);
  if (text == nullptr) return;
  alph->getDString(alph, text, number);
  printf("%s\n", text->buffer);
  free_d_string(text);
}

void display_alph_o(FILE *stream, ALPH_O *alph, int32_t mode) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(alph != NULL)) return;
  fputs("ALPH_O: alphabet\n", stream);
  const alph_kind_row *row = string_row(alph);
  if (row != nullptr && row->display != nullptr) row->display(stream, alph, mode);
}

void display_alph_o_std(ALPH_O *alph, int32_t mode) { display_alph_o(stdout, alph, mode); }

void lst_alph_o(FILE *stream, ALPH_O *alph) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(alph != NULL)) return;
  if (alph->kind == ALPH_KIND_STRING) {
    const alph_kind_row *row = string_row(alph);
    if (row != nullptr && row->list != nullptr) row->list(stream, alph);
    return;
  }
  d_string *text = init_d_string(1000);
  if (text == nullptr) return;
  uint32_t n = alph->nbStrings(alph);
  for (uint32_t i = 0; i < n; ++i) {
    clear_d_string(text);
    alph->getDString(alph, text, i);
    fprintf(stream, "%s\n", text->buffer);
  }
  free_d_string(text);
}

void lst_alph_o_str(ALPH_O *alph) { lst_alph_o(stdout, alph); }
