// The steps of a plain dictionary build from a text of analyses.
#include "morphology/mdic_text.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "morphology/mdic.h"
#include "morphology/mdic_kinds.h"
#include "morphology/mdic_stream.h"

namespace {

FILE *open_or_report(const std::string &path, const char *mode) {
  FILE *f = std::fopen(path.c_str(), mode);
  if (f == nullptr) {
    char text[1200];
    std::snprintf(text, sizeof text, "%s: cannot open file\n", path.c_str());
    kx_exception(KX_LEVEL_ERROR, text);
  }
  return f;
}

std::vector<std::string> lines_of(FILE *f) {
  std::vector<std::string> lines;
  std::string line;
  while (mdic_stream::read_line(f, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The word list's escapes for the bytes the list format reserves.
std::string escaped(const std::string &word) {
  std::string out;
  for (char c : word) {
    if (c == ',') out += "\\c";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out.push_back(c);
  }
  return out;
}

}  // namespace

mdic *build_mdic_from_text(const char *source, const char *work_dir,
                           const mdic_text_options *options) {
  FILE *in = open_or_report(source, "r");
  if (in == nullptr) return nullptr;
  std::vector<std::string> lines = lines_of(in);
  unsigned char *accents = nullptr;
  if (options->accent_table != nullptr) {
    std::rewind(in);
    FILE *extra = std::tmpfile();
    add_without_accents_morph(extra, in, options->accent_table);
    std::rewind(extra);
    for (auto &l : lines_of(extra)) lines.push_back(l);
    std::fclose(extra);
    accents = load_conf_remove_accent_tab(options->accent_table);
    if (accents == nullptr) {
      std::fclose(in);
      return nullptr;
    }
  }
  std::fclose(in);
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());

  const std::string sort_path = work_file_mdic_o(work_dir, source, ".sort");
  FILE *sorted = open_or_report(sort_path, "w");
  if (sorted == nullptr) {
    kx_free(accents);
    return nullptr;
  }
  for (const auto &l : lines) std::fprintf(sorted, "%s\n", l.c_str());
  std::fclose(sorted);
  // Forms of the second word list ("!" first) are looked up without their
  // "!": their codes are derived from the form that follows it.
  FILE *plain = std::tmpfile(), *bang = std::tmpfile();
  for (const auto &l : lines)
    std::fprintf(l[0] == '!' ? bang : plain, "%s\n", l.c_str() + (l[0] == '!' ? 1 : 0));
  std::rewind(plain);
  std::rewind(bang);
  FILE *coded = std::tmpfile(), *coded_bang = std::tmpfile();
  fact_pref_suf_morph(coded, plain);
  fact_pref_suf_morph(coded_bang, bang);
  std::fclose(plain);
  std::fclose(bang);
  std::rewind(coded_bang);
  std::string bang_line;
  while (mdic_stream::read_line(coded_bang, bang_line)) std::fprintf(coded, "!%s\n", bang_line.c_str());
  std::fclose(coded_bang);
  std::rewind(coded);

  // Items of one word, in line order, make its code line.
  std::vector<std::pair<std::string, std::string>> words;
  std::string line;
  while (mdic_stream::read_line(coded, line)) {
    const size_t comma = line.find(',');
    const std::string word = line.substr(0, comma), item = line.substr(comma + 1);
    if (!words.empty() && words.back().first == word) words.back().second += "," + item;
    else words.emplace_back(word, item);
  }
  std::fclose(coded);
  std::map<std::string, int32_t> numbers;
  std::vector<const std::string *> codes;
  const std::string word_path = work_file_mdic_o(work_dir, source, ".word");
  const std::string cod_path = work_file_mdic_o(work_dir, source, ".cod");
  FILE *wf = open_or_report(word_path, "w");
  if (wf == nullptr) {
    kx_free(accents);
    return nullptr;
  }
  uint64_t bytes = 0;
  for (const auto &[word, code] : words) {
    auto [it, fresh] = numbers.emplace(code, static_cast<int32_t>(codes.size()));
    if (fresh) {
      codes.push_back(&it->first);
      bytes += code.size() + 1;
    }
    std::fprintf(wf, "%s,%d\n", escaped(word).c_str(), it->second);
  }
  std::fclose(wf);
  FILE *cf = open_or_report(cod_path, "w+");
  if (cf == nullptr) {
    kx_free(accents);
    return nullptr;
  }
  std::fprintf(cf, "%zu\n%llu\n", codes.size(), static_cast<unsigned long long>(bytes));
  for (const std::string *c : codes) std::fprintf(cf, "%s\n", c->c_str());
  std::rewind(cf);

  FSOBJECT *fso = build_fso_mdic_o(word_path.c_str(), 1);
  mdic *md = fso != nullptr ? mk_mdic_from_fso_new(fso, cf, nullptr, 1, accents != nullptr)
                            : nullptr;
  std::fclose(cf);
  if (md == nullptr) {
    if (fso != nullptr) fso->rmO(fso, 0);
    kx_free(accents);
    return nullptr;
  }
  md->prefix_mode = 1;
  md->accent_mode = accents != nullptr ? 1 : 0;
  md->remove_accent_tab = accents;
  md->germanic = options->germanic;
  md->latin1 = options->latin1;
  return md;
}

int32_t direct_word_automaton_mdic(mdic *md) {
  if (md == nullptr || md->fso == nullptr || md->fso->type != FSO_TYPE_AT_L13) return 0;
  FSOBJECT *direct = at_l13_fso_to_at_dir_13_fso(md->fso);
  if (direct == nullptr) return 0;
  md->fso->rmO(md->fso, 0);
  md->fso = direct;
  return 1;
}

FSOBJECT *make_german_normalizer_mdic() {
  TR_L143 *tr = init_tr_l143(4);
  if (tr == nullptr) return nullptr;
  tr->output_type = TR_L143_OUT_CHAR;
  add_state_tr_l143(tr);  // 0: between characters
  add_state_tr_l143(tr);  // 1: after the lead byte C3 of U+00C0 to U+00FF
  tr->state[0].type = 5;
  bool ok = true;
  for (uint32_t b = 1; b < 256 && ok; ++b) {
    const uint32_t lower = b >= 'A' && b <= 'Z' ? b + 32 : b;
    ok = add_tr_trl143_ordered(tr, 0, b, lower, b == 0xC3 ? 1 : 0) != nullptr;
  }
  for (uint32_t b = 0x80; b < 0xC0 && ok; ++b) {
    // Ä Ö Ü (C3 84, C3 96, C3 9C) become ä ö ü (C3 A4, C3 B6, C3 BC).
    const uint32_t out = b == 0x84 || b == 0x96 || b == 0x9C ? b + 0x20 : b;
    ok = add_tr_trl143_ordered(tr, 1, b, out, 0) != nullptr;
  }
  FSOBJECT *fso = ok ? tr_l143_to_fsobject(tr) : nullptr;
  if (fso == nullptr) free_tr_l143(tr);
  return fso;
}
