#include "morphtool_tagaut.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "morphology/bugw.h"
#include "morphology/mrph_dic.h"
#include "morphology/wdic.h"
#include "morphology/wtagger.h"
#include "morphology/wtagger_build.h"
#include "morphtool_bugw.h"
#include "morphtool_output.h"
#include "tokenize/aut_tokenizer.h"
#include "tokenize/tokenizer_o.h"

namespace {

const char *const kUsage =
    "usage: morphtool tagaut CONTEXTS OUT\n"
    "       morphtool tagaut --wdic WDIC [--tokens TOKENS] [--grammar GRAMMAR] CONTEXTS OUT\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int morphtool_tagaut(int argc, char **argv) {
  const char *wdic_path = nullptr, *tokens = nullptr, *grammar_path = nullptr;
  int i = 2;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    const std::string opt = argv[i];
    if (opt == "--wdic" && i + 1 < argc) wdic_path = argv[++i];
    else if (opt == "--tokens" && i + 1 < argc) tokens = argv[++i];
    else if (opt == "--grammar" && i + 1 < argc) grammar_path = argv[++i];
    else return usage();
  }
  if (argc - i != 2 || ((tokens != nullptr || grammar_path != nullptr) && wdic_path == nullptr))
    return usage();
  WDIC *dic = nullptr;
  BOTUP_GRAM_WORD *gram = nullptr;
  bool ok = true;
  if (wdic_path != nullptr) {
    FILE *f = morphtool_open_input(wdic_path);
    dic = f != nullptr ? read_wdic(f) : nullptr;
    if (f != nullptr) p_fclose(f);
    ok = dic != nullptr;
  }
  if (ok && tokens != nullptr) {
    tokenizer_o *tk = aut_tokenizer_to_tokenizer_o(build_aut_tokenizer(nullptr, tokens));
    ok = tk != nullptr;
    if (ok) {
      if (dic->tokenizer != nullptr) rm_tokenizer_o(dic->tokenizer, 0);
      dic->tokenizer = tk;
      add_count_tokenizer_o(tk);
    }
  }
  if (ok && grammar_path != nullptr) {
    FILE *f = morphtool_open_input(grammar_path);
    gram = f != nullptr ? read_botup_gram_word(f) : nullptr;
    if (f != nullptr) p_fclose(f);
    ok = gram != nullptr;
  }
  FSOBJECT *aut = nullptr;
  if (ok) {
    FILE *contexts = morphtool_open_input(argv[i]);
    aut = contexts != nullptr
              ? build_tag_automaton_wtagger(contexts, dic != nullptr ? dic->codes->alph : nullptr)
              : nullptr;
    if (contexts != nullptr) std::fclose(contexts);
    ok = aut != nullptr;
  }
  if (!ok) {
    if (aut != nullptr) rm_fsobject(aut);
    if (gram != nullptr) rm_botup_gram_word(gram, 0);
    if (dic != nullptr) rm_wdic(dic, 0);
    return 1;
  }
  bool saved = false;
  if (dic == nullptr) {
    saved = morphtool_write_whole(argv[i + 1], [&](FILE *f) { return save_fso_std(f, aut) == 1; });
    rm_fsobject(aut);
  } else {
    wtagger *t = build_wtagger(dic, aut, gram);
    saved = t != nullptr && morphtool_write_whole(argv[i + 1], [&](FILE *f) {
      write_file_type(f, 1, WTAGGER_TYPE);
      return write_wtagger(f, t) == 1;
    });
    rm_wtagger(t, 0);
  }
  return saved ? 0 : 1;
}
