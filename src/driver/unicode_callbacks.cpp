// The Unicode-tagger sentence callbacks and the entry table.
#include "driver/unicode_callbacks.h"

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "driver/engine_state.h"
#include "driver/node_list.h"
#include "driver/unicode_entries.h"
#include "driver/unicode_words.h"

namespace {

const kxUnicodeEntries *g_entries = nullptr;

// One sentence's words as nodes, their offsets from `start`.
bool addWords(kxNodeList &list, int32_t road, const char *language, uint32_t flags,
              const kxUnicodeEntries &u, const kxEngineState &g, const kxScratch &s,
              const std::string &sentence, int32_t start) {
  std::vector<kxUnicodeTagged> words;
  if (!u.tag || !u.tag(g.uhtagger, s.uengine, sentence.c_str(),
                       static_cast<int32_t>(sentence.size()), &words))
    return false;
  std::vector<std::string_view> candidates;
  for (const kxUnicodeTagged &w : words) {
    if (w.start < 0 || w.end < w.start || static_cast<size_t>(w.end) >= sentence.size())
      continue;
    candidates.assign(w.candidates.begin(), w.candidates.end());
    const kxUnicodeWord f = kxUnicodeWordOf(road, language, flags, w.word, w.root, candidates);
    termNode *node = list.make();
    if (!node || !list.set(&node->term, &node->termLength, f.term) ||
        !list.set(&node->stem, &node->stemLength, f.stem))
      return false;
    node->attribute = f.attribute;
    node->offset = start + w.start;
    if (f.mapRole && !list.map(g.mapper, flags, node, f.tagName)) return false;
    list.append(node);
  }
  return true;
}

std::string nulsAsBlanks(const char *text, int32_t length) {
  std::string copy(text, static_cast<size_t>(length));
  for (char &c : copy)
    if (c == 0) c = ' ';
  return copy;
}

}  // namespace

const kxUnicodeEntries *kxUnicodeEntriesInUse() { return g_entries; }
void kxSetUnicodeEntries(const kxUnicodeEntries *entries) { g_entries = entries; }

termNode *KXuSentence(const char *text, int32_t length, const char *language, const char *,
                      uint32_t flags) {
  const kxUnicodeEntries *u = g_entries;
  kxEngineState &g = kxEngine();
  if (!text || length <= 0 || !u || !g.loaded || !g.uhtagger || !u->sentences) return nullptr;
  kxScratch *s = kxThreadScratch();
  if (!s) return nullptr;
  try {
    const std::string copy = nulsAsBlanks(text, length);
    std::vector<std::string> sentences;
    if (!u->sentences(g.uhtagger, g.ustkzo, s->ustk, copy.c_str(),
                      static_cast<int32_t>(copy.size()), &sentences))
      return nullptr;
    kxNodeList list;
    // The separators stay with their sentence, so the sentences follow one
    // another: each starts where the ones before it end.
    int32_t start = 0;
    for (std::string &sentence : sentences) {
      for (char &c : sentence)
        if (c == 0) c = ' ';
      if (!addWords(list, KX_UROAD_CJ, language, flags, *u, g, *s, sentence, start))
        return nullptr;
      start += static_cast<int32_t>(sentence.size());
    }
    return list.take();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

termNode *KXu2Sentence(const char *text, int32_t length, const char *language, const char *,
                       uint32_t flags) {
  const kxUnicodeEntries *u = g_entries;
  kxEngineState &g = kxEngine();
  if (!text || length <= 0 || !u || !g.loaded || !g.uhtagger) return nullptr;
  kxScratch *s = kxThreadScratch();
  if (!s) return nullptr;
  try {
    const std::string copy = nulsAsBlanks(text, length);
    std::vector<kxSentenceSpan> sentences;
    if (g.sentence_tkzo) {
      if (!kxEngineOpsInUse().sentences(g.sentence_tkzo, s->stoken, s->ltk_engine, copy.c_str(),
                                        static_cast<int32_t>(copy.size()), &sentences))
        return nullptr;
    } else {
      sentences.push_back(kxSentenceSpan{0, copy});
    }
    kxNodeList list;
    for (kxSentenceSpan &sentence : sentences) {
      if (sentence.start < 0) continue;
      for (char &c : sentence.text)
        if (c == 0) c = ' ';
      if (!addWords(list, KX_UROAD_KA, language, flags, *u, g, *s, sentence.text,
                    sentence.start))
        return nullptr;
    }
    return list.take();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
