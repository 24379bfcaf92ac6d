// The compound speller: record, file and corrections.
#include "spell/cspeller/cspeller.h"

#include "foundation/hooks.h"

cspeller *init_cspeller() { return static_cast<cspeller *>(kx_alloc0(sizeof(cspeller))); }
cspeller *build_cspeller(AT_DIR_13 *, FSOBJECT *, FSOBJECT *, AT_DIR_13 *) { return nullptr; }
int32_t write_cspeller(FILE *, const cspeller *) { return 0; }
cspeller *read_cspeller(FILE *) { return nullptr; }
cspeller *load_cspeller(const char *) { return nullptr; }
int32_t save_cspeller(const char *, const cspeller *) { return 0; }
void rm_cspeller(cspeller *sp, int32_t) { kx_free(sp); }
int32_t is_word_correct_cspeller(const char *, const cspeller *) { return 0; }
int32_t suggest_correction_cspeller(d_string *, dl_tab *, int32_t, char *, const cspeller *,
                                    p_engine *) {
  return 0;
}
int32_t insert_white_space(d_string *, const char *, uint32_t, const AT_DIR_13 *) { return 0; }
void check_words_file_cspeller(FILE *, FILE *, const cspeller *) {}
