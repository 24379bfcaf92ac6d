// Shared text inputs and the space-tolerant matcher of the dictionary kinds.
#include "morphology/mdic_kinds.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/dicnum.h"
#include "morphology/mdic_stream.h"

using mdic_stream::read_line;

FSOBJECT *build_fso_mdic_o(const char *path, int32_t numbered) {
  FILE *f = std::fopen(path, "r");
  if (f == nullptr) return nullptr;
  set_no_dicnum_trace(1);
  AT_L13 *aut = dicnum_aut(f, ',', DICNUM_DEFAULT_BLOCK, numbered ? 0 : 2);
  set_no_dicnum_trace(0);
  std::fclose(f);
  if (aut == nullptr) return nullptr;
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  if (fso == nullptr) free_at_l13(aut);
  return fso;
}

d_strings *build_info_mdic_o(const char *path) {
  d_strings *t = init_d_strings(16);
  FILE *f = std::fopen(path, "r");
  if (f == nullptr) return t;
  std::string line;
  uint32_t n = 0;
  int c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    set_at_d_strings(t, n++, line.c_str());
    line.clear();
    any = false;
  }
  if (any) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    set_at_d_strings(t, n, line.c_str());
  }
  std::fclose(f);
  return t;
}

int32_t match_fso_mdic_o(FSOBJECT *fso, const char *word, uint32_t start, dl_tab *ends,
                         dl_tab *infos) {
  if (fso->resetXFSO != nullptr) fso->resetXFSO(fso);
  if (fso->firstTransX == nullptr || fso->getTransX == nullptr) {
    kx_exception(KX_LEVEL_ERROR, "do not support yet\n");
    return 0;
  }
  // An automaton without states (a damaged file's) has no start to walk from.
  if (nbStates_fsobject(fso) == 0) return 0;
  const uint32_t length = static_cast<uint32_t>(std::strlen(word));
  fso_cursor cursor(fso);
  // A run of spaces reads no byte: it is bounded, so that an automaton
  // whose spaces lead round (from a damaged file) cannot hold the walk.
  constexpr uint32_t kMaxSpaces = 255;
  struct item {
    uint32_t state, pos, spaces;
  };
  std::vector<item> stack{{0, start, 0}};
  int32_t m = 0;
  auto target = [&](uint32_t state, uint32_t label, uint32_t *to) {
    bool found = cursor.each(state, [&](void *c) {
      uint32_t l;
      fso->labelsX(fso, &l, c);
      if (l != label) return false;
      *to = fso->arrStateX(fso, c);
      return true;
    });
    return found;
  };
  while (!stack.empty()) {
    const item top = stack.back();
    stack.pop_back();
    uint32_t to;
    // The space successor goes below the byte successor, so that the byte
    // step is explored first.
    if (top.spaces < kMaxSpaces && target(top.state, ' ', &to))
      stack.push_back({to, top.pos, top.spaces + 1});
    if (top.pos < length && target(top.state, static_cast<unsigned char>(word[top.pos]), &to)) {
      const int32_t type = fso->stateType(fso, to);
      if (type > 0) {
        set_at_dl_tab(ends, static_cast<uint32_t>(m), static_cast<int32_t>(top.pos + 1));
        set_at_dl_tab(infos, static_cast<uint32_t>(m), type - 1);
        ++m;
      }
      stack.push_back({to, top.pos + 1, 0});
    }
  }
  return m;
}

std::string work_file_mdic_o(const char *work_dir, const char *source, const char *suffix) {
  const char *base = std::strrchr(source, '/');
  base = base != nullptr ? base + 1 : source;
  return std::string(work_dir) + "/" + base + suffix;
}

FILE *open_or_report_mdic_o(const std::string &path, const char *mode, const char *message) {
  FILE *f = std::fopen(path.c_str(), mode);
  if (f == nullptr) {
    char text[1200];
    std::snprintf(text, sizeof text, message, path.c_str());
    kx_exception(KX_LEVEL_ERROR, text);
  }
  return f;
}

int32_t transform_dictionary_mdic_o(const char *source, const char *work_dir,
                                    int32_t empty_words, int32_t utf8) {
  FILE *in = open_or_report_mdic_o(source, "r", "%s: cannot open file\n");
  if (in == nullptr) return 0;
  std::vector<std::string> lines;
  std::string line;
  while (read_line(in, line)) {
    // UTF-8 lines: a byte-order mark in front is no part of the text.
    if (utf8 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    lines.push_back(line);
  }
  std::fclose(in);
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  const std::string sorted = work_file_mdic_o(work_dir, source, ".sort");
  FILE *s = open_or_report_mdic_o(sorted, "w", "%s: cannot open file for writing\n");
  if (s == nullptr) return 0;
  for (const auto &l : lines) std::fprintf(s, "%s\n", l.c_str());
  std::fclose(s);
  FILE *words = open_or_report_mdic_o(work_file_mdic_o(work_dir, source, ".word"), "w",
                               "%s: cannot open file for writing\n");
  FILE *infos = open_or_report_mdic_o(work_file_mdic_o(work_dir, source, ".info"), "w",
                               "%s: cannot open file for writing\n");
  if (words == nullptr || infos == nullptr) {
    if (words != nullptr) std::fclose(words);
    if (infos != nullptr) std::fclose(infos);
    return 0;
  }
  int32_t n = -1;
  std::string current;
  for (const auto &l : lines) {
    if (l.empty() || (l[0] == ',' && !empty_words)) continue;
    const size_t comma = l.find(',');
    if (comma == std::string::npos) {
      kx_exception(KX_LEVEL_ERROR, "err:039854035");
      continue;
    }
    const std::string word = l.substr(0, comma), rest = l.substr(comma + 1);
    if (n >= 0 && word == current) {
      std::fprintf(infos, ",%s", rest.c_str());
      continue;
    }
    ++n;
    current = word;
    std::fprintf(words, "%s,%d\n", word.c_str(), n);
    std::fprintf(infos, n > 0 ? "\n%s" : "%s", rest.c_str());
  }
  std::fclose(words);
  std::fclose(infos);
  return 1;
}


int64_t step_mdic_o(FSOBJECT *fso, void *cursor, uint32_t state, uint32_t label) {
  void *c = nullptr;
  if (fso->firstTransLetX != nullptr) {
    c = fso->firstTransLetX(fso, cursor, state, label, 0);
  } else {
    for (c = fso->firstTransX(fso, cursor, state); c != nullptr; c = fso->nextTransX(fso, c)) {
      uint32_t l;
      fso->labelsX(fso, &l, c);
      if (l == label) break;
    }
  }
  return c != nullptr ? static_cast<int64_t>(fso->arrStateX(fso, c)) : -1;
}
