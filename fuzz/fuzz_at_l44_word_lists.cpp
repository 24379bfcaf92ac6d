// Outside bytes as the word lists of the AT_L44 builders: the dictionary
// builder in its byte and UCS-2 forms (small blocks, so that merges run) and
// the incremental builder's WORD,VALUE reader. The first byte picks the
// mode (0, 1, or an unknown one); the rest is the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/hash_string.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/hash_string_alph_o.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_dic.h"
#include "fst/layouts/incmin_at_l44.h"
#include "fst_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (size == 0) return 0;
  const int32_t mode = data[0] % 3;
  FILE *stream = fst_fuzz::stream_of(data + 1, size - 1);
  if (stream == nullptr) return 0;

  hash_string *table = init_hash_string(100, 0);
  set_id_mapping_hash_string(table);
  ALPH_O *alph = hash_string_to_alph_o(table);
  add_count_alph_o(alph);
  if (AT_L44 *aut = dicnc_at_l44(stream, 3, '/', ',', mode, alph)) rm_at_l44(aut, 0);
  rm_alph_o(alph, alph->owner_tag);

  rewind(stream);
  clearerr(stream);
  if (AT_L44 *aut = dicnum_unicode_at_l44(stream, ',', 3, mode)) rm_at_l44(aut, 0);

  // The incremental builder reads a path.
  char path[] = "/tmp/fuzz_incmin_XXXXXX";
  int fd = mkstemp(path);
  if (fd >= 0) {
    FILE *f = fdopen(fd, "wb");
    if (f != nullptr) {
      fwrite(data + 1, 1, size - 1, f);
      fclose(f);
      if (FSOBJECT *fso = txt_incmin_at_l44(path, mode == 1)) rm_fsobject(fso);
    }
    remove(path);
  }
  fclose(stream);
  return 0;
}
