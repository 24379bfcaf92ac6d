// Outside bytes into the readers of the stored category-object forms: the
// category object (with its nested rule set, thesaurus part and mappings),
// the weighted-term categorizer and the thesaurus part on its own. The first
// byte picks the reader. An object that is accepted must match a text and
// write back bytes that read again into the same bytes.
#include <cstdint>
#include <cstdio>
#include <string>

#include "categories/mcatobj/mcatobj.h"
#include "categories/mcatobj/mcatobj_file.h"
#include "categories/mcatobj/mcatobj_match.h"
#include "categories/mcatobj/mcatobj_thsrs.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_result.h"
#include "categories/wcat/wcat.h"
#include "foundation/hooks.h"

namespace {

void quiet(int32_t, const char *) {}

struct Setup {
  Setup() {
    set_pcatch(quiet);
    set_pmemcatch(quiet);
    init_mcat();
    register_wcat_services();
  }
};

template <typename T>
std::string written_bytes(void (*writer)(FILE *, const T *), const T *object) {
  FILE *f = tmpfile();
  writer(f, object);
  std::string out(static_cast<size_t>(ftell(f)), '\0');
  rewind(f);
  if (!out.empty() && fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
  fclose(f);
  return out;
}

template <typename T>
T *read_bytes(T *(*reader)(FILE *), const std::string &bytes) {
  FILE *f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  T *object = reader(f);
  fclose(f);
  return object;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup setup;
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      mcatobj *o = read_bytes(read_mcatobj, bytes);
      if (!o) break;
      mcatobj_result *result = init_mcatobj_result();
      mcatobj_input *input = init_mcatobj_input();
      mcatobj_context *context = init_mcatobj_context();
      mcatobj_engine *engine = init_mcatobj_engine();
      set_type_mcatobj_input(input, "txt");
      set_string_mcatobj_input(input, "a red fox and a zebra");
      match_mcatobj(result, input, o, context, engine);
      const std::string once = written_bytes(write_mcatobj, static_cast<const mcatobj *>(o));
      mcatobj *back = read_bytes(read_mcatobj, once);
      if (!back || written_bytes(write_mcatobj, static_cast<const mcatobj *>(back)) != once)
        __builtin_trap();
      rm_mcatobj(back, 0);
      rm_mcatobj_engine(engine, 0);
      rm_mcatobj_context(context, 0);
      rm_mcatobj_input(input, 0);
      rm_mcatobj_result(result, 0);
      rm_mcatobj(o, 0);
      break;
    }
    case 1: {
      wcat *w = read_bytes(read_wcat, bytes);
      if (!w) break;
      mcat_result *result = init_mcat_result();
      wcat_engine *e = init_wcat_engine();
      mcat_engine *re = init_mcat_engine();
      match_wcat(result, "a cat and a dog", 0, w, e, re);
      rm_mcat_engine(re, 0);
      rm_wcat_engine(e, 0);
      rm_mcat_result(result, 0);
      rm_wcat(w, 0);
      break;
    }
    default:
      rm_mcatobj_thsrs(read_bytes(read_mcatobj_thsrs, bytes), 0);
      break;
  }
  return 0;
}
