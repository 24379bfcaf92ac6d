// The files a query speller is made of, built once per run in one folder:
// English and German spellers (the installed spelltool), a multi-language
// speller of both, a letter tokenizer, an ASCII case semantic and trigger
// automata; and writers of the two configurations.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "morphology/lid.h"
#include "spell/speller/multi_speller_fixtures.h"
#include "spell/query_speller/query_speller.h"
#include "spell/speller/multi_speller.h"
#include "spell/speller/thread_speller.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace qs_test {

using multi_test::kEnglish;
using multi_test::kGerman;

using multi_test::write_file;

inline std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A deterministic acceptor of the words.
inline std::string save_words_automaton(const std::string &path,
                                        const std::vector<std::string> &words) {
  AT_L13 *aut = init_at_l13(100);
  add_state_atl13(aut);
  for (const std::string &w : words)
    add_path_tree_len_atl13(aut, 0, w.c_str(), static_cast<uint32_t>(w.size()), 5);
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  save_fso(path.c_str(), fso);
  rm_fsobject(fso);
  return path;
}

struct parts {
  std::filesystem::path dir;
  std::string english, german, special, multi, tokenizer, case_semantic;
  std::string first_trigger, next_trigger;
  std::string french, tech, chmap_config, unicode_data;
  bool built = false;

  static parts &get() {
    static parts p;
    return p;
  }
  ~parts() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  // A special-speller configuration of the parts; each special speller is
  // given as its lines after "SPECIAL_SPELLER_<i>".
  std::string special_config(const std::string &name, const std::vector<std::string> &specials,
                             const std::string &extra = "") const {
    std::string text = "NB_SPECIAL_SPELLERS:" + std::to_string(specials.size()) + "\n";
    for (size_t i = 0; i < specials.size(); i++)
      text += "SPECIAL_SPELLER_" + std::to_string(i) + "\n" + specials[i];
    text += "MULTI_SPELLER:" + multi + "\nTOKENIZER:" + tokenizer +
            "\nCASE_SEMANTIC:" + case_semantic + "\n" + extra;
    return write_file(dir, name, text);
  }
  // The lines of a special speller with the special speller file and both
  // triggers.
  std::string special_lines(uint32_t max_words = 5) const {
    return "MAX_QUERY_WORDS:" + std::to_string(max_words) + "\nSPELLER:" + special +
           "\nFIRST_WORDS_TRIGGER:" + first_trigger + "\nNEXT_WORDS_TRIGGER:" + next_trigger + "\n";
  }

 private:
  parts() {
    dir = std::filesystem::temp_directory_path() / ("quv_qs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string phase = write_file(
        dir, "edits.phase",
        "1.0\t0\tmandatory\n1.0\t0\tdo_identity\n1.0\t0\tdo_insertion\n"
        "1.0\t0\tdo_deletion\n1.0\t0\tdo_replacement\n1.0\t0\tdo_transposition\n"
        "0.95\t0\tinsert_cost\n0.9\t0\tdelete_cost\n1.0\t0\treplace_cost\n"
        "0.6\t0\ttranspose_cost\n1.5\t0\tthreshold\n");
    english = build("en", "it\nwas\na\npeace\npiece\ncake\nand\ntest\nhouse\nthe\nof\n", phase);
    german = build("de", "das\nhaus\nund\nder\nkuchen\nstueck\n", phase);
    special = build("pizza", "pizza\nmargherita\nfunghi\nquattro\nstagioni\norder\n", phase);
    // Latin-1 words, for requests converted from UTF-8.
    french = build("fr", "caf\xe9\n\xe9l\xe8ve\nmaison\nle\n", phase);
    tech = build("tech", "hosues\npizza\n", phase);
    if (english.empty() || german.empty() || special.empty() || french.empty() || tech.empty())
      return;
    std::string bytes;
    for (int b = 0; b < 256; b++) {
      char line[32];
      std::snprintf(line, sizeof line, "0x%02X\t0x%04X\n", b, b);
      bytes += line;
    }
    chmap_config = write_file(dir, "chmap.cfg", "ISO_8859_1=" + write_file(dir, "latin1.txt", bytes) + "\n");
    // Upper case letters and their lower case, as the Unicode data has them.
    std::string data;
    for (int u = 0x41; u <= 0xDE; u++) {
      if ((u > 0x5A && u < 0xC0) || u == 0xD7) continue;
      char line[80];
      std::snprintf(line, sizeof line, "%04X;LETTER;Lu;0;L;;;;;N;;;;%04X;\n", u, u + 0x20);
      data += line;
    }
    unicode_data = write_file(dir, "UnicodeData.txt", data);
    tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z]"));
    tokenizer = (dir / "words.tkz").string();
    save_tokenizer_o(tokenizer.c_str(), tk);
    thread_speller *en = load_thread_speller(english.c_str(), 0);
    thread_speller *de = load_thread_speller(german.c_str(), 0);
    language_id *lid = multi_test::small_identifier(
        {{kGerman, {"haus", "und", "das"}}, {kEnglish, {"house", "the", "and"}}});
    thread_speller *primary[2] = {en, de};
    thread_speller *keyed[2] = {nullptr, nullptr};
    const int32_t ids[2] = {kEnglish, kGerman};
    multi_speller *ms = build_multi_speller(2, lid, primary, keyed, ids, tk);
    multi = (dir / "small.ms").string();
    const bool saved = save_multi_speller(multi.c_str(), ms) == 1;
    rm_multi_speller(ms, 0);
    rm_thread_speller(en, 0);
    rm_thread_speller(de, 0);
    rm_language_id(lid, 0);
    rm_tokenizer_o(tk, 0);
    std::string letters = "CASE_STANDARD\n";
    for (char c = 'A'; c <= 'Z'; c++) letters += std::string(1, c) + char(c - 'A' + 'a') + "\n";
    case_semantic = write_file(dir, "ascii.case", letters + "\n");
    first_trigger = save_words_automaton((dir / "first.fso").string(), {"pizza", "order"});
    next_trigger = save_words_automaton((dir / "next.fso").string(), {"margherita", "funghi"});
    built = saved;
  }
  std::string build(const std::string &name, const std::string &words, const std::string &phase) {
    const std::string list = write_file(dir, name + ".words", words);
    const std::string out = (dir / (name + ".speller")).string();
    const std::string tool = std::string(QUV_BUILD_ROOT) + "/bin/spelltool";
    const std::string command =
        tool + " build " + list + " " + phase + " " + out + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? out : std::string();
  }
};

// The parts must have been built (spelltool is a dependency of the suite).
#define QS_REQUIRE_PARTS() ASSERT_TRUE(qs_test::parts::get().built)

}  // namespace qs_test
