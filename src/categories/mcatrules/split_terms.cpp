#include "categories/mcatrules/split_terms.h"

#include <cstring>
#include <string>

#include "categories/mcatrules/work_files.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"

namespace {
bool starts(const char *text, const char *prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}
}  // namespace

int32_t split_entry_mcat_matcher(d_string *out, const char *entry, int32_t pattern_sets,
                                 int32_t concepts, const char *wildcard) {
  const char *wild = wildcard ? wildcard : "*";
  const size_t wild_len = std::strlen(wild);
  const int32_t start_class = pattern_sets ? MCAT_CLASS_WILDCARD : MCAT_CLASS_PLAIN;
  clear_d_string(out);
  if ((starts(entry, "fie") && (starts(entry, "fieldexist") || starts(entry, "fieldnotexist"))) ||
      (starts(entry, "FIE") && (starts(entry, "FIELDEXIST") || starts(entry, "FIELDNOTEXIST")))) {
    strcpy_d_string(out, entry);
    return starts(entry, "fieldexist") || starts(entry, "FIELDEXIST") ? MCAT_CLASS_FIELD_EXIST
                                                                       : MCAT_CLASS_FIELD_ABSENT;
  }
  if ((starts(entry, "kxn") && (starts(entry, "kxnumgt") || starts(entry, "kxnumlt"))) ||
      (starts(entry, "KXN") && (starts(entry, "KXNUMGT") || starts(entry, "KXNUMLT")))) {
    strcpy_d_string(out, entry);
    return MCAT_CLASS_NUMERIC;
  }
  if (concepts && entry[0] == '[') {
    strcpy_d_string(out, entry);
    return MCAT_CLASS_CONCEPT;
  }
  if (entry[0] == 0) return MCAT_CLASS_NONE;
  const char *comma = std::strrchr(entry, ',');
  if (!comma || comma == entry) return start_class;
  enum { PLAIN, WILD, QUEST } mode = PLAIN;
  int32_t cls = start_class;
  std::string text;
  for (const char *p = entry; p < comma;) {
    const bool marker_c = p[0] == '_' && p[1] == 'C' && p[2] == ',';
    const bool marker_l = p[0] == '_' && p[1] == 'L' && p[2] == ',';
    if (marker_l) {
      cls = MCAT_CLASS_LITERAL;
      p += 2;
      continue;
    }
    if (marker_c) {
      cls = mode == PLAIN  ? (pattern_sets ? MCAT_CLASS_WILDCARD_CASE : MCAT_CLASS_PLAIN_CASE)
            : mode == WILD ? MCAT_CLASS_WILDCARD_CASE
                           : MCAT_CLASS_QUESTION_CASE;
      p += 2;
      continue;
    }
    if (mode == PLAIN && wild_len && std::strncmp(p, wild, wild_len) == 0) {
      mode = WILD;
      cls = MCAT_CLASS_WILDCARD;
    } else if (mode != QUEST && *p == '?') {
      mode = QUEST;
      cls = MCAT_CLASS_QUESTION;
    }
    text += *p++;
  }
  strcpy_d_string(out, text.c_str());
  strcat_d_string(out, comma);
  return cls;
}

int32_t split_input_mcat_matcher(char **c1, char **c2, char **c3, char **c5, char **c4,
                                 char **c8, char **c9, char **c6, char **c7, char **c10,
                                 char **c11, int32_t *concept_entries, const char *term_file,
                                 int32_t pattern_sets, int32_t concepts, const char *wildcard) {
  char **slot[12] = {nullptr, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11};
  for (int k = 1; k <= 11; ++k) *slot[k] = nullptr;
  FILE *in = fopen(term_file, "rb");
  if (!in) return 0;
  FILE *files[12] = {};
  std::string names[12];
  for (int k = 1; k <= 11; ++k) names[k] = work_name(term_file, ("cl" + std::to_string(k) + ".tmp").c_str());
  d_string *line = init_d_string(256), *out = init_d_string(256);
  bool failed[12] = {};
  while (d_string_fgets(line, in)) {
    const int32_t cls = split_entry_mcat_matcher(out, line->buffer, pattern_sets, concepts, wildcard);
    if (cls < 1 || cls > 11) continue;
    if (cls == MCAT_CLASS_CONCEPT) ++*concept_entries;
    if (!files[cls] && !failed[cls]) {
      files[cls] = fopen(names[cls].c_str(), "wb");
      if (!files[cls]) {
        failed[cls] = true;
        mcat_report("%s: cannot open file for writing\n", names[cls].c_str());
      }
    }
    if (files[cls]) fprintf(files[cls], "%s\n", out->buffer);
  }
  free_d_string(line);
  free_d_string(out);
  fclose(in);
  for (int k = 1; k <= 11; ++k)
    if (files[k] && close_work_file(files[k], names[k].c_str())) *slot[k] = kx_strdup(names[k].c_str());
  return 1;
}
