// The structural check every layout's own check ends in.
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/fso_checks.h"
#include "fst/fsobject.h"

int32_t assert_struct_common_fsobject(FSOBJECT *fso) {
  uint32_t counted = nb_transitions_fsobject(fso);
  if (counted != fso->nb_transitions)
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                        init_sprintf_d_string("<fso> has %u transitions, but fso->nb_transitions "
                                              "== %u\n",
                                              counted, fso->nb_transitions));
  if (fso->props != nullptr) fso->props(fso);
  if (fso->consecutiveStates != nullptr) fso->consecutiveStates(fso);
  if (fso->spaceDim != nullptr) fso->spaceDim(fso);
  return 1;
}

int32_t assert_struct_fsobject(FSOBJECT *fso) {
  int32_t complete = assert_fso_x(fso);
  if (fso->assertFSO != nullptr) fso->assertFSO(fso);
  if (complete) assert_struct_common_fsobject(fso);
  return 1;
}
