#include "grammar/fso_set/string_fso.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "fst/props.h"

namespace {

using view_list = std::vector<FSOBJECT *>;

view_list *views_of(string_fso *rec) { return static_cast<view_list *>(rec->views); }

string_fso *rec_of(FSOBJECT *view) { return static_cast<string_fso *>(view->fso_object); }

void take_counts(FSOBJECT *view) {
  const string_fso *rec = rec_of(view);
  view->nb_states = rec == nullptr ? 0 : rec->length + 1;
  view->nb_transitions = rec == nullptr ? 0 : rec->length;
}

void add_view(string_fso *rec, FSOBJECT *view) {
  if (rec->views == nullptr) rec->views = new (std::nothrow) view_list;
  if (rec->views != nullptr) views_of(rec)->push_back(view);
}

void drop_view(string_fso *rec, FSOBJECT *view) {
  if (rec == nullptr || rec->views == nullptr) return;
  view_list *list = views_of(rec);
  list->erase(std::remove(list->begin(), list->end(), view), list->end());
}

// A cursor holds the source state of its transition.
uint32_t held(const void *cursor) {
  uint32_t s;
  memcpy(&s, cursor, 4);
  return s;
}
void *hold(void *cursor, uint32_t s) {
  memcpy(cursor, &s, 4);
  return cursor;
}
void *none(void *cursor) {
  if (cursor != nullptr) memset(cursor, 0, 4);
  return nullptr;
}

uint32_t byte_at(FSOBJECT *view, uint32_t s) {
  return static_cast<unsigned char>(rec_of(view)->text->buffer[s]);
}
uint32_t length_of(FSOBJECT *view) {
  const string_fso *rec = rec_of(view);
  return rec == nullptr ? 0 : rec->length;
}

// Mandatory slots of every object: one band; 4-byte cursors; no alphabet
// (the labels are the bytes themselves).
uint32_t spaceDim_string_fso(FSOBJECT *) { return 1; }
uint32_t sizeTransX_string_fso(FSOBJECT *) { return 4; }

FSOBJECT *blank_view() {
  FSOBJECT *view = init_fso();
  if (view == nullptr) return nullptr;
  view->type = FSO_TYPE_STRING_FSO;
  view->spaceDim = spaceDim_string_fso;
  view->sizeTransX = sizeTransX_string_fso;
  view->stateType = stateType_string_fso;
  view->getTransX = getTransX_string_fso;
  view->freeTransX = freeTransX_string_fso;
  view->firstTransX = firstTransX_string_fso;
  view->nextTransX = nextTransX_string_fso;
  view->firstTransLetX = firstTransLetX_string_fso;
  view->nextTransLetX = nextTransLetX_string_fso;
  view->labelsX = labelsX_string_fso;
  view->labelX = labelX_string_fso;
  view->arrStateX = arrStateX_string_fso;
  view->init_new_fso = init_new_fso_string_fso;
  view->rmO = rmO_string_fso;
  view->props = props_string_fso;
  return view;
}

}  // namespace

string_fso *init_string_fso() {
  auto *rec = static_cast<string_fso *>(kx_alloc0(sizeof(string_fso)));
  if (rec == nullptr) return nullptr;
  rec->text = init_d_string(300);
  rec->prop = init_props(1);
  if (rec->text == nullptr || rec->prop == nullptr) {
    free_d_string(rec->text);
    free_props(rec->prop);
    kx_free(rec);
    return nullptr;
  }
  return rec;
}

void rm_string_fso(string_fso *rec, int32_t tag) {
  if (rec == nullptr || tag != rec->owner_tag) return;
  if (rec->ref_count >= 2) {
    --rec->ref_count;
    return;
  }
  free_d_string(rec->text);
  free_props(rec->prop);
  delete views_of(rec);
  kx_free(rec);
}

int32_t set_string_string_fso(string_fso *rec, const char *string) {
  strcpy_d_string(rec->text, string);
  rec->length = static_cast<uint32_t>(strlen(string));
  if (rec->views != nullptr)
    for (FSOBJECT *view : *views_of(rec)) take_counts(view);
  return 1;
}

FSOBJECT *string_fso_to_fsobject(string_fso *rec) {
  FSOBJECT *view = blank_view();
  if (view == nullptr) return nullptr;
  attach_string_fso(view, rec);
  return view;
}

FSOBJECT *init_new_fso_string_fso(FSOBJECT *) {
  string_fso *rec = init_string_fso();
  if (rec == nullptr) return nullptr;
  FSOBJECT *view = string_fso_to_fsobject(rec);
  if (view == nullptr) rm_string_fso(rec, 0);
  return view;
}

FSOBJECT *init_fso_string_fso() { return blank_view(); }

void attach_string_fso(FSOBJECT *view, string_fso *rec) {
  drop_view(rec_of(view), view);
  view->fso_object = rec;
  if (rec != nullptr) add_view(rec, view);
  take_counts(view);
}

props *props_string_fso(FSOBJECT *view) {
  const string_fso *rec = rec_of(view);
  return rec == nullptr ? nullptr : rec->prop;
}

int32_t stateType_string_fso(FSOBJECT *view, uint32_t state) {
  return state == length_of(view) ? 1 : 0;
}

void *getTransX_string_fso(FSOBJECT *) { return kx_alloc0(4); }

void freeTransX_string_fso(FSOBJECT *, void *cursor) { kx_free(cursor); }

void *firstTransX_string_fso(FSOBJECT *view, void *cursor, uint32_t state) {
  return state < length_of(view) ? hold(cursor, state) : none(cursor);
}

void *nextTransX_string_fso(FSOBJECT *, void *cursor) { return none(cursor); }

void *firstTransLetX_string_fso(FSOBJECT *view, void *cursor, uint32_t state, uint32_t label,
                                uint32_t) {
  if (state < length_of(view) && byte_at(view, state) == label) return hold(cursor, state);
  return none(cursor);
}

void *nextTransLetX_string_fso(FSOBJECT *, void *cursor, uint32_t, uint32_t) {
  return none(cursor);
}

uint32_t labelsX_string_fso(FSOBJECT *view, uint32_t *labels, void *cursor) {
  labels[0] = byte_at(view, held(cursor));
  return labels[0];
}

uint32_t labelX_string_fso(FSOBJECT *view, void *cursor, uint32_t) {
  return byte_at(view, held(cursor));
}

uint32_t arrStateX_string_fso(FSOBJECT *, void *cursor) { return held(cursor) + 1; }

int32_t rmO_string_fso(FSOBJECT *view, int32_t tag) {
  if (view == nullptr || tag != view->owner_tag) return 0;
  if (view->ref_count >= 2) {
    --view->ref_count;
    return 1;
  }
  string_fso *rec = rec_of(view);
  if (rec != nullptr) {
    drop_view(rec, view);
    rm_string_fso(rec, tag);
  }
  free_d_string(view->label_buffer);
  kx_free(view);
  return 1;
}
