// Images of finite-state objects are built in buffers; there is no stream form.
#include "foundation/hooks.h"
#include "fst/fso_image.h"

int32_t serialize_to_file_fsobject(FILE *, FSOBJECT *) {
  pup_exeption(KX_LEVEL_ERROR, "Implement me. If you dare.\n");
  return 0;
}
