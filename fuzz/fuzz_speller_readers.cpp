// Outside bytes into the speller's readers: a phase text, a phase block, a
// user dictionary block, the dictionary blocks of a set, an HTML entity
// file (then both conversions over the same bytes) and an alphabet file.
// The first byte picks the reader; a reader gives its message and none,
// never a crash, and a set refused keeps what it held.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "encodings/unicode/accent_table.h"
#include "foundation/d_string.h"
#include "fuzz_scratch.h"
#include "quiet_reports.h"
#include "spell/speller/cost_phases.h"
#include "spell/speller/user_dic.h"
#include "spell/speller_tokenizer/html_tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_reports::quiet();
  if (size == 0) return 0;
  const uint8_t which = data[0] % 6;
  FILE *f = fuzz_scratch::stream(data + 1, size - 1);
  if (f == nullptr) return 0;
  switch (which) {
    case 0: free_speller_phase(read_ascii_speller_phase(f)); break;
    case 1: free_speller_phase(read_speller_phase(f)); break;
    case 2: rm_user_dic(read_user_dic(f), 0); break;
    case 3: {
      user_dic_set *set = init_user_dic_set();
      const int32_t n = read_user_dics_user_dic_set(f, set);
      if ((n < 0 && set->nb_dics != 0) || (n >= 0 && set->nb_dics != uint32_t(n))) abort();
      rm_user_dic_set(set, 0);
      break;
    }
    case 4: {
      html_special_char *table = load_from_file_html_special_char(f);
      if (table != nullptr) {
        const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
        d_string *out = init_d_string(16);
        html_entity_to_char(out, text.c_str(), table);
        if (out->length > text.size()) abort();  // entities only shrink
        char_to_html_entity(out, text.c_str(), table);
        free_d_string(out);
        rm_hsc(table);
      }
      break;
    }
    default: {
      accentuated_char *a = read_from_alphabet_file(f);
      if (a != nullptr) rm_accentuated_char(a, 0);
      break;
    }
  }
  fclose(f);
  return 0;
}
