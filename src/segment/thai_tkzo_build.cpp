// Building the Thai tokenizer from text lists.
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/d_ustring.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "segment/thai_vi_support.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/t_sort.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_dic.h"
#include "fst/layouts/at_l44_fso.h"
#include "segment/thai_tkzo.h"

namespace {

std::u16string units_of(const std::string &utf8) {
  d_ustring *u = init_d_ustring(static_cast<uint32_t>(utf8.size()) + 1);
  utf8_to_ucs2_d_ustring(u, utf8.c_str());
  std::u16string out(reinterpret_cast<const char16_t *>(u->units), u->length);
  free_d_ustring(u);
  return out;
}


void put_be(FILE *f, const std::u16string &units) {
  for (char16_t c : units) {
    std::fputc(c >> 8, f);
    std::fputc(c & 0xFF, f);
  }
}

// The UCS-2 word list (big-endian lines) as an automaton in its direct
// form: numbered (final type = number + 1) or plain (type 5).
FSOBJECT *word_automaton(const std::string &path, bool numbered) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return nullptr;
  AT_L44 *aut = dicnum_unicode_at_l44(f, ',', 65536, numbered ? 1 : 0);
  std::fclose(f);
  if (aut == nullptr) return nullptr;
  return direct_form_word_fso(at_l44_to_fsobject(aut));
}

FSOBJECT *punctuation_automaton(const char *punctuation, const std::string &work_dir) {
  std::vector<std::string> lines;
  const std::string uni = work_dir + "/punc-uni.txt";
  FILE *out = nullptr;
  if (!read_lines_thai_vi(punctuation, &lines, false) || (out = std::fopen(uni.c_str(), "wb")) == nullptr) {
    std::fprintf(stderr, "I can't open the file %s.\n", out == nullptr && !lines.empty() ? uni.c_str() : punctuation);
    return nullptr;
  }
  for (const std::string &line : lines) {
    std::u16string u = units_of(line);
    if (u.empty()) continue;
    put_be(out, u);
    put_be(out, u"\n");
  }
  std::fclose(out);
  return word_automaton(uni, false);
}

int save_thai(const char *output, thai_utkzo *tk) {
  FILE *out = std::fopen(output, "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "Can't open file: %s\n", output);
    return 0;
  }
  kx_write_int32_t(out, THAI_UTKZO_KIND);
  int ok = write_thai_utkzo(tk, out);
  ok = p_fclose(out) == 0 && ok;
  return ok;
}

bool template_ok(const std::string &templ, size_t length) {
  size_t sum = 0, part = 0;
  bool digit = false;
  for (char c : templ + "/") {
    if (c >= '0' && c <= '9') {
      part = part * 10 + static_cast<size_t>(c - '0');
      digit = true;
      if (part > length) return false;
    } else if (c == '/' && digit && part > 0) {
      sum += part;
      part = 0;
      digit = false;
    } else {
      return false;
    }
  }
  return sum == length;
}

}  // namespace

int build_utf8_thai_utkzo(const char *output, const char *word_list, const char *punctuation,
                          const char *template_dictionary, const char *work_dir, const chmap *) {
  const std::string dir = work_dir != nullptr ? work_dir : ".";
  const std::string templ_path = dir + "/dic-templ.txt";
  const std::string sorted_path = dir + "/dic-templ-sort.txt";
  FILE *templ = std::fopen(templ_path.c_str(), "wb");
  if (templ == nullptr) {
    pup_exeption(KX_LEVEL_ERROR, "Cannot open template file\n");
    return 0;
  }
  // Template dictionary: "/" marks the sub-word boundaries.
  if (template_dictionary != nullptr) {
    std::vector<std::string> lines;
    if (!read_lines_thai_vi(template_dictionary, &lines, false)) {
      std::fclose(templ);
      pup_exeption(KX_LEVEL_ERROR, "Cannot open template file\n");
      return 0;
    }
    for (const std::string &line : lines) {
      if (line.empty() || line.find(',') != std::string::npos) continue;
      std::string word, lengths, part;
      for (char c : line + "/") {
        if (c != '/') {
          part.push_back(c);
          continue;
        }
        if (!part.empty()) {  // an empty part adds nothing
          if (!lengths.empty()) lengths += "/";
          lengths += std::to_string(units_of(part).size());
          word += part;
        }
        part.clear();
      }
      if (!word.empty()) std::fprintf(templ, "%s,%s\n", word.c_str(), lengths.c_str());
    }
  }
  if (word_list != nullptr) {
    std::vector<std::string> lines;
    if (!read_lines_thai_vi(word_list, &lines, false)) {
      std::fclose(templ);
      pup_exeption(KX_LEVEL_ERROR, "Cannot open template file\n");
      return 0;
    }
    for (const std::string &line : lines)
      if (!line.empty() && line.find(',') == std::string::npos)
        std::fprintf(templ, "%s,%zu\n", line.c_str(), units_of(line).size());
  }
  std::fclose(templ);
  if (!t_sort(templ_path.c_str(), sorted_path.c_str(), T_SORT_STRING, 0, 1, 10000000)) return 0;

  std::vector<std::string> sorted;
  read_lines_thai_vi(sorted_path.c_str(), &sorted, false);
  thai_utkzo *tk = init_thai_utkzo();
  tk->validator = init_thai_validator();
  tk->templates = init_d_strings(16);
  std::unordered_map<std::string, int32_t> numbers;
  const std::string dicnum_path = dir + "/dicnum.txt";
  FILE *dicnum = std::fopen(dicnum_path.c_str(), "wb");
  if (dicnum == nullptr) {
    pup_exeption(KX_LEVEL_ERROR, "can't open working directory");
    rm_thai_utkzo(tk, 0);
    return 0;
  }
  std::string previous_word;
  bool have_previous = false;
  for (const std::string &line : sorted) {
    if (line.empty()) continue;
    const size_t comma = line.find(',');
    if (comma == std::string::npos) pup_exeption(KX_LEVEL_ERROR, "the entry does not contains a ,");
    const std::string word = line.substr(0, comma);
    const std::string templ_text = comma == std::string::npos ? "" : line.substr(comma + 1);
    if (have_previous && word == previous_word) continue;  // the first line of a word gives its template
    previous_word = word;
    have_previous = true;
    const std::u16string units = units_of(word);
    if (!template_ok(templ_text, units.size())) {
      std::fprintf(stderr, "length mismatch\n");
      continue;
    }
    auto it = numbers.find(templ_text);
    int32_t number;
    if (it == numbers.end()) {
      number = tk->nb_templates++;
      numbers[templ_text] = number;
      set_at_d_strings(tk->templates, static_cast<uint32_t>(number), templ_text.c_str());
    } else {
      number = it->second;
    }
    add_valid_word_thai_validator(tk->validator->flags, reinterpret_cast<const uint16_t *>(units.c_str()));
    put_be(dicnum, units);
    put_be(dicnum, u"," + units_of(std::to_string(number)) + u"\n");
  }
  std::fclose(dicnum);
  tk->dictionary = word_automaton(dicnum_path, true);
  if (tk->dictionary != nullptr) tk->dictionary->ref_count = 1;
  FSOBJECT *punct = punctuation != nullptr ? punctuation_automaton(punctuation, dir) : nullptr;
  int ok = 0;
  if (tk->dictionary != nullptr && punct != nullptr) {
    tk->splitter = init_thai_sent_utkzo();
    tk->splitter->fso = punct;
    punct->ref_count = 1;
    ok = save_thai(output, tk);
  } else if (punct != nullptr) {
    punct->rmO(punct, 0);
  }
  rm_thai_utkzo(tk, 0);
  return ok;
}

int build_thai_utkzo(const char *output, const char *dictionary, const char *punctuation) {
  FILE *probe = std::fopen(output, "wb");
  if (probe == nullptr) {
    std::fprintf(stderr, "Can't open file: %s\n", output);
    return 0;
  }
  std::fclose(probe);
  if (dictionary == nullptr || punctuation == nullptr) {
    pup_exeption(KX_LEVEL_ERROR, "punc and dictinoary are requiered to build thai dicitonary");
    return 0;
  }
  thai_utkzo *tk = init_thai_utkzo();
  tk->validator = init_thai_validator();
  tk->templates = init_d_strings(1);
  tk->dictionary = word_automaton(dictionary, false);
  if (tk->dictionary == nullptr) std::fprintf(stderr, "I can't open the file %s.\n", dictionary);
  FSOBJECT *punct = word_automaton(punctuation, false);
  if (punct == nullptr) std::fprintf(stderr, "I can't open the file %s.\n", punctuation);
  int ok = 0;
  if (tk->dictionary != nullptr) tk->dictionary->ref_count = 1;
  if (punct != nullptr) {
    tk->splitter = init_thai_sent_utkzo();
    tk->splitter->fso = punct;
    punct->ref_count = 1;
  }
  if (tk->dictionary != nullptr && punct != nullptr) ok = save_thai(output, tk);
  rm_thai_utkzo(tk, 0);
  return ok;
}
