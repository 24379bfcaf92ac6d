// The file block of a props record.
#include <vector>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "fst/props.h"
#include "fst/stream_words.h"

namespace {

props *bad_block(props *p) {
  free_props(p);
  pup_exeption(KX_LEVEL_ERROR, "Bad props in file.");
  return nullptr;
}

}  // namespace

int32_t write_props(FILE *stream, const props *p) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(p != NULL)) return 0;
  write_file_type(stream, KX_FAMILY_ENGINE, PROPS_FILE_TYPE);
  if (!kx_write_older_than(20040909)) {
    kx_write_int32_t(stream, PROPS_ANCHOR_MARK);
    kx_write_int32_t(stream, p->start_anchor);
    kx_write_int32_t(stream, p->end_anchor);
    kx_write_int32_t(stream, p->anchor_mark);
  }
  kx_write_int32_t(stream, static_cast<int32_t>(p->dim));
  for (uint8_t flag : {p->det, p->epsilon_trans, p->pruned, p->accessible, p->coaccessible,
                       p->tree, p->ambiguous, p->minimal, p->trans_ordered, p->acyclic})
    kx_write_int32_t(stream, flag);
  kx_write_int32_t(stream, p->global_p);
  kx_write_int32_t(stream, p->functional);
  kx_write_int32_t(stream, p->ambiguous_trans);
  kx_write_int32_t(stream, static_cast<int32_t>(p->trash_state));
  kx_write_int32_t(stream, p->output_space);
  for (uint32_t b = 0; b < p->dim; ++b) kx_write_int8_t(stream, p->subsequential[b]);
  for (uint32_t b = 0; b < p->dim; ++b) kx_write_int32_t(stream, p->p[b]);
  for (uint32_t b = 0; b < p->dim; ++b) kx_write_int32_t(stream, static_cast<int32_t>(p->epsilon[b]));
  for (uint32_t b = 0; b < p->dim; ++b) kx_write_int32_t(stream, static_cast<int32_t>(p->defaults[b]));
  kx_write_int32_t(stream, static_cast<int32_t>(p->default_band));
  return ferror(stream) ? 0 : 1;
}

props *read_props(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t family, type, w;
  if (!fst_get_u32(stream, &family) || !fst_get_u32(stream, &type) || !fst_get_u32(stream, &w))
    return bad_block(nullptr);
  uint32_t anchors[3] = {0, 0, 0};
  if (w == static_cast<uint32_t>(PROPS_ANCHOR_MARK)) {
    for (uint32_t &a : anchors)
      if (!fst_get_u32(stream, &a)) return bad_block(nullptr);
    if (!fst_get_u32(stream, &w)) return bad_block(nullptr);
  }
  uint32_t bands = w;
  // Every band takes 13 bytes after the 64 of the fixed words; a band count
  // the block cannot hold sizes nothing.
  int64_t left = kx_stream_bytes_left(stream);
  if (left >= 0 && static_cast<uint64_t>(left) < 64 + 13 * static_cast<uint64_t>(bands))
    return bad_block(nullptr);
  uint32_t fixed[15];
  for (uint32_t &f : fixed)
    if (!fst_get_u32(stream, &f)) return bad_block(nullptr);
  // Streams that cannot seek: the per-band values are gathered as they come,
  // so an overlong count meets the end of the stream before it sizes much.
  std::vector<uint8_t> subsequential;
  std::vector<uint32_t> arrays[3];
  for (uint32_t b = 0; b < bands; ++b) {
    uint8_t s;
    if (!fst_get_u8(stream, &s)) return bad_block(nullptr);
    subsequential.push_back(s);
  }
  for (auto &array : arrays)
    for (uint32_t b = 0; b < bands; ++b) {
      uint32_t v;
      if (!fst_get_u32(stream, &v)) return bad_block(nullptr);
      array.push_back(v);
    }
  uint32_t default_band;
  if (!fst_get_u32(stream, &default_band)) return bad_block(nullptr);

  props *p = init_props(bands);
  if (p == nullptr) return nullptr;
  p->start_anchor = static_cast<int32_t>(anchors[0]);
  p->end_anchor = static_cast<int32_t>(anchors[1]);
  p->anchor_mark = static_cast<int32_t>(anchors[2]);
  uint8_t *flags[] = {&p->det,       &p->epsilon_trans, &p->pruned,        &p->accessible,
                      &p->coaccessible, &p->tree,       &p->ambiguous,     &p->minimal,
                      &p->trans_ordered, &p->acyclic};
  for (int i = 0; i < 10; ++i) *flags[i] = static_cast<uint8_t>(fixed[i]);
  p->global_p = static_cast<int32_t>(fixed[10]);
  p->functional = static_cast<uint8_t>(fixed[11]);
  p->ambiguous_trans = static_cast<uint8_t>(fixed[12]);
  p->trash_state = fixed[13];
  p->output_space = static_cast<uint8_t>(fixed[14]);
  for (uint32_t b = 0; b < bands; ++b) {
    p->subsequential[b] = subsequential[b];
    p->p[b] = static_cast<int32_t>(arrays[0][b]);
    p->epsilon[b] = arrays[1][b];
    p->defaults[b] = arrays[2][b];
  }
  p->default_band = default_band;
  return p;
}
