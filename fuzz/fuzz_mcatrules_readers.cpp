// Outside bytes into the readers of the stored category-rule forms: the rule
// set (with its field manager, term matchers, sentence tokenizers, concept
// matcher and term limits nested in it), and each nested form on its own.
// The first byte picks the reader. A rule set that is accepted must pass
// its own consistency check and write back the bytes it was read from
// (the newest layout only: older ones are rewritten in the newest).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "categories/mcatrules/concept_matcher.h"
#include "categories/mcatrules/field_manager.h"
#include "categories/mcatrules/mcat_matcher.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/numeric_matcher.h"
#include "foundation/hooks.h"

namespace {

void quiet(int32_t, const char *) {}

struct Setup {
  Setup() {
    set_pcatch(quiet);
    set_pmemcatch(quiet);
  }
};

std::string written_bytes(const mcatrules *r) {
  FILE *f = tmpfile();
  write_mcatrules(f, r);
  std::string out(static_cast<size_t>(ftell(f)), '\0');
  rewind(f);
  if (!out.empty() && fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
  fclose(f);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup setup;
  if (size < 1) return 0;
  FILE *f = tmpfile();
  if (!f) return 0;
  fwrite(data + 1, 1, size - 1, f);
  rewind(f);
  switch (data[0] % 5) {
    case 0: {
      mcatrules *r = read_mcatrules(f);
      if (r) {
        if (!check_mcatrules(r)) __builtin_trap();
        const std::string once = written_bytes(r);
        FILE *g = tmpfile();
        fwrite(once.data(), 1, once.size(), g);
        rewind(g);
        mcatrules *back = read_mcatrules(g);
        fclose(g);
        if (!back || written_bytes(back) != once) __builtin_trap();
        rm_mcatrules(back, 0);
        rm_mcatrules(r, 0);
      }
      break;
    }
    case 1:
      rm_mcat_field_manager(read_mcat_field_manager(f), 0);
      break;
    case 2:
      rm_mcat_matcher(read_mcat_matcher(f), 0);
      break;
    case 3:
      rm_mcat_numeric_matcher(read_mcat_numeric_matcher(f), 0);
      break;
    default:
      rm_mcat_concept_matcher(read_mcat_concept_matcher(f), 0);
      break;
  }
  fclose(f);
  return 0;
}
