// Outside bytes into the rule tagger's five stream readers: the dictionary,
// the lexical rules, the concept patterns, the tag map and the whole
// tagger. The first byte picks the reader; the rest is the stream. Reports
// go to a hook that records and returns, so every rejection path runs to
// its end; whatever a reader accepts is released again.
#include <cstdint>
#include <cstdio>

#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_dic.h"
#include "morphology/hntagger_lexical.h"
#include "morphology/tag_map.h"

namespace {

void ignore_report(int32_t, const char *) {}

struct Setup {
  Setup() {
    set_pcatch(ignore_report);
    set_pmemcatch(ignore_report);
  }
};

// A seekable stream, so that the readers can check counts against it.
FILE *stream_of(const uint8_t *data, size_t size) {
  FILE *f = tmpfile();
  if (f == nullptr) return nullptr;
  if (size > 0 && fwrite(data, 1, size, f) != size) {
    fclose(f);
    return nullptr;
  }
  rewind(f);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup setup;
  if (size < 1) return 0;
  FILE *f = stream_of(data + 1, size - 1);
  if (f == nullptr) return 0;
  switch (data[0] % 5) {
    case 0:
      rm_hntagger_dic(read_hntagger_dic(f), 0);
      break;
    case 1:
      rm_hntagger_lexical(read_hntagger_lexical(f), 0);
      break;
    case 2:
      rm_hntagger_concept(read_hntagger_concept(f), 0);
      break;
    case 3:
      rm_tag_map(read_tag_map(f), 0);
      break;
    default:
      rm_hntagger(read_hntagger(f), 0);
      break;
  }
  p_fclose(f);
  return 0;
}
