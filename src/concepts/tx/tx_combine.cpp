// The classifier combiners and the rewrite, sort and group steps that every
// combiner shares.
#include "concepts/tx/tx_combine.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "concepts/tx/tx_combine_internal.h"
#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_mapping.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "foundation/t_sort.h"
#include "tokenize/classifier.h"
#include "tokenize/fpat_builders.h"

namespace tx_combine {

void report(const char *format, const char *text) {
  d_string *message = init_sprintf_d_string(format, text ? text : "");
  pup_exeption(KX_LEVEL_ERROR, message ? message->buffer : format);
  if (message) free_d_string(message);
}

temp_file::~temp_file() {
  close();
  if (!path.empty()) remove(path.c_str());
}

bool temp_file::create() {
  d_string *name = init_d_string(64);
  FILE *opened = nullptr;
  bool ok = name != nullptr && kx_tempfile(name, &opened, nullptr) == 0;
  if (ok) path.assign(name->buffer, name->length);
  if (name) free_d_string(name);
  if (!ok) {
    report("%s: cannot open file for writing\n", "temporary file");
    return false;
  }
  stream = opened;
  setvbuf(stream, nullptr, _IOFBF, 1 << 16);
  return true;
}

bool temp_file::close() {
  if (stream == nullptr) return true;
  bool ok = ferror(stream) == 0;
  ok = fclose(stream) == 0 && ok;
  stream = nullptr;
  return ok;
}

bool temp_file::reserve() {
  if (!create()) return false;
  return close();
}

bool read_sources(const dd_string *files, int32_t count, const hash_string *pattern_of_file,
                  const std::function<void(d_string *, uint32_t, bool)> &each) {
  d_string *line = init_d_string(256);
  bool ok = true;
  for (int32_t i = 0; ok && i < count; ++i) {
    const char *path = get_at_dd_string(files, static_cast<uint32_t>(i));
    FILE *in = path ? fopen(path, "r") : nullptr;
    if (in == nullptr) {
      report("%s: cannot open file\n", path);
      ok = false;
      break;
    }
    uint32_t pattern = 100000000;
    if (pattern_of_file) pattern = get_info_hash_string(path, pattern_of_file);
    if (pattern_of_file && pattern >= 100000000) {
      fclose(in);
      continue;
    }
    setvbuf(in, nullptr, _IOFBF, 1 << 16);
    bool first = true;
    while (d_string_fgets(line, in)) {
      each(line, pattern, first);
      first = false;
    }
    fclose(in);
  }
  free_d_string(line);
  return ok;
}

bool finish_rewritten(temp_file &rewritten) {
  if (rewritten.close()) return true;
  report("%s: cannot open file for writing\n", rewritten.path.c_str());
  return false;
}

uint32_t sort_budget(const char *path) {
  constexpr uint64_t kRun = 1000000;
  uint64_t size = 0;
  FILE *stream = fopen(path, "rb");
  if (stream != nullptr) {
    if (fseek(stream, 0, SEEK_END) == 0) {
      long at = ftell(stream);
      if (at > 0) size = static_cast<uint64_t>(at);
    }
    fclose(stream);
  }
  if (size > 500000000) return static_cast<uint32_t>(size / 500);
  return kRun;
}

bool sort_unique(const temp_file &in, const temp_file &out, uint32_t budget) {
  return t_sort(in.path.c_str(), out.path.c_str(), T_SORT_STRING, 0, 1, budget) == 1;
}

bool group_lines(const temp_file &sorted, temp_file &grouped, int32_t key_at_last_comma,
                 int32_t framed) {
  FILE *in = fopen(sorted.path.c_str(), "r");
  if (in == nullptr) {
    report("%s: cannot open file\n", sorted.path.c_str());
    return false;
  }
  if (!grouped.create()) {
    fclose(in);
    return false;
  }
  d_string *line = init_d_string(256);
  std::string key;
  std::string out;
  bool have = false;
  while (d_string_fgets(line, in)) {
    const char *text = line->buffer;
    int64_t comma = -1;
    if (key_at_last_comma) {
      comma = split_source_regex_line_tx(text, line->length);
    } else {
      const void *at = memchr(text, ',', line->length);
      if (at) comma = static_cast<const char *>(at) - text;
    }
    if (comma < 0) continue;
    const uint64_t k = static_cast<uint64_t>(comma);
    if (have && key.size() == k && memcmp(key.data(), text, k) == 0) {
      out.push_back(',');
      out.append(text + k + 1, line->length - k - 1);
      continue;
    }
    if (have) {
      out.push_back('\n');
      fwrite(out.data(), 1, out.size(), grouped.stream);
    }
    key.assign(text, k);
    out.clear();
    if (framed) out.push_back('/');
    out.append(key);
    if (framed) out.push_back('/');
    out.push_back(',');
    out.append(text + k + 1, line->length - k - 1);
    have = true;
  }
  if (have) {
    out.push_back('\n');
    fwrite(out.data(), 1, out.size(), grouped.stream);
  }
  free_d_string(line);
  fclose(in);
  if (!grouped.close()) {
    report("%s: cannot open file for writing\n", grouped.path.c_str());
    return false;
  }
  return true;
}

bool sort_and_group(temp_file &rewritten, temp_file &grouped, int32_t key_at_last_comma,
                    int32_t framed) {
  temp_file sorted;
  if (!sorted.reserve()) return false;
  uint32_t budget = sort_budget(rewritten.path.c_str());
  if (!sort_unique(rewritten, sorted, budget)) return false;
  rewritten.discard();
  return group_lines(sorted, grouped, key_at_last_comma, framed);
}

void temp_file::discard() {
  close();
  if (!path.empty()) remove(path.c_str());
  path.clear();
}

}  // namespace tx_combine

using tx_combine::report;
using tx_combine::temp_file;

namespace {

// Lower-cases an entry as the case-insensitive patterns are matched.
void lower_entry(d_string *out, const char *entry, const accentuated_char *accents,
                 const case_mapping *mapping) {
  if (accents)
    tolower_all_brute_acc_char(out, entry, accents);
  else if (mapping)
    tolower_all_utf8_char_case_mapping(out, entry, mapping);
  else
    tolower_all_brute_std(out, entry);
}

}  // namespace

classifier *combine_classifiers_from_files(const dd_string *files, int32_t count) {
  fputs("Combine classifiers.\n", stderr);
  temp_file rewritten;
  if (!rewritten.create()) return nullptr;
  bool any = false;
  bool ok = tx_combine::read_sources(files, count, nullptr, [&](d_string *line, uint32_t, bool) {
    if (memchr(line->buffer, ',', line->length) == nullptr) return;
    fwrite(line->buffer, 1, line->length, rewritten.stream);
    putc('\n', rewritten.stream);
    any = true;
  });
  if (!tx_combine::finish_rewritten(rewritten)) return nullptr;
  if (!ok || !any) return nullptr;
  temp_file grouped;
  if (!tx_combine::sort_and_group(rewritten, grouped, 0, 0)) return nullptr;
  fputs("Combining classifier text files done.\n", stderr);
  classifier *cl = build_classifier_with_strings(grouped.path.c_str(), '/', ',', 1);
  fputs("Building combined classifier done.\n", stderr);
  return cl;
}

bool tx_combine::group_info_classifiers(temp_file &grouped, int32_t *written, const char *rules_path,
                                        const dd_string *files, const hash_string *pattern_of_file,
                                        const accentuated_char *accents, const case_mapping *mapping,
                                        int32_t count, int32_t as_pattern_set,
                                        int32_t case_insensitive) {
  *written = 0;
  int32_t condition = next_condition_rules_file_tx(rules_path);
  FILE *rules = rules_path ? fopen(rules_path, "a") : nullptr;
  if (rules == nullptr) {
    report("%s: cannot open file for writing\n", rules_path);
    return false;
  }
  temp_file rewritten;
  if (!rewritten.create()) {
    fclose(rules);
    return false;
  }
  d_string *lowered = init_d_string(256);
  std::string out;
  std::string rule;
  bool contributed = false;
  auto each = [&](d_string *line, uint32_t pattern, bool) {
    const char *comma = static_cast<const char *>(memchr(line->buffer, ',', line->length));
    if (comma == nullptr) return;
    const uint64_t k = static_cast<uint64_t>(comma - line->buffer);
    out.clear();
    if (case_insensitive) {
      line->buffer[k] = 0;
      lower_entry(lowered, line->buffer, accents, mapping);
      line->buffer[k] = ',';
      out.append(lowered->buffer, lowered->length);
    } else {
      out.append(line->buffer, k);
    }
    out.push_back(',');
    rule.clear();
    int32_t kind = rewrite_info_classifier_tx(out, rule, comma + 1, line->length - k - 1,
                                              static_cast<int32_t>(pattern), condition);
    out.push_back('\n');
    fwrite(out.data(), 1, out.size(), rewritten.stream);
    contributed = true;
    if (kind == 2) {
      fprintf(rules, "%d:%d:%s\n", condition, condition, rule.c_str());
      ++condition;
      ++*written;
    }
  };
  bool ok = tx_combine::read_sources(files, count, pattern_of_file, each);
  free_d_string(lowered);
  if (fclose(rules) != 0) {
    report("%s: cannot open file for writing\n", rules_path);
    ok = false;
  }
  if (!tx_combine::finish_rewritten(rewritten)) return false;
  if (!ok || !contributed) return false;
  return tx_combine::sort_and_group(rewritten, grouped, 0, as_pattern_set);
}

void *combine_with_info_classifiers_from_files(int32_t *has_conditions, const char *rules_path,
                                               const dd_string *files,
                                               const hash_string *pattern_of_file,
                                               const accentuated_char *accents,
                                               const case_mapping *mapping, int32_t count,
                                               int32_t as_pattern_set, int32_t case_insensitive) {
  fputs("Combine classifiers.\n", stderr);
  temp_file grouped;
  int32_t written_conditions = 0;
  if (!tx_combine::group_info_classifiers(grouped, &written_conditions, rules_path, files,
                                          pattern_of_file, accents, mapping, count, as_pattern_set,
                                          case_insensitive))
    return nullptr;
  fputs("Combining classifier text files done.\n", stderr);
  void *result = nullptr;
  if (as_pattern_set)
    result = build_cl_strings_fpat(grouped.path.c_str(), 0, 1);
  else
    result = build_classifier_with_strings(grouped.path.c_str(), '/', ',', 1);
  fputs("Building combined classifier done.\n", stderr);
  if (written_conditions > 0 && has_conditions) *has_conditions = 1;
  return result;
}
