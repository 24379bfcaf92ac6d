#include "segment/cutf8_build.h"

#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/t_sort.h"
#include "foundation/utoken.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/gmnm_fso.h"
#include "fst/union_fso.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/dicnum.h"
#include "grammar/treg/treg.h"
#include "segment/cutf8.h"
#include "segment/segment_common.h"
#include "segment/u_tokenizer_loader.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint32_t kSortBudget = 10000000;

void release(FSOBJECT *fso) {
  if (fso != nullptr && fso->rmO != nullptr) fso->rmO(fso, 0);
}

// A line without its end; false at the end of the stream.
bool read_line(FILE *f, std::string &line) {
  line.clear();
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return c != EOF || !line.empty();
}

void report_line(const char *format, const std::string &line) {
  char text[4200];
  std::snprintf(text, sizeof text, format, line.c_str());
  pup_exeption(KX_LEVEL_ERROR, text);
}

// The info table of a build: texts numbered in order of first use.
struct info_table {
  d_strings *strings;
  std::unordered_map<std::string, int32_t> numbers;
  int32_t number(const std::string &text) {
    auto it = numbers.find(text);
    if (it != numbers.end()) return it->second;
    const int32_t n = static_cast<int32_t>(get_nb_strings_d_strings(strings));
    set_at_d_strings(strings, static_cast<uint32_t>(n), text.c_str());
    numbers.emplace(text, n);
    return n;
  }
};

// The word as the numbered-list reader takes it back (format 4: the word
// before the last separator, backslash escapes).
std::string escaped(const std::string &word) {
  std::string out;
  for (char c : word) {
    if (c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

void write_entry(FILE *out, const std::string &word, int32_t number) {
  std::fprintf(out, "%s,%d\n", escaped(word).c_str(), number);
}

// Step 3: the sorted dictionary, one line per word with its tags joined.
bool combine_dictionary(FILE *out, const std::string &sorted, info_table &infos) {
  FILE *in = std::fopen(sorted.c_str(), "r");
  if (in == nullptr) {
    report_path("%s: cannot open file\n", sorted.c_str());
    return false;
  }
  std::string line, word, tags;
  bool have = false;
  while (read_line(in, line)) {
    if (line.empty()) continue;
    const size_t comma = line.rfind(',');
    if (comma == std::string::npos) {
      report_line("can't parse the line in dictionary: %s\n", line);
      continue;
    }
    std::string w = line.substr(0, comma), tag = line.substr(comma + 1);
    if (have && w == word) {
      tags += "," + tag;
      continue;
    }
    if (have) write_entry(out, word, infos.number(tags));
    word = w;
    tags = tag;
    have = true;
  }
  if (have) write_entry(out, word, infos.number(tags));
  std::fclose(in);
  return true;
}

// Step 4: template lines, each with its own info.
bool combine_templates(FILE *out, const char *path, info_table &infos) {
  FILE *in = std::fopen(path, "r");
  if (in == nullptr) {
    report_path("%s: cannot open file\n", path);
    return false;
  }
  std::string line;
  while (read_line(in, line)) {
    if (line.empty()) continue;
    const size_t comma = line.rfind(',');
    if (comma == std::string::npos) {
      report_line("can't parse the line in template: %s\n", line);
      continue;
    }
    write_entry(out, line.substr(0, comma), infos.number(line.substr(comma + 1)));
  }
  std::fclose(in);
  return true;
}

// Step 5: the first line of each word only.
bool first_lines(const std::string &from, const std::string &to) {
  FILE *in = std::fopen(from.c_str(), "r");
  FILE *out = in != nullptr ? std::fopen(to.c_str(), "w") : nullptr;
  if (out == nullptr) {
    if (in != nullptr) std::fclose(in);
    report_path("%s: cannot open file\n", to.c_str());
    return false;
  }
  std::unordered_set<std::string> seen;
  std::string line;
  while (read_line(in, line)) {
    const size_t comma = line.rfind(',');
    if (seen.insert(line.substr(0, comma)).second) std::fprintf(out, "%s\n", line.c_str());
  }
  std::fclose(in);
  return std::fclose(out) == 0;
}

FSOBJECT *numbered_automaton(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "r");
  if (f == nullptr) {
    report_path("%s: cannot open file\n", path.c_str());
    return nullptr;
  }
  set_no_dicnum_trace(1);
  AT_L13 *aut = dicnum_aut(f, ',', DICNUM_DEFAULT_BLOCK, 4);
  set_no_dicnum_trace(0);
  std::fclose(f);
  return aut != nullptr ? at_l13_to_fsobject(aut) : nullptr;
}

void set_regex_types(FSOBJECT *fso, int32_t type) {
  fso_cursor cursor(fso);
  fso_each_state(fso, cursor, [&](uint32_t s) {
    if (fso->stateType(fso, s) == 5) fso->setStateType(fso, s, type);
  });
}

}  // namespace

FSOBJECT *united_minimal_fso(FSOBJECT *a, FSOBJECT *b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  FSOBJECT *joined = union_fso(a, b);
  release(a);
  release(b);
  if (joined == nullptr) return nullptr;
  FSOBJECT *minimal = gmnm_standard_fsobject(joined);
  release(joined);
  return minimal;
}

bool regex_list_fso(const char *path, const std::function<int32_t(const std::string &)> &number, FSOBJECT **out) {
  *out = nullptr;
  FILE *in = std::fopen(path, "r");
  if (in == nullptr) {
    report_path("%s: cannot open file\n", path);
    return false;
  }
  FSOBJECT *all = nullptr;
  std::string line;
  bool ok = true;
  while (ok && read_line(in, line)) {
    if (line.empty()) continue;
    const size_t comma = line.rfind(',');
    if (comma == std::string::npos) {
      report_line("can't parse the line in regex: %s\n", line);
      continue;
    }
    FSOBJECT *one = regex_to_fso_treg(line.substr(0, comma).c_str(), nullptr, nullptr, nullptr);
    if (one == nullptr) {
      report_line("can't parse the line in regex: %s\n", line);
      continue;
    }
    set_regex_types(one, number(line.substr(comma + 1)) + 1);
    all = united_minimal_fso(all, one);
    ok = all != nullptr;
  }
  std::fclose(in);
  *out = all;
  return ok;
}

namespace {

// The direct-access form of a byte automaton where it can be made: every
// step is one table read.
FSOBJECT *direct_form(FSOBJECT *fso) {
  FSOBJECT *direct = at_l13_fso_to_at_dir_13_fso(fso);
  if (direct == nullptr) return fso;
  release(fso);
  return direct;
}

chinese_utf8_dictionary *build(const char *dictionary_list, const char *template_list, const char *regex_list,
                               chinese_utf8_dictionary *predefined, const char *ascii_tokenizer,
                               const char *work_dir) {
  const std::string dir = work_dir != nullptr ? work_dir : ".";
  const std::string sorted = dir + "/kxdic.sort.txt", combined = dir + "/kxdic.combined.txt",
                    unique = dir + "/kxdic.combined.sort.txt";
  if (dictionary_list != nullptr && !t_sort(dictionary_list, sorted.c_str(), T_SORT_STRING, 0, 1, kSortBudget))
    return nullptr;
  FILE *out = std::fopen(combined.c_str(), "w");
  if (out == nullptr) {
    pup_exeption(KX_LEVEL_ERROR, "can't open kxdic.combined.txt");
    return nullptr;
  }
  chinese_utf8_dictionary *dic = init_chinese_utf8_dictionary();
  info_table infos{dic->infos, {}};
  if (predefined != nullptr)
    for (int32_t i = 0; i < predefined->info_count; ++i) {
      const std::string text = info_of_type_chinese_utf8_dictionary(predefined, i + 1);
      set_at_d_strings(dic->infos, static_cast<uint32_t>(i), text.c_str());
      infos.numbers.emplace(text, i);
    }
  bool ok = dictionary_list == nullptr || combine_dictionary(out, sorted, infos);
  ok = ok && (template_list == nullptr || combine_templates(out, template_list, infos));
  ok = std::fclose(out) == 0 && ok;
  // Over a predefined tokenizer every line counts; alone, a word's first
  // line holds.
  const std::string &words = predefined != nullptr ? combined : unique;
  ok = ok && (predefined != nullptr || first_lines(combined, unique));
  FSOBJECT *fso = ok ? numbered_automaton(words) : nullptr;
  ok = fso != nullptr;
  FSOBJECT *expressions = nullptr;
  ok = ok && (regex_list == nullptr ||
              regex_list_fso(regex_list, [&](const std::string &info) { return infos.number(info); }, &expressions));
  if (ok) {
    fso = united_minimal_fso(fso, expressions);
    expressions = nullptr;
    if (fso != nullptr && predefined != nullptr) {
      predefined->dictionary->ref_count++;
      fso = united_minimal_fso(fso, predefined->dictionary);
    }
    ok = fso != nullptr;
  }
  release(expressions);
  if (ok) {
    fso = direct_form(fso);
    fso->ref_count++;
    dic->dictionary = fso;
    dic->info_count = static_cast<int32_t>(get_nb_strings_d_strings(dic->infos));
    index_first_units_chinese_utf8_dictionary(dic);
  } else {
    release(fso);
  }
  if (ok && ascii_tokenizer != nullptr) {
    dic->ascii = load_tokenizer_o(ascii_tokenizer);
    ok = dic->ascii != nullptr;
    if (ok) dic->ascii->ref_count++;
  }
  if (!ok) {
    rm_chinese_utf8_dictionary(dic, 0);
    return nullptr;
  }
  return dic;
}

}  // namespace

chinese_utf8_dictionary *build_chinese_utf8_dictionary(const char *dictionary_list, const char *template_list,
                                                       const char *regex_list, const char *ascii_tokenizer,
                                                       const char *work_dir) {
  return build(dictionary_list, template_list, regex_list, nullptr, ascii_tokenizer, work_dir);
}

chinese_utf8_dictionary *build_chinese_utf8_dictionary_with_predefined_dic(
    const char *dictionary_list, const char *template_list, const char *regex_list, const char *predefined,
    const char *ascii_tokenizer, const char *work_dir) {
  if (predefined == nullptr)
    return build_chinese_utf8_dictionary(dictionary_list, template_list, regex_list, ascii_tokenizer, work_dir);
  u_tokenizer_o *saved = load_u_tokenizer_o(predefined);
  if (saved == nullptr) return nullptr;
  if (saved->kind != static_cast<uint32_t>(CUTF8_KIND)) {
    report_path("%s: not a Chinese UTF-8 dictionary tokenizer\n", predefined);
    rm_u_tokenizer_o(saved, saved->owner);
    return nullptr;
  }
  chinese_utf8_dictionary *dic =
      build(dictionary_list, template_list, regex_list, static_cast<chinese_utf8_dictionary *>(saved->object),
            ascii_tokenizer, work_dir);
  rm_u_tokenizer_o(saved, saved->owner);
  return dic;
}
