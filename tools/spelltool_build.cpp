// spelltool build and suggest.
#include "spelltool_build.h"

#include "spelltool.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/alphabet_from_unicode.h"
#include "encodings/unicode/unicode_db.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/jeepsort.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/layouts/tr_lt113.h"
#include "fst/layouts/tr_lt114.h"
#include "grammar/gene_map/gene_map.h"
#include "grammar/gene_map/gene_map_fso.h"
#include "spell/speller/cost_phases.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_core.h"
#include "spell/speller/suggest_flow.h"

namespace {

gene_map_fso *learn_map(const std::vector<std::string> &words, FILE *codes) {
  gene_map *learnt = nullptr;
  if (codes != nullptr) {
    learnt = generalize_map_file(codes, '-');
  } else {
    // One example per byte the words use: every byte codes as itself.
    bool used[256] = {};
    for (const std::string &w : words)
      for (unsigned char c : w) used[c] = true;
    std::string lines;
    for (int c = 1; c < 256; ++c)
      if (used[c] && c != ' ' && c != '\n' && c != '\t' && c != '\r')
        lines += std::string(1, static_cast<char>(c)) + " " + std::string(1, static_cast<char>(c)) + "\n";
    FILE *f = tmpfile();
    if (f == nullptr) return nullptr;
    fwrite(lines.data(), 1, lines.size(), f);
    rewind(f);
    learnt = generalize_map_file(f, '-');
    p_fclose(f);
  }
  if (learnt == nullptr) return nullptr;
  gene_map_fso *map = gene_map_to_gene_map_fso(learnt);
  rm_gene_map(learnt, 0);
  return map;
}

// The (byte, code) paths of the words, in TR_L143, minimal.
TR_L143 *paths_of(const std::vector<std::string> &words, gene_map_fso *map) {
  std::vector<std::string> pairs;
  pairs.reserve(words.size());
  d_string *out = init_d_string(100);
  d_string *scratch = init_d_string(100);
  for (const std::string &w : words) {
    apply_to_string_gene_map_fso(out, w.c_str(), map, 1, scratch);
    const char *code = get_buff_d_string(out);
    const size_t n = strlen(code);
    std::string p;
    for (size_t i = 0; i < w.size(); ++i) {
      p += w[i];
      p += i < n ? code[i] : w[i];
    }
    pairs.push_back(std::move(p));
  }
  free_d_string(out);
  free_d_string(scratch);
  return pair_paths_spelltool(std::move(pairs));
}

}  // namespace

TR_L143 *pair_paths_spelltool(std::vector<std::string> pairs) {
  // Sorted, so that a trie is laid out with one stack of the path shared
  // with the previous string.
  std::sort(pairs.begin(), pairs.end(), [](const std::string &a, const std::string &b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
  });
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  TR_L143 *tr = init_tr_l143(1000);
  if (tr == nullptr) return nullptr;
  add_state_tr_l143(tr);
  std::vector<uint32_t> path{0};
  std::string previous;
  for (const std::string &p : pairs) {
    size_t common = 0;
    while (common + 1 < p.size() && common + 1 < previous.size() && p[common] == previous[common] &&
           p[common + 1] == previous[common + 1])
      common += 2;
    path.resize(common / 2 + 1);
    for (size_t i = common; i + 1 < p.size(); i += 2) {
      const uint32_t next = add_state_tr_l143(tr) - 1;
      add_tr_trl143_ordered(tr, path.back(), static_cast<unsigned char>(p[i]),
                            static_cast<unsigned char>(p[i + 1]), next);
      path.push_back(next);
    }
    tr->state[path.back()].type = TR_L143_FINAL;
    previous = p;
  }
  gmnm_tr_l143(tr, 1, nullptr, nullptr, nullptr);
  prune_tr_l143(tr);
  return tr;
}

AT_DIR_13 *word_dictionary_spelltool(const std::vector<std::string> &words) {
  AT_L13 *aut = init_at_l13(1000);
  if (aut == nullptr) return nullptr;
  add_state_atl13(aut);
  for (const std::string &w : words) add_path_tree_atl13(aut, 0, w.c_str(), 5);
  gmnm_atl13(aut, 1, nullptr, nullptr);
  AT_DIR_13 *dir = at_l13_to_at_dir_13(aut, nullptr, 0);
  rm_at_l13(aut, 0);
  return dir;
}

FSOBJECT *packed_fsobject_spelltool(TR_L143 *tr, const std::vector<std::string> &words) {
  if (tr == nullptr) return nullptr;
  FSOBJECT *packed = nullptr;
  // TR_LT113 marks a state's end with byte 254 and a final state with 255:
  // words that use either go to TR_LT114 instead.
  bool reserved = false;
  for (const std::string &w : words)
    for (unsigned char c : w) reserved = reserved || c >= 254;
  if (!reserved) {
    if (TR_LT113 *narrow = tr_l143_2_tr_lt113(tr)) packed = tr_lt113_to_fsobject(narrow);
  } else if (TR_LT114 *wide = tr_l143_to_tr_lt114(tr)) {
    packed = tr_lt114_to_fsobject(wide);
  }
  rm_tr_l143(tr, 0);
  return packed;
}

speller_core *build_core_spelltool(const std::vector<std::string> &words, FILE *codes,
                                   std::string *error) {
  if (words.empty()) {
    *error = "the word list holds no word";
    return nullptr;
  }
  gene_map_fso *map = learn_map(words, codes);
  if (map == nullptr) {
    *error = "the character map cannot be learnt";
    return nullptr;
  }
  FSOBJECT *main = packed_fsobject_spelltool(paths_of(words, map), words);
  if (main == nullptr) {
    rm_gene_map_fso(map, 0);
    *error = "the main automaton cannot be built";
    return nullptr;
  }
  // The map's deletion byte marks a silent letter in the codes.
  if (codes != nullptr) main->props(main)->epsilon[1] = '-';
  AT_DIR_13 *fcheck = word_dictionary_spelltool(words);
  speller_core *core = make_speller_core(main, map, nullptr, fcheck);
  if (core != nullptr) core->checking_complete = fcheck != nullptr ? 1 : 0;
  return core;
}

accentuated_char *latin1_alphabet_spelltool(const char *unicode_data) {
  unicode_db *db = load_from_txt_unicode_db(unicode_data);
  if (db == nullptr) return nullptr;
  uint16_t codes[256];
  for (int b = 0; b < 256; ++b) codes[b] = static_cast<uint16_t>(b);
  d_string *block = init_d_string(4096);
  alphabet_block_unicode_db(block, codes, db);
  rm_unicode_db(db, 0);
  FILE *f = tmpfile();
  accentuated_char *alphabet = nullptr;
  if (f != nullptr) {
    fwrite(get_buff_d_string(block), 1, block->length, f);
    rewind(f);
    alphabet = read_from_alphabet_file(f);
    p_fclose(f);
  }
  free_d_string(block);
  return alphabet;
}

// ---------------------------------------------------------------------------
// The commands

namespace {

const char *const kUnicodeData = "/usr/share/unicode/UnicodeData.txt";

}  // namespace

bool read_words_spelltool(const char *path, std::vector<std::string> *words) {
  FILE *in = fopen(path, "rb");
  if (in == nullptr) return false;
  d_string *line = init_d_string(100);
  while (d_string_fgets(line, in)) {
    if (line->length > 0) words->emplace_back(get_buff_d_string(line), line->length);
  }
  free_d_string(line);
  p_fclose(in);
  std::sort(words->begin(), words->end());
  words->erase(std::unique(words->begin(), words->end()), words->end());
  return true;
}

namespace {

int usage_build() {
  fputs("usage: spelltool build [--codes TABLE] [--unicode UNICODEDATA] WORDS PHASES... OUT\n",
        stderr);
  return 2;
}

}  // namespace

namespace {

int build_command(int argc, char **argv) {
  const char *codes_path = nullptr;
  const char *unicode = kUnicodeData;
  int i = 0;
  for (; i < argc && strncmp(argv[i], "--", 2) == 0; ++i) {
    if (strcmp(argv[i], "--codes") == 0 && i + 1 < argc) {
      codes_path = argv[++i];
    } else if (strcmp(argv[i], "--unicode") == 0 && i + 1 < argc) {
      unicode = argv[++i];
    } else {
      return usage_build();
    }
  }
  if (argc - i < 3) return usage_build();
  const char *words_path = argv[i];
  const char *out = argv[argc - 1];
  std::vector<std::string> words;
  if (!read_words_spelltool(words_path, &words)) {
    return spelltool_fail(std::string("cannot open ") + words_path);
  }
  FILE *codes = nullptr;
  if (codes_path != nullptr && (codes = fopen(codes_path, "r")) == nullptr) {
    return spelltool_fail(std::string("cannot open ") + codes_path);
  }
  std::string error;
  speller_core *core = build_core_spelltool(words, codes, &error);
  if (codes != nullptr) p_fclose(codes);
  if (core == nullptr) {
    return spelltool_fail(error);
  }
  speller *sp = new_speller();
  set_core_speller(sp, core);
  sp->alphabet = latin1_alphabet_spelltool(unicode);
  if (sp->alphabet == nullptr) {
    rm_speller(sp, 0);
    return spelltool_fail(std::string("cannot read the alphabet from ") + unicode);
  }
  for (int k = i + 1; k < argc - 1; ++k) {
    FILE *in = fopen(argv[k], "r");
    if (in == nullptr) {
      rm_speller(sp, 0);
      return spelltool_fail(std::string("cannot open ") + argv[k]);
    }
    speller_phase *phase = read_ascii_speller_phase(in);
    p_fclose(in);
    if (phase == nullptr) {
      rm_speller(sp, 0);
      return 1;
    }
    set_phase_speller(sp, phase, static_cast<uint32_t>(k - i - 1));
  }
  const int32_t saved = save_speller(out, sp);
  rm_speller(sp, 0);
  if (saved == 0) {
    return spelltool_fail(std::string("cannot write ") + out);
  }
  return 0;
}

int suggest_command(int argc, char **argv) {
  if (argc != 1) {
    fputs("usage: spelltool suggest SPELLER < WORDS\n", stderr);
    return 2;
  }
  speller *sp = load_speller(argv[0]);
  if (sp == nullptr) return 1;
  d_string *line = init_d_string(100);
  d_string *text = init_d_string(100);
  dl_tab *offsets = init_dl_tab(20);
  df_tab *costs = init_df_tab(20);
  editd_float_engine *engine = init_editd_float_engine(50, 50);
  while (d_string_fgets(line, stdin)) {
    const char *word = get_buff_d_string(line);
    if (*word == 0) continue;
    const uint32_t n = suggest_correction_with_cost_speller(text, offsets, costs, 0, word, sp,
                                                            nullptr, engine);
    fputs(word, stdout);
    for (uint32_t k = 0; k < n; ++k)
      printf("\t%s %.4f", get_buff_d_string(text) + get_at_dl_tab(offsets, k), costs->cells[k]);
    fputc('\n', stdout);
  }
  free_editd_float_engine(engine);
  free_df_tab(costs);
  free_dl_tab(offsets);
  free_d_string(text);
  free_d_string(line);
  rm_speller(sp, 0);
  return 0;
}

const spelltool_command_entry build_entry("build",
                                          "[--codes TABLE] [--unicode UNICODEDATA] WORDS PHASES... OUT",
                                          build_command);
const spelltool_command_entry suggest_entry("suggest", "SPELLER < WORDS", suggest_command);

}  // namespace
