// segtool: the segmentation dictionaries and Unicode tokenizers from the
// command line (docs/segtool.md).
//
//   segtool cmdic LIST OUT [--latin TKZ]                 Chinese shortest-path tokenizer file
//   segtool kmdic OUT PATTERNS NAME=LIST... [--latin TKZ] Korean tokenizer file
//   segtool latin CFG OUT                                byte tokenizer of a grammar text
//   segtool tokenize [--fine] [--utf8] FILE              tokens of each standard-input line
//   segtool thai | unitok | vietnamese ...               (segtool_thai_vi.cpp)
//
// Errors print "ERROR: " and their message on the standard error stream and
// end with status 1 (usage errors with 2); OUT is written only when the
// whole input was taken.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "encodings/unicode/utf8_conv.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "fst/alp_dic_d143.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_dic.h"
#include "fst/layouts/at_l44_fso.h"
#include "fst/layouts/mul_dir_4.h"
#include "segment/c_mdic.h"
#include "segment/c_mdic_graph.h"
#include "segment/k_mdic.h"
#include "segment/spcmdic_tokenizer.h"
#include "segment/spkmdic_tokenizer.h"
#include "segment/thai_tkzo.h"
#include "segment/u_tokenizer_loader.h"
#include "tokenize/classifier.h"
#include "tokenize/gram_tokenizer.h"
#include "tokenize/tokenizer_o.h"
#include "tokenize/u_classifier.h"
#include "segtool_jp.h"
#include "segtool_chinese.h"
#include "segtool_thai_vi.h"

// The direct-access form of a word automaton: a step by unit is one cell
// read, where the editable lists search among thousands of first units.
// The editable object is released; null when the form cannot be made.
FSOBJECT *segtool_direct_form(FSOBJECT *fso) { return direct_form_word_fso(fso); }

int fail(const std::string &message) {
  std::fprintf(stderr, "ERROR: %s\n", message.c_str());
  return 1;
}

int usage() {
  std::fprintf(stderr,
               "usage: segtool cmdic LIST OUT [--latin TKZ]\n"
               "       segtool kmdic OUT PATTERNS NAME=LIST... [--latin TKZ]\n"
               "       segtool latin CFG OUT\n"
               "       segtool tokenize [--fine] [--utf8] FILE\n"
               "       segtool jmdic LIST OUT [--latin TKZ] [--euc FILE]\n"
               "       segtool jsegment DIC\n"
               "       segtool sentences [--separators] [FILE]\n"
               "       segtool cdic LIST|- OUT [--templates LIST] [--regex LIST] [--latin TKZ] [--predefined UTKZO]\n"
               "       segtool bytetok UTKZO OUT [--chmap FILE] [--encoding NAME]\n"
               "       segtool btokenize TKZ\n"
               "       segtool thai WORDS PUNCT OUT [--templates FILE]\n"
               "       segtool unitok LATIN OUT\n"
               "       segtool vietnamese LIST OUT [--templates FILE] [--regex FILE]\n");
  return 2;
}

std::u16string to_units(const std::string &utf8) {
  d_ustring *u = init_d_ustring(static_cast<uint32_t>(utf8.size()) + 1);
  utf8_to_ucs2_d_ustring(u, utf8.c_str());
  std::u16string out(reinterpret_cast<const char16_t *>(u->units), u->length);
  free_d_ustring(u);
  return out;
}

std::string to_utf8(const uint16_t *units) {
  d_string *s = init_d_string(64);
  ucs2_to_utf8_d_string(s, units);
  std::string out(s->buffer, s->length);
  free_d_string(s);
  return out;
}

namespace {

bool failed = false;

void report(int32_t level, const char *text) {
  if (level == KX_LEVEL_ERROR || level == KX_LEVEL_MEMORY) failed = true;
  if (level == KX_LEVEL_MESSAGE) return;
  const char *tag = level == KX_LEVEL_WARNING ? "WARNING" : "ERROR";
  std::fprintf(stderr, "%s: %s%s", tag, text ? text : "",
               text && *text && text[std::strlen(text) - 1] == '\n' ? "" : "\n");
}

std::vector<std::string> split_tabs(const std::string &line) {
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == '\t')
      fields.emplace_back();
    else
      fields.back().push_back(c);
  }
  return fields;
}

// A one-band acceptor over UCS-2 units (labels are the units).
FSOBJECT *unit_trie(AT_L44 **aut) {
  FSOBJECT *fso = new_graph_c_mdic();
  *aut = static_cast<AT_L44 *>(fso->fso_object);
  add_state_at_l44(*aut);
  return fso;
}

void sync_counts(FSOBJECT *fso, const AT_L44 *aut) {
  fso->nb_states = aut->nb_states;
  fso->nb_transitions = aut->nb_trans;
}

// Writes the tokenizer file, put in place whole (kx_write_file): the file
// kind, then the write slot's output.
int save_u_tokenizer(const char *path, int32_t file_kind, u_tokenizer_o *tk) {
  const bool ok = kx_write_file_with(path, [&](FILE *out) {
    kx_write_int32_t(out, file_kind);
    tk->write(tk, out);
    return !failed;
  }) != 0;
  return ok ? 0 : fail(std::string("cannot write ") + path);
}

tokenizer_o *latin_option(int argc, char **argv, int *last) {
  for (int k = 0; k + 1 < argc; ++k)
    if (std::strcmp(argv[k], "--latin") == 0) {
      *last = k;
      return load_tokenizer_o(argv[k + 1]);
    }
  *last = argc;
  return nullptr;
}

// ------------------------------------------------------------------ cmdic

int cmdic(int argc, char **argv) {
  if (argc < 2) return usage();
  int last = argc;
  tokenizer_o *latin = latin_option(argc, argv, &last);
  if (last != 2 && last != argc) return usage();
  if (failed) return 1;
  FILE *list = std::fopen(argv[0], "rb");
  if (list == nullptr) return fail(std::string("cannot open ") + argv[0]);
  AT_L44 *aut = nullptr;
  FSOBJECT *fso = unit_trie(&aut);
  std::unordered_map<std::string, int32_t> info_codes;
  std::vector<std::u16string> infos;
  std::unordered_map<std::u16string, bool> seen;
  d_string *path = init_d_string(64);
  FILE *freqs = nullptr;
  if (kx_tempfile(path, &freqs, nullptr) != 0) return fail("no temporary file for the frequencies");
  d_string *line = init_d_string(256);
  uint64_t number = 0, with_freq = 0;
  while (d_string_utf8_fgets(line, list)) {
    ++number;
    std::string text(line->buffer, line->length);
    if (text.empty()) continue;
    std::vector<std::string> f = split_tabs(text);
    f.resize(3);
    std::u16string word = to_units(f[0]);
    if (word.empty()) {
      std::fprintf(stderr, "ERROR: %s:%llu: empty word\n", argv[0], static_cast<unsigned long long>(number));
      failed = true;
      continue;
    }
    if (seen.count(word)) continue;  // the first line of a word holds
    seen[word] = true;
    auto it = info_codes.find(f[2]);
    int32_t code;
    if (it == info_codes.end()) {
      code = static_cast<int32_t>(infos.size()) + 2;
      info_codes[f[2]] = code;
      infos.push_back(to_units(f[2]));
    } else {
      code = it->second;
    }
    add_ustr_at_l44(aut, 0, reinterpret_cast<const uint16_t *>(word.c_str()), code);
    if (!f[1].empty() && f[0].find(',') == std::string::npos) {
      std::fprintf(freqs, "%s,%s\n", f[0].c_str(), f[1].c_str());
      ++with_freq;
    }
  }
  std::fclose(list);
  std::fclose(freqs);
  free_d_string(line);
  sync_counts(fso, aut);
  fso = segtool_direct_form(fso);
  if (fso == nullptr) return fail("the dictionary automaton could not be compiled");
  std::vector<const uint16_t *> raw;
  for (const auto &s : infos) raw.push_back(reinterpret_cast<const uint16_t *>(s.c_str()));
  c_mdic *dic = build_c_mdic(fso, raw.data(), static_cast<int32_t>(raw.size()));
  if (with_freq > 0) {
    u_classifier *front = init_u_classifier();
    front->cl = build_classifier_with_strings(path->buffer, 0, ',', 0);
    front->ref_count = 0;
    if (front->cl == nullptr) failed = true; else add_freq_info_c_mdic(dic, front);
    if (front->cl == nullptr) kx_free(front);
  }
  std::remove(path->buffer);
  free_d_string(path);
  if (latin != nullptr) {
    add_engl_info_c_mdic(dic, latin);
    latin->ref_count--;
  }
  u_tokenizer_o *tk = spcmdic_to_u_tokenizer_o(dic);
  dic->refcount = 1;
  int rc = failed ? 1 : save_u_tokenizer(argv[1], SPCMDIC_FILE_KIND, tk);
  if (rc == 0)
    std::fprintf(stderr, "%s: %zu words, %zu information strings, %llu frequencies\n", argv[1], seen.size(),
                 infos.size(), static_cast<unsigned long long>(with_freq));
  rm_u_tokenizer_o(tk, 0);
  return rc;
}

// ------------------------------------------------------------------ kmdic

// A word list: UTF-16 with a byte-order mark (the numbered-list reader), or
// UTF-8 lines.
FSOBJECT *word_list(const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) {
    fail(std::string("cannot open ") + path);
    return nullptr;
  }
  unsigned char mark[2] = {0, 0};
  size_t got = std::fread(mark, 1, 2, f);
  bool wide = got == 2 && ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF));
  std::rewind(f);
  FSOBJECT *fso = nullptr;
  if (wide) {
    AT_L44 *aut = dicnum_unicode_at_l44(f, '\t', 65536, 0);
    fso = aut != nullptr ? at_l44_to_fsobject(aut) : nullptr;
  } else {
    AT_L44 *aut = nullptr;
    fso = unit_trie(&aut);
    d_string *line = init_d_string(128);
    while (d_string_utf8_fgets(line, f)) {
      std::u16string word = to_units(std::string(line->buffer, line->length));
      if (!word.empty()) add_ustr_at_l44(aut, 0, reinterpret_cast<const uint16_t *>(word.c_str()), 5);
    }
    free_d_string(line);
    sync_counts(fso, aut);
  }
  std::fclose(f);
  return fso != nullptr ? segtool_direct_form(fso) : nullptr;
}

int kmdic(int argc, char **argv) {
  if (argc < 3) return usage();
  int last = argc;
  tokenizer_o *latin = latin_option(argc, argv, &last);
  if (last != argc && last != argc - 2) return usage();
  if (failed) return 1;
  FILE *patterns = std::fopen(argv[1], "rb");
  if (patterns == nullptr) return fail(std::string("cannot open ") + argv[1]);
  ALPH_O *alph = alp_dic_d143_to_alph_o(init_alp_dic_d143(16));
  AT_L44 *aut = init_at_l44(64);
  set_alph_o_at_l44(aut, alph);
  add_state_at_l44(aut);
  d_string *line = init_d_string(128);
  while (d_string_utf8_fgets(line, patterns)) {
    std::string text(line->buffer, line->length);
    // Blanks around and between the names count once.
    std::string norm;
    for (char c : text) {
      if (c == '\t') c = ' ';
      if (c == ' ' && (norm.empty() || norm.back() == ' ')) continue;
      norm.push_back(c);
    }
    while (!norm.empty() && norm.back() == ' ') norm.pop_back();
    if (!norm.empty()) add_path_string_at_l44(aut, 0, norm.c_str(), ' ', 5);
  }
  free_d_string(line);
  std::fclose(patterns);
  FSOBJECT *pattern = at_l44_to_fsobject(aut);
  std::vector<FSOBJECT *> dics;
  std::vector<std::string> names;
  for (int k = 2; k < last; ++k) {
    const char *eq = std::strchr(argv[k], '=');
    if (eq == nullptr || eq == argv[k]) return usage();
    FSOBJECT *fso = word_list(eq + 1);
    if (fso == nullptr) return 1;
    names.emplace_back(argv[k], static_cast<size_t>(eq - argv[k]));
    dics.push_back(fso);
  }
  std::vector<const char *> raw;
  for (const auto &n : names) raw.push_back(n.c_str());
  k_mdic *dic = build_k_mdic(static_cast<int32_t>(dics.size()), dics.data(), raw.data(), pattern);
  for (FSOBJECT *d : dics)
    if (d->ref_count == 0) d->rmO(d, 0);
  if (latin != nullptr) dic->ascii_tkzo = latin;
  u_tokenizer_o *tk = spkmdic_to_u_tokenizer_o(dic);
  dic->refcount = 1;
  int rc = failed ? 1 : save_u_tokenizer(argv[0], SPKMDIC_FILE_KIND, tk);
  rm_u_tokenizer_o(tk, 0);
  return rc;
}

// ------------------------------------------------------------------ latin

int latin(int argc, char **argv) {
  if (argc != 2) return usage();
  FILE *cfg = std::fopen(argv[0], "r");
  if (cfg == nullptr) return fail(std::string("cannot open ") + argv[0]);
  gram_tokenizer *g = read_ascii_gram_tokenizer(cfg);
  std::fclose(cfg);
  if (g == nullptr || failed) return 1;
  tokenizer_o *tk = gram_tokenizer_to_tokenizer_o(g);
  const int ok = kx_write_file_named_with(argv[1], [tk](const char *name) { return save_tokenizer_o(name, tk) && !failed; });
  rm_tokenizer_o(tk, tk->owner);
  return ok ? 0 : fail(std::string("cannot write ") + argv[1]);
}

// ------------------------------------------------------------------ tokenize

int tokenize(int argc, char **argv) {
  bool fine = false, utf8 = false;
  const char *file = nullptr;
  for (int k = 0; k < argc; ++k) {
    if (std::strcmp(argv[k], "--fine") == 0) fine = true;
    else if (std::strcmp(argv[k], "--utf8") == 0) utf8 = true;
    else if (file == nullptr) file = argv[k];
    else return usage();
  }
  if (file == nullptr) return usage();
  u_tokenizer_o *tk = load_u_tokenizer_o(file);
  if (tk == nullptr) return 1;
  if (fine && tk->kind == static_cast<uint32_t>(KMDIC_TYPE)) set_korean_fine_grain_u_tokenizer_o(tk, 1);
  utoken *token = get_token_u_tokenizer_o(tk);
  d_string *line = init_d_string(1024);
  d_ustring *units = init_d_ustring(1024);
  dl_tab *map = init_dl_tab(1024);
  std::string out;
  while (d_string_utf8_fgets(line, stdin)) {
    utf8_to_ucs2_map_d_ustring(units, map, line->buffer);
    for (utoken *t = first_token_u_tokenizer_o(tk, token, units->units); t != nullptr;
         t = next_token_u_tokenizer_o(tk, token, units->units)) {
      uint32_t start = t->start, end = t->end;
      if (utf8) {
        start = static_cast<uint32_t>(get_at_dl_tab(map, start));
        end = static_cast<uint32_t>(get_at_dl_tab(map, end));
      }
      out = std::to_string(start) + "\t" + std::to_string(end) + "\t" + to_utf8(t->text->units) + "\t" +
            to_utf8(t->info->units) + "\n";
      std::fputs(out.c_str(), stdout);
    }
    std::fputs("\n", stdout);
  }
  free_d_string(line);
  free_d_ustring(units);
  free_dl_tab(map);
  rm_token_u_tokenizer_o(tk, token, 0);
  rm_u_tokenizer_o(tk, 0);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

bool segtool_failed() { return failed; }

int main(int argc, char **argv) {
  set_pcatch(report);
  set_pmemcatch(report);
  if (argc < 2) return usage();
  const std::string command = argv[1];
  if (command == "cmdic") return cmdic(argc - 2, argv + 2);
  if (command == "kmdic") return kmdic(argc - 2, argv + 2);
  if (command == "latin") return latin(argc - 2, argv + 2);
  if (command == "tokenize") return tokenize(argc - 2, argv + 2);
  if (command == "jmdic") return segtool_jmdic(argc - 2, argv + 2);
  if (command == "jsegment") return segtool_jsegment(argc - 2, argv + 2);
  if (command == "sentences") return segtool_sentences(argc - 2, argv + 2);
  if (command == "cdic") return segtool_cdic(argc - 2, argv + 2);
  if (command == "bytetok") return segtool_bytetok(argc - 2, argv + 2);
  if (command == "btokenize") return segtool_btokenize(argc - 2, argv + 2);
  if (command == "thai") return segtool_thai(argc - 2, argv + 2);
  if (command == "unitok") return segtool_unitok(argc - 2, argv + 2);
  if (command == "vietnamese") return segtool_vietnamese(argc - 2, argv + 2);
  return usage();
}
