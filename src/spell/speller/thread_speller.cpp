// The thread speller, its files and its per-thread engine.
#include "spell/speller/thread_speller.h"

#include "foundation/hooks.h"

thread_speller *init_thread_speller(speller *, cspeller *) { return nullptr; }
void rm_thread_speller(thread_speller *, uint32_t) {}
void acquire_thread_thread_speller(thread_speller *, uint32_t, int32_t) {}
speller *get_sp_thread_speller(const thread_speller *ts) { return ts->speller; }
void set_germanic_compounding_thread_speller(thread_speller *) {}
int32_t assert_struct_thread_speller(const thread_speller *) { return 1; }
int32_t write_thread_speller(FILE *, const thread_speller *) { return 0; }
thread_speller *read_thread_speller(FILE *) { return nullptr; }
int32_t save_thread_speller(const char *, const thread_speller *) { return 0; }
thread_speller *load_thread_speller(const char *, uint32_t) { return nullptr; }
thread_speller_image_hook set_thread_speller_image_hook(thread_speller_image_hook) {
  return nullptr;
}
int32_t name_ends_with(const char *, const char *) { return 0; }
speller *read_main_process_speller(FILE *) { return nullptr; }
speller *new_main_process_speller() { return nullptr; }
thread_speller_engine *init_thread_speller_engine() { return nullptr; }
void rm_thread_speller_engine(thread_speller_engine *, uint32_t) {}
uint32_t suggest_correction_with_cost_thread_speller(d_string *, dl_tab *, df_tab *, char,
                                                     const char *, thread_speller *,
                                                     thread_speller_engine *) {
  return 0;
}
