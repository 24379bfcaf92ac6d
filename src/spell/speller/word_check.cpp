// Word checking.
#include "spell/speller/word_check.h"

int32_t is_word_correct_speller(char *, speller *) { return 0; }
int32_t is_word_correct_thread_speller(char *, thread_speller *, thread_speller_engine *) {
  return 0;
}
int32_t is_word_correct_thread_speller_cond(char *, thread_speller *, thread_speller_engine *,
                                            int32_t) {
  return 0;
}
int32_t is_word_correct_as_is_speller(const char *, speller *) { return 0; }
int32_t internal_is_word_correct_as_is_speller(const char *, speller *, speller_word_engine *) {
  return 0;
}
int32_t is_word_correct_modulo_acc_char(const char *, speller *, int32_t) { return 0; }
int32_t internal_is_word_correct_modulo_acc_char(const char *, speller *, int32_t,
                                                 speller_word_engine *) {
  return 0;
}
int32_t isin_global_user_dic_speller(const char *, speller *) { return 0; }
int32_t internal_isin_global_user_dic_speller(const char *, speller *, speller_word_engine *) {
  return 0;
}
int32_t has_num(const char *) { return 0; }
int32_t is_upper(unsigned char, const accentuated_char *) { return 0; }
int32_t all_upper(const char *, const accentuated_char *) { return 0; }
int32_t all_lower(const char *, const accentuated_char *) { return 0; }
void tolower_all_brute(d_string *, const char *, const accentuated_char *) {}
void tolower_after_first(d_string *, const char *, const accentuated_char *) {}
