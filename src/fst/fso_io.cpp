#include "fst/fso_io.h"

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "fst/fso_layouts.h"
#include "fst/fsobject.h"
#include "fst/stream_words.h"

FSOBJECT *read_internal_fsobject(FILE *stream, uint32_t type) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  const fso_layout_row *row = find_fso_layout(type);
  if (row == nullptr || row->init_empty == nullptr) {
    pup_exeption(KX_LEVEL_ERROR,
                 "Unknown object type: the link between read_fsobject andfso->read might be "
                 "missing. You should probably update thefunction read_fsobject");
    return nullptr;
  }
  FSOBJECT *fso = row->init_empty();
  if (fso == nullptr) return nullptr;
  fso->read(fso, stream);
  if (fso->fso_object == nullptr) {  // the layout's reader refused the body
    kx_free(fso);
    return nullptr;
  }
  return fso;
}

FSOBJECT *read_fsobject(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t type = 0;
  if (!fst_get_u32(stream, &type)) type = 0;  // an empty stream is no known layout
  return read_internal_fsobject(stream, type);
}

FSOBJECT *load_fsobject(const char *path) {
  FILE *stream = fopen(path, "rb");
  if (stream == nullptr) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("%s: Cannot open file", path));
    return nullptr;
  }
  int32_t family = 0;
  uint32_t type = static_cast<uint32_t>(read_file_type(stream, &family));
  FSOBJECT *fso = nullptr;
  const fso_layout_row *row = find_fso_layout(type);
  if (type == static_cast<uint32_t>(T_FSOBJECT))
    fso = read_fsobject(stream);
  else if (row != nullptr && row->load_bare != nullptr)
    fso = row->load_bare(stream);
  else
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                        init_sprintf_d_string("%s: File does not have a compatible file type", path));
  p_fclose(stream);
  return fso;
}

int32_t save_fso_std(FILE *stream, FSOBJECT *fso) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(fso != NULL)) return 0;
  write_file_type(stream, KX_FAMILY_ENGINE, T_FSOBJECT);
  return fso->write(fso, stream) && !ferror(stream) ? 1 : 0;
}

int32_t save_fso(const char *path, FSOBJECT *fso) {
  FILE *stream = fopen(path, "wb");
  if (stream == nullptr) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("I can't open %s in write mode.", path));
    return 0;
  }
  int32_t ok = save_fso_std(stream, fso);
  return p_fclose(stream) == 0 ? ok : 0;
}

int32_t save_fso_stsd(FSOBJECT *fso) { return save_fso("save_fso", fso); }
