// Outside bytes into the word grammar's readers: the first byte picks the
// grammar stream, the recursive result's stream, or the text forms (rule
// lines, top lines and sub lines separated by a 0x01 byte). A grammar that
// is accepted is applied to a short sentence over its own labels and
// written out; a result is displayed and written out.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/file_cookies.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst_fuzz_support.h"
#include "grammar/fso_set/fso_set.h"
#include "morphology/bugw.h"
#include "morphology/bugw_build.h"
#include "morphology/bugw_rtn.h"
#include "morphology/wtagger_engine.h"

namespace {

// "ice cream cake" as a flat (label, 0) chain over the grammar's alphabet.
void apply_to_sentence(BOTUP_GRAM_WORD *g) {
  if (g->alph == nullptr || g->alph->inAddString == nullptr) return;
  ALPH_O *weights = g->top != nullptr && g->top->union_aut != nullptr &&
                            spaceDim_fsobject(g->top->union_aut) > 1
                        ? getAlph_fsobject(g->top->union_aut, 1)
                        : nullptr;
  ALPH_O *alphs[2] = {g->alph, weights};
  FSOBJECT *in = init_fso_from_model(2, alphs, 1);
  if (in == nullptr) return;
  in->addState(in);
  for (const char *w : {"ice", "cream", "cake"}) {
    const uint32_t labels[2] = {inAddString_alph_o(g->alph, w), 0};
    in->addState(in);
    in->addTrans(in, in->nb_states - 2, labels, in->nb_states - 1);
  }
  in->setStateType(in, in->nb_states - 1, 5);
  tag_engine *engine = init_tag_engine();
  BUP_RTN *net = init_bup_rtn();
  if (engine != nullptr && net != nullptr) apply_botup_gram_word_buff(net, in, g, engine);
  rm_bup_rtn(net, 0);
  rm_tag_engine(engine, 0);
  rm_fsobject(in);
}

FILE *text_of(const std::string &text) {
  return fst_fuzz::stream_of(reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (size == 0) return 0;
  const uint8_t mode = data[0] % 3;
  FILE *sink = fopen("/dev/null", "wb");
  if (mode == 2) {
    std::vector<std::string> parts(1);
    for (size_t i = 1; i < size; ++i) {
      if (data[i] == 1 && parts.size() < 3) parts.emplace_back();
      else parts.back().push_back(static_cast<char>(data[i]));
    }
    parts.resize(3);
    FILE *rules = text_of(parts[0]), *top = text_of(parts[1]);
    FILE *sub = parts[2].empty() ? nullptr : text_of(parts[2]);
    if (rules != nullptr && top != nullptr) {
      if (BOTUP_GRAM_WORD *g = build_botup_gram_word(rules, top, sub, nullptr)) {
        apply_to_sentence(g);
        rm_botup_gram_word(g, 0);
      }
    } else {
      for (FILE *f : {rules, top, sub})
        if (f != nullptr) fclose(f);
    }
  } else if (FILE *stream = fst_fuzz::stream_of(data + 1, size - 1)) {
    if (mode == 0) {
      if (BOTUP_GRAM_WORD *g = read_botup_gram_word(stream)) {
        assert_struct_bugw(g);
        apply_to_sentence(g);
        if (sink != nullptr) write_botup_gram_word(sink, g);
        rm_botup_gram_word(g, 0);
      }
    } else if (BUP_RTN *net = read_bup_rtn(stream)) {
      if (sink != nullptr) {
        display_bup_rtn(sink, net);
        write_bup_rtn(sink, net);
      }
      clear_bup_rtn(net);
      rm_bup_rtn(net, 0);
    }
    p_fclose(stream);
  }
  if (sink != nullptr) p_fclose(sink);
  return 0;
}
