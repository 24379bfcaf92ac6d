#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/hf_ascii.h"

// A decode-only code has no code words: its symbol lines are left out.
void display_hf_ascii(FILE *file, const hf_ascii *hf) {
  fprintf(file, "Huffman coding of type HF_ASCII\n");
  fprintf(file, "%d symbols.\n", static_cast<int>(hf->n));
  fprintf(file, "char,\tlength,\tcodeword\tbit pattern\n");
  if (hf->codes != nullptr)
    for (uint32_t s = 0; s < hf->n; ++s) {
      fprintf(file, "%c\t%d\t%d\t", hf->symbols[s], static_cast<int>(hf->lengths[s]),
              static_cast<int>(hf->codes[s]));
      display_len_bit_long(file, static_cast<int32_t>(hf->codes[s]),
                           static_cast<int32_t>(hf->lengths[s]));
      fprintf(file, "\n");
    }
  fprintf(file, "numl:");
  for (uint32_t l = 1; l <= hf->L; ++l) fprintf(file, " %d", static_cast<int>(hf->counts[l]));
  fprintf(file, "\n");
  fprintf(file, "firstcode: ");
  for (uint32_t l = 1; l <= hf->L; ++l) fprintf(file, " %d", static_cast<int>(hf->first[l]));
  fprintf(file, "\n");
}

void display_hf_ascii_std(const hf_ascii *hf) { display_hf_ascii(stdout, hf); }
