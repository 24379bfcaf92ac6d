// Building the Vietnamese tokenizer from text lists.
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "segment/thai_vi_support.h"
#include "foundation/t_sort.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "segment/c_mdic_graph.h"
#include "segment/cutf8_build.h"
#include "segment/thai_tkzo.h"
#include "segment/vietnamese_tkzo.h"

namespace {


void report_line(const char *format, const std::string &line) {
  char text[1200];
  std::snprintf(text, sizeof text, format, line.substr(0, 1000).c_str());
  pup_exeption(KX_LEVEL_ERROR, text);
}

// The info string's number, a new one when it is new.
int32_t number_of(vietnamese_tkzo *tk, const std::string &info) {
  const int32_t known = info_number_vietnamese_tkzo(tk, info.c_str());
  if (known != VIETNAMESE_NO_INFO) return known;
  const int32_t n = tk->nb_infos++;
  set_at_d_strings(tk->infos, static_cast<uint32_t>(n), info.c_str());
  add_elt_hash_string(tk->info_index, info.c_str(), static_cast<uint32_t>(n));
  return n;
}

// The tags a part description names ("3/4|N/V": N and V).
void number_part_tags(vietnamese_tkzo *tk, const std::string &info) {
  if (info.empty() || info[0] < '0' || info[0] > '9') return;
  const size_t bar = info.find('|');
  if (bar == std::string::npos) return;
  std::string tag;
  for (char c : info.substr(bar + 1) + "/") {
    if (c != '/') {
      tag.push_back(c);
    } else if (!tag.empty()) {
      number_of(tk, tag);
      tag.clear();
    }
  }
}

bool split_last_comma(const std::string &line, std::string *word, std::string *info) {
  const size_t comma = line.rfind(',');
  if (comma == std::string::npos || comma == 0) return false;
  *word = line.substr(0, comma);
  *info = line.substr(comma + 1);
  return true;
}

}  // namespace

vietnamese_tkzo *build_vietnamese_tkzo(const char *dictionary_list, const char *template_list,
                                       const char *regex_list, const char *work_dir) {
  const std::string dir = work_dir != nullptr ? work_dir : ".";
  vietnamese_tkzo *tk = init_vietnamese_tkzo();
  if (tk == nullptr) return nullptr;
  std::vector<std::pair<std::string, int32_t>> combined;
  if (dictionary_list != nullptr) {
    const std::string sorted_path = dir + "/kxdic.sort.txt";
    std::vector<std::string> lines;
    if (!t_sort(dictionary_list, sorted_path.c_str(), T_SORT_STRING, 0, 1, 10000000) ||
        !read_lines_thai_vi(sorted_path.c_str(), &lines, true)) {
      rm_vietnamese_tkzo(tk, 0);
      return nullptr;
    }
    std::string current, tags;
    for (const std::string &line : lines) {
      std::string word, tag;
      if (!split_last_comma(line, &word, &tag)) {
        report_line("can't parse the line in dictionary: %s\n", line);
        continue;
      }
      number_of(tk, tag);  // each single tag can be found in the index
      if (word != current && !current.empty()) {
        combined.push_back({current, number_of(tk, tags)});
        tags.clear();
      }
      current = word;
      tags += (tags.empty() ? "" : ",") + tag;
    }
    if (!current.empty()) combined.push_back({current, number_of(tk, tags)});
  }
  if (template_list != nullptr) {
    std::vector<std::string> lines;
    if (!read_lines_thai_vi(template_list, &lines, true)) {
      report_line("can't parse the line in template: %s\n", template_list);
      rm_vietnamese_tkzo(tk, 0);
      return nullptr;
    }
    for (const std::string &line : lines) {
      std::string word, info;
      if (!split_last_comma(line, &word, &info)) {
        report_line("can't parse the line in template: %s\n", line);
        continue;
      }
      number_part_tags(tk, info);
      combined.push_back({word, number_of(tk, info)});
    }
  }
  // The combined list, as the working file keeps it: the first line of
  // each word holds.
  const std::string combined_path = dir + "/kxdic.combined.sort.txt";
  FILE *out = std::fopen(combined_path.c_str(), "wb");
  if (out == nullptr) {
    pup_exeption(KX_LEVEL_ERROR, "can't open kxdic.combined.txt");
    rm_vietnamese_tkzo(tk, 0);
    return nullptr;
  }
  FSOBJECT *fso = new_graph_c_mdic();
  auto *aut = static_cast<AT_L44 *>(fso->fso_object);
  add_state_at_l44(aut);
  std::unordered_set<std::string> seen;
  std::vector<uint16_t> units;
  for (const auto &[word, number] : combined) {
    if (!seen.insert(word).second) continue;
    std::fprintf(out, "%s,%d\n", word.c_str(), number);
    units.assign(word.begin(), word.end());
    for (uint16_t &u : units) u &= 0xFF;
    units.push_back(0);
    add_ustr_at_l44(aut, 0, units.data(), number + 1);
  }
  std::fclose(out);
  fso->nb_states = aut->nb_states;
  fso->nb_transitions = aut->nb_trans;
  if (regex_list != nullptr) {
    // An expression's info is numbered as a template's, its tags too.
    FSOBJECT *expressions = nullptr;
    const bool ok = regex_list_fso(
        regex_list,
        [&](const std::string &info) {
          number_part_tags(tk, info);
          return number_of(tk, info);
        },
        &expressions);
    fso = ok ? united_minimal_fso(fso, expressions) : (fso->rmO(fso, 0), nullptr);
    if (fso == nullptr) {
      rm_vietnamese_tkzo(tk, 0);
      return nullptr;
    }
  }
  tk->dictionary = direct_form_word_fso(fso);
  if (tk->dictionary == nullptr) {
    rm_vietnamese_tkzo(tk, 0);
    return nullptr;
  }
  tk->dictionary->ref_count = 1;
  set_bounds_vietnamese_tkzo(tk);
  tk->ref_count = 1;
  return tk;
}
