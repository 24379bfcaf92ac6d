// A small word tagger for the matching suites: a word dictionary with two
// analyses of "dogs" and "barks", contexts that prefer a plural noun after
// a determiner and a verb after a pronoun, and a letters tokenizer.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "morphology/mdic_fixture.h"
#include "morphology/mrph_dic.h"
#include "morphology/wdic.h"
#include "morphology/wdic_build.h"
#include "morphology/wtagger.h"
#include "morphology/wtagger_build.h"
#include "tokenize/aut_tokenizer.h"
#include "tokenize/tokenizer_o.h"

namespace tx_test {

struct WordTagger {
  std::filesystem::path dir;
  wtagger *tagger = nullptr;

  // The tokenizer's source goes through a directory of its own (no test
  // framework needed: the fuzz targets use the fixture too).
  WordTagger() {
    static int made = 0;
    dir = std::filesystem::temp_directory_path() /
          ("tx_wtagger_" + std::to_string(getpid()) + "_" + std::to_string(made++));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "tokens.txt").string();
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fputs("[A-Za-z]+,2\n[.!?],13\n[ \\t\\r\\n]+,1\n", f);
    std::fclose(f);
    tokenizer_o *tk = aut_tokenizer_to_tokenizer_o(build_aut_tokenizer(nullptr, path.c_str()));
    FILE *lines = mdic_test::text_stream(
        "the\t0\tDET\t0\nhe\t0\tPro\t0\n"
        "dogs\t1\tNpl\t2\ndogs\t1\tV3s\t1\n"
        "barks\t1\tV3s\t1\nbarks\t1\tNpl\t2\n");
    const wdic_build_options options{"N", "PN"};
    WDIC *d = build_wdic(lines, &options);
    std::fclose(lines);
    d->tokenizer = tk;
    add_count_tokenizer_o(tk);
    FSOBJECT *aut = build_tag_automaton_wtagger(
        mdic_test::text_stream("5 DET ? ? ## Npl\n5 Pro ? ? ## V3s\n"), d->codes->alph);
    tagger = build_wtagger(d, aut, nullptr);
    std::remove(path.c_str());
  }
  ~WordTagger() {
    if (tagger != nullptr) rm_wtagger(tagger, 0);
    std::filesystem::remove_all(dir);
  }
  // The tagger for pattern data, which releases it.
  wtagger *give() {
    wtagger *t = tagger;
    tagger = nullptr;
    return t;
  }
};

}  // namespace tx_test
