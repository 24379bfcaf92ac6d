// The Unicode tagger's words as term-node fields.
#include "driver/unicode_words.h"

#include <cstring>

#include "driver/term_attributes.h"
#include "driver/term_node.h"
#include "driver/term_rules.h"

namespace {

bool begins(const char *text, const char *prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

kxUnicodeWord kxUnicodeWordOf(int32_t road, const char *language, uint32_t flags,
                              std::string_view word, std::string_view root,
                              const std::vector<std::string_view> &candidates) {
  kxUnicodeWord w;
  const int32_t length = static_cast<int32_t>(word.size());
  w.term.assign(word.data(), static_cast<size_t>(kxCutLength(word.data(), length, KX_TERM_MOST)));
  for (size_t k = 0; k < candidates.size(); ++k) {
    if (k) w.tagName.push_back('_');
    w.tagName.append(candidates[k]);
  }
  const bool chinese = road == KX_UROAD_CJ && begins(language, "chinese");
  w.stem = (!chinese && (flags & KX_FLAG_STEMS) && !root.empty()) ? std::string(root) : w.term;
  w.attribute = KX_ATTR_MIXED;
  if (road == KX_UROAD_CJ && begins(language, "japanese"))
    w.attribute = static_cast<uint32_t>(
        jaNumAttr(w.tagName.data(), static_cast<int32_t>(w.tagName.size())));
  else if (chinese)
    w.attribute = static_cast<uint32_t>(zhNumAttr(w.tagName.c_str()));
  w.mapRole = (flags & (KX_FLAG_ROLES | KX_FLAG_POS_SELECTION)) != 0;
  return w;
}
