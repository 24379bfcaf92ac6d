// Label substitution over the generic cursor interface.
#include "thesaurus/lei/apply_subst_fso.h"

#include <string>
#include <string_view>
#include <vector>

#include "foundation/d_string.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"

namespace {

constexpr uint32_t NONE = 100000000;

// The VALUE of the first entry whose KEY is `key`; false when none is.
bool find_entry(std::string_view text, std::string_view key, std::string_view *value) {
  while (!text.empty()) {
    size_t bar = text.find('|');
    std::string_view entry = text.substr(0, bar);
    size_t eq = entry.find('=');
    if (eq != std::string_view::npos && entry.substr(0, eq) == key) {
      *value = entry.substr(eq + 1);
      return true;
    }
    if (bar == std::string_view::npos) break;
    text.remove_prefix(bar + 1);
  }
  return false;
}

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
char upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// The text of a source label; an absent label has none.
bool text_of(ALPH_O *alph, d_string *buffer, uint32_t label, std::string *out) {
  if (label >= NONE || alph == nullptr) return false;
  buffer->length = 0;
  if (buffer->buffer != nullptr) buffer->buffer[0] = '\0';
  getDString_alph_o(alph, buffer, label);
  out->assign(buffer->buffer == nullptr ? "" : buffer->buffer, buffer->length);
  return true;
}

}  // namespace

int32_t apply_subst_fso(FSOBJECT *destination, FSOBJECT *source, const char *substitution,
                        int32_t variants) {
  uint32_t n = source->spaceDim(source);
  if (n > SUBST_MAX_BANDS || destination->spaceDim(destination) != n) return 0;
  std::vector<ALPH_O *> from(n), to(n);
  for (uint32_t b = 0; b < n; ++b) {
    from[b] = source->getAlph(source, b);
    to[b] = destination->getAlph(destination, b);
  }
  // A label carried by its text; an absent label stays absent.
  d_string *buffer = init_d_string(64);
  std::string text;
  auto carry = [&](uint32_t b, uint32_t label) {
    if (!text_of(from[b], buffer, label, &text) || to[b] == nullptr) return label;
    return inAddString_alph_o(to[b], text.c_str());
  };

  uint32_t states = nbStates_fsobject(source);
  for (uint32_t i = 0; i < states; ++i) destination->addState(destination);
  for (uint32_t i = 0; i < states; ++i) {
    int32_t type = source->stateType(source, i);
    if (type != 0) destination->setStateType(destination, i, type);
  }

  std::string_view subst = substitution == nullptr ? "" : substitution;
  std::vector<uint32_t> labels(SUBST_MAX_BANDS + 1), out(SUBST_MAX_BANDS + 1);
  void *cursor = source->getTransX(source);
  for (uint32_t i = 0; i < states; ++i) {
    for (void *c = source->firstTransX(source, cursor, i); c != nullptr;
         c = source->nextTransX(source, c)) {
      source->labelsX(source, labels.data(), c);
      uint32_t target = source->arrStateX(source, c);
      for (uint32_t b = 1; b < n; ++b) out[b] = carry(b, labels[b]);
      std::string key;
      bool has_text = text_of(from[0], buffer, labels[0], &key);
      std::string_view value;
      if (!has_text || !find_entry(subst, key, &value)) {
        out[0] = has_text && to[0] != nullptr ? inAddString_alph_o(to[0], key.c_str()) : labels[0];
        destination->addTrans(destination, i, out.data(), target);
        continue;
      }
      if (value.empty()) continue;  // the entry deletes the transition
      uint32_t current = i;
      while (true) {
        size_t slash = value.find('/');
        std::string word(value.substr(0, slash));
        bool last = slash == std::string_view::npos;
        uint32_t next = last ? target : destination->addState(destination) - 1;
        std::vector<uint32_t> words{inAddString_alph_o(to[0], word.c_str())};
        if (variants != 0 && !word.empty() && is_lower(word[0])) {
          std::string cap = word;
          cap[0] = upper(cap[0]);
          words.push_back(inAddString_alph_o(to[0], cap.c_str()));
          if (word.size() > 1) {
            std::string up = word;
            for (char &ch : up) ch = upper(ch);
            words.push_back(inAddString_alph_o(to[0], up.c_str()));
          }
        }
        for (size_t k = 0; k < words.size(); ++k) {
          if (k > 0 && words[k] == NONE) continue;
          out[0] = words[k];
          destination->addTrans(destination, current, out.data(), next);
        }
        if (last) break;
        current = next;
        value.remove_prefix(slash + 1);
      }
    }
  }
  source->freeTransX(source, cursor);
  free_d_string(buffer);
  return 1;
}
