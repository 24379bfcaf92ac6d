// Arbitrary UCS-2 text through the Japanese walks over a small dictionary
// with weights: the plain and shortest-path tokenizers, the three matchers,
// the whole-text and mixed-path segmentations, the greedy segmenter, the
// line reader over the raw bytes, and sentence splitting.
#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <cstdlib>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst_fuzz_support.h"
#include "segment/c_mdic_graph.h"
#include "segment/j_mdic.h"
#include "segment/j_mdic_graph.h"
#include "segment/j_mdic_mixed_path.h"
#include "segment/j_segment.h"
#include "segment/jp_sp_tokenizer.h"
#include "segment/jp_tokenizer.h"
#include "segment/u_sentence_tkzo.h"
#include "tokenize/classifier.h"
#include "tokenize/u_classifier.h"

namespace {

j_mdic *small_dictionary() {
  FSOBJECT *fso = new_graph_c_mdic();
  auto *aut = static_cast<AT_L44 *>(fso->fso_object);
  add_state_at_l44(aut);
  static const uint16_t words[][5] = {{0x6771, 0},         {0x6771, 0x4EAC, 0}, {0x30AB, 0x30BF, 0},
                                      {0x30AB, 0},         {0x3042, 0x308A, 0}, {0x4E00, 0x4EBA, 0},
                                      {'a', 0x6F22, 0},    {0x30CA, 0}};
  int type = 2;
  for (const auto &w : words) add_ustr_at_l44(aut, 0, w, type++);
  // A word whose type names no information string.
  static const uint16_t odd[] = {0x5C71, 0};
  add_ustr_at_l44(aut, 0, odd, 60);
  fso->nb_states = aut->nb_states;
  fso->nb_transitions = aut->nb_trans;
  static const uint16_t info[] = {'1', 'a', ',', '9', 'b', ',', '1', '2', 'c', 0};
  const uint16_t *infos[] = {info, info, info, info, info, info, info, info};
  j_mdic *dic = build_j_mdic(fso, infos, 8, nullptr);
  char path[] = "/tmp/fuzz_jpclsXXXXXX";
  int fd = mkstemp(path);
  FILE *f = fdopen(fd, "w");
  fputs("\xE6\x9D\xB1\xE4\xBA\xAC,9000\n\xE3\x82\xAB,3000\n\xE3\x81\x82\xE3\x82\x8A,20000\n", f);
  fclose(f);
  dic->weight_cls = init_u_classifier();
  dic->weight_cls->cl = build_classifier_with_strings(path, 0, ',', 0);
  unlink(path);
  return dic;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  static j_mdic *dic = small_dictionary();
  static u_tokenizer_o *sp = spjmdic_to_u_tokenizer_o(dic);
  static loc_seg_jmdic_engine *engine = init_loc_seg_jmdic_engine();
  std::vector<uint16_t> text;
  for (size_t i = 0; i + 1 < size; i += 2) {
    uint16_t unit = static_cast<uint16_t>(data[i] | (data[i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  text.push_back(0);
  const uint16_t *t = text.data();
  utoken *plain = init_utoken();
  for (utoken *w = first_token_j_mdic(plain, dic, t); w != nullptr; w = next_token_j_mdic(plain, dic, t)) {
  }
  rm_utoken(plain, 0);
  utoken *token = sp->get_token(sp);
  for (utoken *w = sp->first_token(sp, token, t); w != nullptr; w = sp->next_token(sp, token, t)) {
  }
  sp->release_token(sp, token, 0);
  dl_tab *edges = init_dl_tab(4), *ends = init_dl_tab(4), *codes = init_dl_tab(4);
  d_string *flags = init_d_string(4);
  matches_in_buff_j_mdic_fso_2(edges, t, dic, flags);
  matches_in_katakana_buff_j_mdic_fso(edges, t, dic, flags);
  if (text.size() < 3000) segment_buff_j_mdic(ends, codes, t, dic, nullptr);
  segment_mixed_path_j_mdic(ends, codes, t, dic, engine);
  segment_katakana_mixed_path_j_mdic(ends, codes, t, dic, engine);
  d_ustring *whole = init_d_ustring(static_cast<uint32_t>(text.size()));
  strcpy_d_ustring(whole, t);
  const uint32_t n = j_segment_ustring(edges, whole, dic);
  d_ustring *out = init_d_ustring(8);
  for (uint32_t k = 0; k < n; ++k) {
    clear_d_ustring(out);
    get_wddicinfo_j_segment_ustring(out, whole, edges, k, dic);
  }
  uint64_t position = 0;
  const uint16_t delimiter = size > 0 ? data[0] : 0;
  for (int guard = 0; guard < 1000 && j_d_ustring_gets(out, data, size, &position, delimiter, size & 1); ++guard) {
  }
  u_sentence_token *sentence = init_u_sentence_token();
  for (int keep = 0; keep < 2; ++keep)
    for (u_sentence_token *s = first_u_sentence_token_1(sentence, t, nullptr, keep); s != nullptr;
         s = next_u_sentence_token_1(sentence, t, nullptr, keep)) {
    }
  rm_u_sentence_token(nullptr, sentence, 0);
  free_d_ustring(out);
  free_d_ustring(whole);
  free_dl_tab(edges);
  free_dl_tab(ends);
  free_dl_tab(codes);
  free_d_string(flags);
  return 0;
}
