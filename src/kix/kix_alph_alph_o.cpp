// Term alphabet: the generic alphabet view for the finite-state layer.
#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "kix/kix_alph.h"

namespace {

kix_alph *alph_of(ALPH_O *view) {
  return view != nullptr ? static_cast<kix_alph *>(view->inner) : nullptr;
}

}  // namespace

ALPH_O *kix_alph_to_alph_o(kix_alph *a) {
  if (a == nullptr) return nullptr;
  ALPH_O *view = init_alph_o();
  if (view == nullptr) return nullptr;
  view->kind = ALPH_KIND_KIX;
  view->inner = a;
  // The view's release slots release the alphabet, so the view holds a
  // reference whatever the alphabet's owner tag (an image's included).
  ++a->ref_count;
  view->nbStrings = nbStrings_kix_alph;
  view->inAddString = inAddString_kix_alph;
  view->inString = inString_kix_alph;
  view->getDString = getDString_kix_alph;
  view->writeO = writeO_kix_alph;
  view->rmO = rmO_kix_alph;
  view->freeO = freeFSO_kix_alph;
  return view;
}

uint32_t nbStrings_kix_alph(ALPH_O *view) {
  kix_alph *a = alph_of(view);
  return a != nullptr ? a->nb_ids : 0;
}

uint32_t inAddString_kix_alph(ALPH_O *view, const char *text) {
  if (text == nullptr) return KIX_ABSENT;
  // The caller's text is constant: the lower-casing works on a copy.
  d_string *copy = strdup_d_string(text);
  if (copy == nullptr) return KIX_ABSENT;
  uint32_t id = get_id_kix_alph(alph_of(view), copy->buffer, 1, 1, 1, nullptr);
  free_d_string(copy);
  return id;
}

uint32_t inString_kix_alph(ALPH_O *view, const char *text, dt_engine *) {
  if (text == nullptr) return KIX_ABSENT;
  // lowercase 0: the text is only read.
  return get_id_kix_alph(alph_of(view), const_cast<char *>(text), 0, 0, 0, nullptr);
}

uint32_t getDString_kix_alph(ALPH_O *view, d_string *out, uint32_t number) {
  const char *s = get_string_kix_alph(alph_of(view), number);
  if (out != nullptr) strcpy_d_string(out, s != nullptr ? s : "");
  return number;
}

int32_t writeO_kix_alph(ALPH_O *view, FILE *stream) {
  if (stream == nullptr || alph_of(view) == nullptr) return 0;
  write_file_type(stream, KX_FAMILY_ENGINE, ALPH_KIND_KIX);
  return write_kix_alph(alph_of(view), stream);
}

void rmO_kix_alph(ALPH_O *view, int32_t tag) {
  if (view == nullptr) return;
  if (view->ref_count < 2) {
    rm_kix_alph(alph_of(view), 0);
    kx_free(view);
  } else if (tag == view->owner_tag) {
    --view->ref_count;
  }
}

void freeFSO_kix_alph(ALPH_O *view) {
  if (view == nullptr) return;
  rm_kix_alph(alph_of(view), 0);
  kx_free(view);
}
