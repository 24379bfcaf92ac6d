// Outside bytes into read_fsobject for the lazy intersection and union: a
// body of two operands and the object's settings. Whatever the reader
// accepts is walked from state 0 (a bounded number of states, as callers
// do), reset and walked again, written out, cleared and released.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/file_cookies.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst_fuzz_support.h"

namespace {

void walk(FSOBJECT *fso, size_t most) {
  std::vector<uint32_t> todo{0}, labels(fso->spaceDim(fso) + 1);
  void *c = fso->getTransX(fso);
  for (size_t i = 0; i < todo.size() && i < most; ++i) {
    fso->stateType(fso, todo[i]);
    for (void *p = fso->firstTransX(fso, c, todo[i]); p != nullptr; p = fso->nextTransX(fso, p)) {
      fso->labelsX(fso, labels.data(), p);
      if (todo.size() < most) todo.push_back(fso->arrStateX(fso, p));
    }
  }
  fso->freeTransX(fso, c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  FILE *stream = fst_fuzz::stream_of(data, size);
  if (stream == nullptr) return 0;
  FSOBJECT *fso = read_fsobject(stream);
  p_fclose(stream);
  if (fso == nullptr) return 0;
  if (fso->type == FSO_TYPE_DYN_UNION || fso->type == FSO_TYPE_DYN_INTER) {
    walk(fso, 2000);
    fso->resetXFSO(fso);
    walk(fso, 50);
    if (FILE *sink = fopen("/dev/null", "wb")) {
      fso->write(fso, sink);
      p_fclose(sink);
    }
    fso->clear(fso);
    walk(fso, 10);
  }
  rm_fsobject(fso);
  return 0;
}
