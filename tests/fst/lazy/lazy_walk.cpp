#include "lazy_walk.h"

#include <fstream>
#include <functional>

#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"

namespace lazy_test {

std::map<std::string, int32_t> words_of(FSOBJECT *fso) {
  std::map<std::string, int32_t> words;
  std::string word;
  std::function<void(uint32_t)> visit = [&](uint32_t s) {
    if (int32_t type = fso->stateType(fso, s); type != 0) words[word] = type;
    void *c = fso->getTransX(fso);
    for (void *p = fso->firstTransX(fso, c, s); p != nullptr; p = fso->nextTransX(fso, p)) {
      word.push_back(static_cast<char>(fso->labelX(fso, p, 0)));
      visit(fso->arrStateX(fso, p));
      word.pop_back();
    }
    fso->freeTransX(fso, c);
  };
  visit(0);
  return words;
}

std::vector<std::string> transitions_of(FSOBJECT *fso) {
  std::vector<std::string> out;
  const uint32_t dim = fso->spaceDim(fso);
  std::vector<uint32_t> todo{0}, labels(dim);
  std::set<uint32_t> seen{0};
  void *c = fso->getTransX(fso);
  for (size_t i = 0; i < todo.size(); ++i) {
    const uint32_t s = todo[i];
    for (void *p = fso->firstTransX(fso, c, s); p != nullptr; p = fso->nextTransX(fso, p)) {
      fso->labelsX(fso, labels.data(), p);
      std::string text = std::to_string(s) + ":";
      for (uint32_t b = 0; b < dim; ++b) text += (b ? "," : "") + std::to_string(labels[b]);
      const uint32_t to = fso->arrStateX(fso, p);
      out.push_back(text + "->" + std::to_string(to));
      if (seen.insert(to).second) todo.push_back(to);
    }
  }
  fso->freeTransX(fso, c);
  return out;
}

std::set<std::string> lines_of(const char *path) {
  std::set<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.insert(line);
  return lines;
}

FSOBJECT *acceptor_of(const std::set<std::string> &words) {
  AT_L13 *aut = init_at_l13(1000);
  add_state_atl13(aut);
  for (const std::string &w : words)
    add_path_tree_len_atl13(aut, 0, w.data(), static_cast<uint32_t>(w.size()), 5);
  return at_l13_to_fsobject(aut);
}

}  // namespace lazy_test
