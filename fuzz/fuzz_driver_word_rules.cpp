// Outside bytes through the driver's per-word rules: every tag mapper (on
// a worker's arena, as on the parallel road, so no host is needed), the
// attribute codes of tags and of code-point classes, the HTML test, the
// term normalisation and cut, a compound's part stems and offsets, and
// the Unicode tagger's word fields.
// The first byte picks a split of the rest into word, tag and root.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver/tag_mapping.h"
#include "driver/term_arena.h"
#include "driver/term_attributes.h"
#include "driver/term_node.h"
#include "driver/term_rules.h"
#include "driver/unicode_words.h"

namespace {

const kxTagMapperFn kMappers[] = {DEfillTag, ESfillTag, FRfillTag, PTfillTag, ITfillTag,
                                  ZHfillTag, deFillTag, frFillTag, zhFillTag, nlFillTag,
                                  svFillTag, plFillTag, jpFillTag, fillTag};

size_t g_sink = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static kxArena arena;
  static kxWorkerContext context{&arena, nullptr, nullptr};
  static const bool once = [] {
    bldAssocArray("english");
    return true;
  }();
  (void)once;
  if (size < 1) return 0;
  const uint8_t split = data[0];
  // Each piece is its own heap copy, so reading past one is caught.
  const size_t rest = size - 1;
  const size_t a = rest ? (split & 0x0F) % (rest + 1) : 0;
  const size_t b = rest ? ((split >> 4) * 7) % (rest - a + 1) : 0;
  const std::vector<char> tag(data + 1, data + 1 + a);
  const std::vector<char> root(data + 1 + a, data + 1 + a + b);
  const std::vector<char> word(data + 1 + a + b, data + size);
  const int32_t tagLength = static_cast<int32_t>(tag.size());

  kxSetWorker(&context);
  for (kxTagMapperFn mapper : kMappers) {
    for (uint32_t flags : {0u, static_cast<uint32_t>(KX_FLAG_RAWTAGS)}) {
      termNode node{};
      node.tagLength = tagLength;
      mapper(flags, &node, tag.data(), tagLength);
      if (node.tag) g_sink += std::strlen(node.tag) + static_cast<size_t>(node.tagLength);
    }
  }
  kxSetWorker(nullptr);
  arena.reset();

  const std::string tagText(tag.begin(), tag.end());
  g_sink += static_cast<size_t>(jaNumAttr(tag.data(), tagLength) + zhNumAttr(tagText.c_str()));
  std::vector<uint32_t> classes;
  for (size_t i = 0; i + 4 <= word.size(); i += 4) {
    uint32_t v = 0;
    std::memcpy(&v, word.data() + i, 4);
    classes.push_back(v);
  }
  const int32_t wordLength = static_cast<int32_t>(word.size());
  g_sink += static_cast<size_t>(kxCodePointsAttr(word.data(), wordLength, classes.data(),
                                                 static_cast<int32_t>(classes.size())));
  g_sink += is_doc_html(word.data(), wordLength) ? 1 : 0;

  std::string term;
  for (bool reduce : {false, true}) {
    const bool changed =
        kxNormaliseTerm(word.data(), wordLength, tag.data(), tagLength, reduce, &term);
    if (term.size() > static_cast<size_t>(KX_TERM_MOST)) __builtin_trap();
    g_sink += kxStemOf(root.data(), static_cast<int32_t>(root.size()), changed, term).size();
  }

  // The word cut into parts of the tag's bytes' lengths, the tag as the
  // analyses.
  std::vector<kxCompoundPart> parts;
  size_t at = 0;
  for (size_t k = 0; k < tag.size() && k < 8 && at < word.size(); ++k) {
    const size_t n = 1 + static_cast<uint8_t>(tag[k]) % 8;
    const size_t len = n < word.size() - at ? n : word.size() - at;
    parts.push_back({word.data() + at, static_cast<int32_t>(len), tag.data() + k,
                     static_cast<int32_t>(tag.size() - k)});
    at += len;
  }
  if (parts.size() >= 2) {
    std::vector<std::string> stems =
        kxCompoundStems(wordLength, root.data(), static_cast<int32_t>(root.size()), parts.data(),
                        static_cast<int32_t>(parts.size()));
    if (stems.empty() || stems.size() > parts.size()) __builtin_trap();
    g_sink += kxCompoundOffsets(0, parts.data(), static_cast<int32_t>(stems.size())).size();
    g_sink += kxJoinedStem(stems).size();
  }
  // The Unicode tagger's word with the tag's bytes as candidate tags.
  std::vector<std::string_view> candidates;
  for (size_t k = 0; k < tag.size(); k += 3)
    candidates.emplace_back(tag.data() + k, tag.size() - k < 3 ? tag.size() - k : 3);
  const std::string_view wordView(word.data(), word.size());
  const std::string_view rootView(root.data(), root.size());
  for (const char *language : {"chinese", "japanese", "korean"}) {
    kxUnicodeWord w = kxUnicodeWordOf(language[0] == 'k' ? KX_UROAD_KA : KX_UROAD_CJ, language,
                                      (split & 1u) ? 0u : 0x16000u, wordView, rootView,
                                      candidates);
    if (w.term.size() > static_cast<size_t>(KX_TERM_MOST)) __builtin_trap();
    g_sink += w.stem.size() + w.tagName.size();
  }
  return 0;
}
