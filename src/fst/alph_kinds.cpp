#include "fst/alph_kinds.h"

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/table_rows.h"

namespace {

using rows = table_rows<alph_kind_row, int32_t, &alph_kind_row::kind>;

constexpr const char *kCannotCreate =
    "I can't create this type of alphabet in init_alph_o_from_type";

ALPH_O *cannot_create() {
  pup_exeption(KX_LEVEL_ERROR, kCannotCreate);
  return nullptr;
}

}  // namespace

const alph_kind_row *find_alph_kind(int32_t kind) {
  return rows::find(alph_kind_table, alph_kind_table_size, kind);
}

int add_alph_kind(const alph_kind_row *row) { return rows::add(row); }
void remove_alph_kind(int32_t kind) { rows::remove(kind); }

ALPH_O *init_alph_o_from_type(int32_t kind) {
  const alph_kind_row *row = find_alph_kind(kind);
  if (row == nullptr || row->create == nullptr) return cannot_create();
  return row->create();
}

ALPH_O *init_alph_o_from_model(ALPH_O *model) {
  if (PUP_FAILED(model != NULL)) return nullptr;
  return init_alph_o_from_type(model->kind);
}

ALPH_O *cp_alph_o(ALPH_O *source) {
  ALPH_O *copy = init_alph_o_from_model(source);
  if (copy == nullptr) return nullptr;
  uint32_t n = source->nbStrings(source);
  if (n >= FSO_ABSENT) return copy;  // numbered by value
  d_string *text = init_d_string(100);
  if (text == nullptr) return copy;
  for (uint32_t i = 0; i < n; ++i) {
    clear_d_string(text);
    source->getDString(source, text, i);
    copy->inAddString(copy, text->buffer);
  }
  free_d_string(text);
  return copy;
}

ALPH_O *init_default_alph_o(uint32_t capacity) {
  const alph_kind_row *row = find_alph_kind(ALPH_KIND_STRING);
  if (row == nullptr || row->create_default == nullptr) return cannot_create();
  return row->create_default(capacity);
}

ALPH_O *fso_to_alph_o(FSOBJECT *fso) {
  if (PUP_FAILED(fso != NULL) || PUP_FAILED(fso->getAlph != NULL)) return nullptr;
  ALPH_O *band0 = fso->getAlph(fso, 0);
  if (band0 == nullptr || band0->kind != ALPH_KIND_CHAR) return nullptr;
  const alph_kind_row *row = find_alph_kind(ALPH_KIND_STRING);
  if (row == nullptr || row->from_numbering_fso == nullptr) return cannot_create();
  return row->from_numbering_fso(fso);
}
