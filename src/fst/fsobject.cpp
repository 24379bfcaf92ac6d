#include "fst/fsobject.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "fst/fso_layouts.h"

namespace {

// One flag per deprecated slot, process-wide and unguarded: at worst two
// threads each give the warning once.
int32_t g_warned_first_trans = 0;
int32_t g_warned_next_trans = 0;

void warn_deprecated(int32_t *flag, const char *name, const char *file, int line) {
  if (*flag) return;
  *flag = 1;
  PUP_THROW_EXCEPTION(KX_LEVEL_WARNING,
                      init_sprintf_d_string("Using deprecated FSOBJECT function %s at %s:%d. "
                                            "Recommend using the extended FSOBJECT interface "
                                            "instead.",
                                            name, file, line));
}

}  // namespace

FSOBJECT *init_fso() { return static_cast<FSOBJECT *>(kx_alloc0(sizeof(FSOBJECT))); }

FSOBJECT *init_fso_with_plmr(plmr *region) {
  if (region == nullptr) return init_fso();
  auto *fso = static_cast<FSOBJECT *>(plmr_alloc(region, sizeof(FSOBJECT)));
  if (fso != nullptr) memset(fso, 0, sizeof *fso);
  return fso;
}

int32_t rm_fsobject(FSOBJECT *fso) {
  if (fso == nullptr || fso->rmO == nullptr) return 0;
  return fso->rmO(fso, 0);
}

void free_fso_surface(FSOBJECT **reference) {
  if (reference == nullptr || *reference == nullptr) return;
  FSOBJECT *fso = *reference;
  *reference = nullptr;
  const fso_layout_row *row = find_fso_layout(fso->type);
  if (row == nullptr) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                        init_sprintf_d_string("Unknown underlying object type (%u)\n", fso->type));
  } else if (row->ref_count_offset >= 0 && fso->fso_object != nullptr) {
    int32_t count;
    auto *at = static_cast<unsigned char *>(fso->fso_object) + row->ref_count_offset;
    memcpy(&count, at, sizeof count);
    if (count > 0) --count;
    memcpy(at, &count, sizeof count);
  }
  if (fso->freeSurface != nullptr) {
    fso->freeSurface(fso);
    return;
  }
  // Plain releases: these wrappers share their inner objects with the layout.
  kx_free(fso->alph);
  kx_free(fso->alph1);
  free_d_string(fso->label_buffer);
  kx_free(fso);
}

uint32_t _deprecated_FSO_firstTrans(FSOBJECT *fso, uint32_t state, const char *file, int line) {
  warn_deprecated(&g_warned_first_trans, "FSO_firstTrans", file, line);
  return fso->firstTrans(fso, state);
}

uint32_t _deprecated_FSO_nextTrans(FSOBJECT *fso, uint32_t handle, const char *file, int line) {
  warn_deprecated(&g_warned_next_trans, "FSO_nextTrans", file, line);
  return fso->nextTrans(fso, handle);
}

void reset_deprecated_fso_warnings() { g_warned_first_trans = g_warned_next_trans = 0; }

int32_t write_fsobject(FSOBJECT *fso, FILE *stream) {
  if (fso == nullptr) return 0;
  return fso->write(fso, stream);
}

uint32_t addState_fsobject(FSOBJECT *fso) { return fso->addState(fso); }

int32_t addTrans_fsobject(FSOBJECT *fso, uint32_t state, const uint32_t *labels,
                          uint32_t arrival) {
  return fso->addTrans(fso, state, labels, arrival);
}

uint32_t arrStateX_fsobject(FSOBJECT *fso, void *cursor) { return fso->arrStateX(fso, cursor); }
int32_t clear_fsobject(FSOBJECT *fso) { return fso->clear(fso); }

void *firstTransX_fsobject(FSOBJECT *fso, void *cursor, uint32_t state) {
  return fso->firstTransX(fso, cursor, state);
}

void freeTransX_fsobject(FSOBJECT *fso, void *cursor) { fso->freeTransX(fso, cursor); }
ALPH_O *getAlph_fsobject(FSOBJECT *fso, uint32_t band) { return fso->getAlph(fso, band); }
void *getTransX_fsobject(FSOBJECT *fso) { return fso->getTransX(fso); }

uint32_t labelsX_fsobject(FSOBJECT *fso, uint32_t *labels, void *cursor) {
  return fso->labelsX(fso, labels, cursor);
}

void *nextTransX_fsobject(FSOBJECT *fso, void *cursor) { return fso->nextTransX(fso, cursor); }

int32_t setStateType_fsobject(FSOBJECT *fso, uint32_t state, int32_t type) {
  return fso->setStateType(fso, state, type);
}

uint32_t spaceDim_fsobject(FSOBJECT *fso) { return fso->spaceDim(fso); }

int32_t stateLabel_fsobject(FSOBJECT *fso, d_string *text, uint32_t state) {
  return fso->stateLabel(fso, text, state);
}

int32_t stateType_fsobject(FSOBJECT *fso, uint32_t state) { return fso->stateType(fso, state); }
uint32_t nbStates_fsobject(const FSOBJECT *fso) { return fso->nb_states; }
