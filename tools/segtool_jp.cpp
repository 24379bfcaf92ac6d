#include "segtool_jp.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "encodings/cjk/euc_table.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "segment/c_mdic_graph.h"
#include "segment/j_mdic.h"
#include "segment/j_segment.h"
#include "segment/jp_sp_tokenizer.h"
#include "segment/u_sentence_tkzo.h"
#include "tokenize/classifier.h"
#include "tokenize/tokenizer_o.h"
#include "tokenize/u_classifier.h"

namespace {

// OUT put in place whole by kx_write_file: written whole or not at all.
template <typename Write>
int write_whole(const char *path, Write write) {
  const bool ok = kx_write_file_with(path, [&](FILE *out) {
    write(out);
    return true;
  }) != 0;
  return ok ? 0 : fail(std::string("cannot write ") + path);
}

bool ends_with(const std::string &s, const char *tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

int segtool_jmdic(int argc, char **argv) {
  if (argc < 2) return usage();
  const char *latin_path = nullptr, *euc_path = nullptr;
  for (int k = 2; k < argc; k += 2) {
    if (k + 1 >= argc) return usage();
    if (std::strcmp(argv[k], "--latin") == 0)
      latin_path = argv[k + 1];
    else if (std::strcmp(argv[k], "--euc") == 0)
      euc_path = argv[k + 1];
    else
      return usage();
  }
  euc_table *euc = nullptr;
  if (euc_path != nullptr) {
    FILE *f = std::fopen(euc_path, "rb");
    if (f == nullptr) return fail(std::string("cannot open ") + euc_path);
    euc = read_euc_table(f);
    std::fclose(f);
    if (euc == nullptr) return fail(std::string("no EUC table in ") + euc_path);
  } else {
    // An empty table: every code converts to itself.
    FILE *none = tmpfile();
    euc = none != nullptr ? build_euc_table(none) : nullptr;
    if (none != nullptr) std::fclose(none);
    if (euc == nullptr) return fail("no EUC table");
  }
  tokenizer_o *latin = nullptr;
  if (latin_path != nullptr && (latin = load_tokenizer_o(latin_path)) == nullptr) {
    rm_euc_table(euc);
    return fail(std::string("cannot load ") + latin_path);
  }
  FILE *list = std::fopen(argv[0], "rb");
  if (list == nullptr) return fail(std::string("cannot open ") + argv[0]);
  FSOBJECT *fso = new_graph_c_mdic();
  auto *aut = static_cast<AT_L44 *>(fso->fso_object);
  add_state_at_l44(aut);
  std::unordered_map<std::u16string, int32_t> info_codes;
  std::vector<std::u16string> infos;
  std::unordered_map<std::u16string, bool> seen;
  d_string *weights_path = init_d_string(64);
  FILE *weights = nullptr;
  if (kx_tempfile(weights_path, &weights, nullptr) != 0) return fail("no temporary file for the weights");
  d_string *line = init_d_string(256);
  uint64_t number = 0, with_weight = 0;
  bool bad = false;
  while (d_string_utf8_fgets(line, list)) {
    ++number;
    std::string text(line->buffer, line->length);
    if (text.empty()) continue;
    std::vector<std::string> f(1);
    for (char c : text) {
      if (c == '\t') f.emplace_back(); else f.back().push_back(c);
    }
    f.resize(3);
    std::u16string word = to_units(f[0]);
    if (word.empty()) {
      std::fprintf(stderr, "ERROR: %s:%llu: empty word\n", argv[0], static_cast<unsigned long long>(number));
      bad = true;
      continue;
    }
    if (seen.count(word)) continue;  // the first line of a word holds
    seen[word] = true;
    std::u16string info = to_units(f[2]);
    auto it = info_codes.find(info);
    int32_t code;
    if (it == info_codes.end()) {
      code = static_cast<int32_t>(infos.size()) + 2;
      info_codes[info] = code;
      infos.push_back(info);
    } else {
      code = it->second;
    }
    add_ustr_at_l44(aut, 0, reinterpret_cast<const uint16_t *>(word.c_str()), code);
    if (!f[1].empty() && f[0].find(',') == std::string::npos) {
      std::fprintf(weights, "%s,%s\n", f[0].c_str(), f[1].c_str());
      ++with_weight;
    }
  }
  std::fclose(list);
  std::fclose(weights);
  free_d_string(line);
  fso->nb_states = aut->nb_states;
  fso->nb_transitions = aut->nb_trans;
  // Walked a cell at a time: the editable lists search among thousands of
  // first units at nearly every step.
  fso = segtool_direct_form(fso);
  if (fso == nullptr) {
    rm_euc_table(euc);
    std::remove(weights_path->buffer);
    return fail("the dictionary automaton could not be compiled");
  }
  std::vector<const uint16_t *> raw;
  for (const auto &s : infos) raw.push_back(reinterpret_cast<const uint16_t *>(s.c_str()));
  j_mdic *dic = build_j_mdic(fso, raw.data(), static_cast<uint32_t>(raw.size()), euc);
  rm_euc_table(euc);
  if (with_weight > 0) {
    u_classifier *front = init_u_classifier();
    front->cl = build_classifier_with_strings(weights_path->buffer, 0, ',', 0);
    if (front->cl == nullptr) {
      bad = true;
      kx_free(front);
    } else {
      front->ref_count = 1;
      dic->weight_cls = front;
    }
  }
  std::remove(weights_path->buffer);
  free_d_string(weights_path);
  dic->ascii_tkzo = latin;  // the dictionary's holding
  int rc = 1;
  if (!bad) {
    if (ends_with(argv[1], ".jmd")) {
      rc = write_whole(argv[1], [&](FILE *out) {
        write_file_type(out, KX_FAMILY_ENGINE, JMDIC_FILE_TYPE);
        write_j_mdic(out, dic);
      });
    } else {
      u_tokenizer_o *tk = spjmdic_to_u_tokenizer_o(dic);
      rc = write_whole(argv[1], [&](FILE *out) {
        kx_write_int32_t(out, SPJMDIC_FILE_KIND);
        tk->write(tk, out);
      });
      tk->release(tk, 0);  // gives back the tokenizer's holding
    }
  }
  if (rc == 0)
    std::fprintf(stderr, "%s: %zu words, %zu information strings, %llu weights\n", argv[1], seen.size(),
                 infos.size(), static_cast<unsigned long long>(with_weight));
  rm_j_mdic(dic);
  return rc;
}

int segtool_jsegment(int argc, char **argv) {
  if (argc != 1) return usage();
  j_mdic *dic = load_j_mdic(argv[0]);
  if (dic == nullptr) return 1;
  d_string *line = init_d_string(1024);
  d_ustring *units = init_d_ustring(1024), *word = init_d_ustring(64), *info = init_d_ustring(64);
  dl_tab *table = init_dl_tab(256);
  std::string out;
  while (d_string_utf8_fgets(line, stdin)) {
    utf8_to_ucs2_d_ustring(units, line->buffer);
    const uint32_t n = j_segment_ustring(table, units, dic);
    for (uint32_t k = 0; k < n; ++k) {
      clear_d_ustring(word);
      clear_d_ustring(info);
      get_wdstr_j_segment_ustring(word, units, table, k);
      get_wddicinfo_j_segment_ustring(info, units, table, k, dic);
      out = std::to_string(get_wdspos_j_segment_ustring(table, k)) + "\t" +
            std::to_string(get_wdepos_j_segment_ustring(table, k)) + "\t" + to_utf8(word->units) + "\t" +
            to_utf8(info->units) + "\n";
      std::fputs(out.c_str(), stdout);
    }
    std::fputs("\n", stdout);
  }
  free_dl_tab(table);
  free_d_ustring(info);
  free_d_ustring(word);
  free_d_ustring(units);
  free_d_string(line);
  rm_j_mdic(dic);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int segtool_sentences(int argc, char **argv) {
  bool keep = false;
  const char *file = nullptr;
  for (int k = 0; k < argc; ++k) {
    if (std::strcmp(argv[k], "--separators") == 0) keep = true;
    else if (file == nullptr) file = argv[k];
    else return usage();
  }
  FILE *in = file != nullptr ? std::fopen(file, "rb") : stdin;
  if (in == nullptr) return fail(std::string("cannot open ") + file);
  std::string bytes;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
  if (in != stdin) std::fclose(in);
  d_ustring *text = init_d_ustring(static_cast<uint32_t>(bytes.size()) + 1);
  utf8_to_ucs2_d_ustring(text, bytes.c_str());
  u_sentence_token *s = init_u_sentence_token();
  std::string out;
  for (u_sentence_token *t = first_u_sentence_token_1(s, text->units, nullptr, keep ? 1 : 0); t != nullptr;
       t = next_u_sentence_token_1(s, text->units, nullptr, keep ? 1 : 0)) {
    // One line per sentence: line breaks and tabs inside are written escaped.
    std::string body;
    for (char c : to_utf8(get_buff_u_sentence_token(t))) {
      if (c == '\n') body += "\\n";
      else if (c == '\r') body += "\\r";
      else if (c == '\t') body += "\\t";
      else if (c == '\\') body += "\\\\";
      else body += c;
    }
    out = std::to_string(t->start) + "\t" + std::to_string(t->end) + "\t" + std::to_string(t->consumed) + "\t" +
          body + "\n";
    std::fputs(out.c_str(), stdout);
  }
  rm_u_sentence_token(nullptr, s, 0);
  free_d_ustring(text);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
