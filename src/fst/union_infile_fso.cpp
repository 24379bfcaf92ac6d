// The unions of the objects of a file and the file-to-file union.
#include <cstdio>
#include <vector>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/slp.h"
#include "fst/fso_from_model.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/union_fso.h"

namespace {

constexpr const char *INCOMPATIBLE = "The alphabets of the objects to be unified are incompatible";

FSOBJECT *empty_like(FSOBJECT *fso) {
  uint32_t dim = fso->spaceDim(fso);
  std::vector<ALPH_O *> alphs(dim);
  for (uint32_t i = 0; i < dim; ++i) alphs[i] = fso->getAlph(fso, i);
  return init_fso_from_model(dim, alphs.data(), 1);
}

// Reads the objects of the stream one by one and folds them into the
// current object with `combine`, alternating two buffers.
template <class Combine>
FSOBJECT *fold_file(FSOBJECT *fso, FILE *stream, Combine combine) {
  FSOBJECT *buffers[2] = {empty_like(fso), empty_like(fso)};
  if (buffers[0] == nullptr || buffers[1] == nullptr) {
    if (buffers[0] != nullptr) rm_fsobject(buffers[0]);
    if (buffers[1] != nullptr) rm_fsobject(buffers[1]);
    return fso;
  }
  FSOBJECT *current = fso;
  int next = 0;
  for (;;) {
    int32_t family = 0;
    int c = fgetc(stream);
    if (c == EOF) break;
    ungetc(c, stream);
    if (read_file_type(stream, &family) != T_FSOBJECT) break;
    FSOBJECT *read = read_fsobject(stream);
    if (read == nullptr) break;  // refused: the result so far stands
    if (read->spaceDim(read) != fso->spaceDim(fso) || !make_alph_agree_for_union_fso(read, fso)) {
      pup_exeption(KX_LEVEL_ERROR, INCOMPATIBLE);
      rm_fsobject(read);
      continue;
    }
    FSOBJECT *into = buffers[next];
    into->clear(into);
    combine(into, current, read);
    rm_fsobject(read);
    current = into;
    next = 1 - next;
  }
  // The buffer that does not hold the answer goes.
  for (FSOBJECT *b : buffers)
    if (b != current) rm_fsobject(b);
  return current;
}

}  // namespace

FSOBJECT *union_infile_fso(FSOBJECT *fso, FILE *stream) {
  return fold_file(fso, stream, [](FSOBJECT *into, FSOBJECT *a, FSOBJECT *b) {
    uint64_t room = 2ull * (uint64_t{a->nb_states} + b->nb_states);
    slp *pairs = init_slp(room == 0 ? 1 : room > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(room));
    if (pairs == nullptr) return;
    union_fso_buff(into, a, b, pairs);
    free_slp(pairs);
  });
}

FSOBJECT *join_start_infile_fso(FSOBJECT *fso, FILE *stream) {
  return fold_file(fso, stream, [](FSOBJECT *into, FSOBJECT *a, FSOBJECT *b) {
    join_start_fso_buff(into, a, b);
  });
}

int32_t union_fso_file(const char *output, const char *path_a, const char *path_b) {
  FSOBJECT *a = load_fsobject(path_a);
  if (a == nullptr) return 0;
  FSOBJECT *b = load_fsobject(path_b);
  if (b == nullptr) {
    rm_fsobject(a);
    return 0;
  }
  FSOBJECT *u = union_fso(a, b);  // reports incompatible alphabets itself
  int32_t done = 0;
  if (u != nullptr) {
    done = save_fso(output, u);
    rm_fsobject(u);
  }
  rm_fsobject(a);
  rm_fsobject(b);
  return done;
}
