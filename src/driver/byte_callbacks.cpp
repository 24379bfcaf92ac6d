// The byte-tagger sentence callbacks.
#include "driver/byte_callbacks.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "driver/engine_state.h"
#include "driver/node_list.h"
#include "driver/tagged_words.h"
#include "driver/term_rules.h"
#include "driver/unicode_words.h"
#include "foundation/d_string.h"
#include "readers/html_text.h"

namespace {

constexpr uint32_t kSentenceNumbers = 0x80000;

bool rolesWanted(uint32_t flags) {
  return (flags & (KX_FLAG_ROLES | KX_FLAG_POS_SELECTION)) != 0;
}

bool isNewline(const std::string &tag) { return tag == "newline"; }

// Inner NULs of a text as blanks.
void blankNuls(std::string &text) {
  for (char *p = text.data(), *end = p + text.size();
       (p = static_cast<char *>(std::memchr(p, 0, static_cast<size_t>(end - p)))); ++p)
    *p = ' ';
}

}  // namespace

bool kxPlainText(const char *text, int32_t length, std::string *out) {
  out->assign(text, static_cast<size_t>(length));
  blankNuls(*out);
  if (!is_doc_html(out->data(), length)) return true;
  d_string *plain = init_d_string(static_cast<uint64_t>(length) + 1);
  if (!plain) return false;
  new_fast_html_to_text_ex(plain, out->c_str(), 0, nullptr, 0, nullptr, 0, 0, 0);
  out->assign(plain->buffer, static_cast<size_t>(plain->length));
  free_d_string(plain);
  blankNuls(*out);
  return true;
}

namespace {

// A word whose offsets the text it was tagged in cannot hold is not a
// word of this text.
bool within(const kxTaggedWord &w, size_t textLength) {
  return w.start >= 0 && w.end >= w.start && static_cast<size_t>(w.end) < textLength;
}

// The word's bytes: the tagger's text of it, else its span of the text.
std::string_view wordOf(const kxTaggedWord &w, const std::string &text) {
  if (!w.word.empty()) return w.word;
  return std::string_view(text).substr(static_cast<size_t>(w.start),
                                       static_cast<size_t>(w.end - w.start + 1));
}

// A node for a tagged word, with its term (a view of the word or of
// `scratch`); null out of memory.
termNode *wordNode(kxNodeList &list, const kxTaggedWord &w, std::string_view word,
                   bool reduceBlanks, std::string *scratch, std::string_view *term,
                   bool *changed) {
  *changed = kxNormaliseTermView(word.data(), static_cast<int32_t>(word.size()), w.tag.data(),
                                 static_cast<int32_t>(w.tag.size()), reduceBlanks, scratch, term);
  termNode *node = list.make();
  if (!node || !list.set(&node->term, &node->termLength, *term)) return nullptr;
  node->attribute = KX_ATTR_MIXED;
  return node;
}

// The stem rule's stem into the node.
bool stemRule(kxNodeList &list, termNode *node, const kxTaggedWord &w, bool changed,
              std::string_view term) {
  return list.set(&node->stem, &node->stemLength,
                  kxStemOf(w.root.data(), w.hasRoot ? static_cast<int32_t>(w.root.size()) : 0,
                           changed, term));
}

struct Loaded {
  kxEngineState *state;
  kxScratch *scratch;
};

bool loadedFor(const char *text, int32_t length, Loaded *out) {
  if (!text || length <= 0) return false;
  kxEngineState &g = kxEngine();
  if (!g.loaded || !g.htagger) return false;
  kxScratch *s = kxThreadScratch();
  if (!s) return false;
  *out = Loaded{&g, s};
  return true;
}

// The loaded objects and the text to tag; false when there is nothing to
// do.
bool begin(const char *text, int32_t length, Loaded *l, std::string *prepared) {
  return loadedFor(text, length, l) && kxPlainText(text, length, prepared);
}

// A thread's buffers of the callbacks, kept from call to call so that a
// document's text, sentences and words reuse their storage.
struct Buffers {
  std::string prepared;
  std::vector<kxSentenceSpan> sentences;
  std::vector<kxTaggedWord> words;
  std::string term;
};

Buffers &threadBuffers() {
  thread_local Buffers buffers;
  return buffers;
}

enum Road { STEM_TAG, NO_STEM_TAG, NO_STEM_NO_TAG };

// German compounds: the part nodes, appended before the word's node;
// `stem` receives the word's stem (the part stems joined by "#"), or stays
// empty when the word is no compound. A part node's term is the part as
// the word writes it (its bytes of the word, so that its length is the
// surface part's), its stem the part stem.
bool compoundParts(kxNodeList &list, const Loaded &l, const kxTaggedWord &w,
                   std::string_view word, int32_t offset, termNode *wordNode, std::string *stem) {
  if (!l.state->mdic || !l.scratch->mrph_engine) return true;
  const std::string nulTerminated(word);
  std::vector<kxPartAnalysis> parts;
  const bool analysed = kxEngineOpsInUse().compound(l.state->mdic, l.scratch->mrph_engine,
                                                    nulTerminated.c_str(), &parts);
  if (!analysed || parts.size() < 2) return true;
  std::vector<kxCompoundPart> view;
  for (const kxPartAnalysis &p : parts)
    view.push_back(kxCompoundPart{p.text.data(), static_cast<int32_t>(p.text.size()),
                                  p.analysis.data(), static_cast<int32_t>(p.analysis.size())});
  // Without a root from the tagger the word stands for it.
  const std::string_view root = w.hasRoot ? std::string_view(w.root) : word;
  const bool nominal = w.tag.empty() || w.tag[0] == 'N';
  const std::vector<std::string> stems =
      kxCompoundStems(w.end - w.start + 1, root.data(), static_cast<int32_t>(root.size()),
                      view.data(), static_cast<int32_t>(view.size()), nominal);
  const std::vector<int32_t> offsets =
      kxCompoundOffsets(offset, view.data(), static_cast<int32_t>(stems.size()));
  // The parts cover the word byte for byte unless the analysis dropped a
  // hyphen; then the part stems stand for the surface too.
  size_t covered = 0;
  for (const kxCompoundPart &p : view) covered += static_cast<size_t>(std::max<int32_t>(p.length, 0));
  const bool surfaced = stems.size() == view.size() && covered == word.size();
  for (size_t k = 0; k < stems.size(); ++k) {
    termNode *part = list.make();
    if (!part) return false;
    if (wordNode->tagLength > 0 && wordNode->tag &&
        !list.set(&part->tag, &part->tagLength,
                  std::string_view(wordNode->tag, static_cast<size_t>(wordNode->tagLength))))
      return false;
    std::string_view surface = stems[k];
    const int32_t from = (k < offsets.size() ? offsets[k] : offset) - offset;
    if (surfaced && from >= 0 && view[k].length > 0 &&
        static_cast<size_t>(from) + static_cast<size_t>(view[k].length) <= word.size())
      surface = word.substr(static_cast<size_t>(from), static_cast<size_t>(view[k].length));
    if (!list.set(&part->term, &part->termLength, surface) ||
        !list.set(&part->stem, &part->stemLength, stems[k]))
      return false;
    // Roles not wanted for the word are not wanted for its parts.
    if (wordNode->tagLength < 0) part->tagLength = -1;
    part->attribute = 0;
    part->offset = k < offsets.size() ? offsets[k] : offset;
    list.append(part);
  }
  *stem = kxJoinedStem(stems);
  return true;
}

termNode *wholeText(Road road, const char *text, int32_t length, const char *language,
                    uint32_t flags) {
  Loaded l;
  Buffers &b = threadBuffers();
  std::string &prepared = b.prepared;
  try {
    if (!begin(text, length, &l, &prepared)) return nullptr;
    std::vector<kxTaggedWord> &words = b.words;
    words.clear();
    if (!kxEngineOpsInUse().tag(l.state->htagger, l.scratch->engine, l.scratch->result,
                                l.state->sentence_tkzo, l.scratch->stoken, prepared.c_str(),
                                &words))
      return nullptr;
    const bool german = road == STEM_TAG && language && std::strncmp(language, "german", 6) == 0;
    kxNodeList list;
    for (const kxTaggedWord &w : words) {
      if (!within(w, prepared.size())) continue;
      const std::string_view word = wordOf(w, prepared);
      std::string_view term;
      bool changed = false;
      termNode *node = wordNode(list, w, word, road == STEM_TAG, &b.term, &term, &changed);
      if (!node) return nullptr;
      node->offset = w.start;
      const bool mapped = road == NO_STEM_TAG || (road == STEM_TAG && rolesWanted(flags));
      if (mapped) {
        if (!list.map(l.state->mapper, flags, node, w.tag)) return nullptr;
      } else {
        node->tagLength = (road == NO_STEM_NO_TAG && isNewline(w.tag)) ? 0 : -1;
      }
      if (road == STEM_TAG) {
        std::string stem;
        if (german && !isNewline(w.tag) &&
            !compoundParts(list, l, w, word, w.start, node, &stem))
          return nullptr;
        if (stem.empty() ? !stemRule(list, node, w, changed, term)
                         : !list.set(&node->stem, &node->stemLength, stem))
          return nullptr;
      }
      list.append(node);
    }
    return list.take();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

}  // namespace

termNode *KXsentence(const char *text, int32_t length, const char *, const char *,
                     uint32_t flags) {
  Loaded l;
  Buffers &b = threadBuffers();
  std::string &prepared = b.prepared;
  try {
    if (!begin(text, length, &l, &prepared)) return nullptr;
    const kxEngineOps &ops = kxEngineOpsInUse();
    std::vector<kxSentenceSpan> &sentences = b.sentences;
    sentences.clear();
    if (l.state->sentence_tkzo) {
      if (!ops.sentences(l.state->sentence_tkzo, l.scratch->stoken, l.scratch->ltk_engine,
                         prepared.c_str(), static_cast<int32_t>(prepared.size()), &sentences))
        return nullptr;
    } else {
      // No sentence tokenizer: the text is one sentence.
      sentences.push_back(kxSentenceSpan{0, prepared});
    }
    kxNodeList list;
    uint32_t number = 0;
    std::vector<kxTaggedWord> &words = b.words;
    // The words go on to the noun-group callback once the whole text is
    // tagged; until then the record is no one's. A longer text's go to the
    // rules chunk by chunk as they are tagged.
    const bool wanted = kxTaggedWordsWanted();
    const bool keep = wanted && prepared.size() <= kxTaggedTextLongest;
    const bool chunked = wanted && !keep && kxBeginChunkedWords(prepared);
    kxTaggedText &handed = kxThreadTagged();
    handed.generation = 0;
    handed.words.clear();
    handed.sentences.clear();
    // Without roles, stems and rules to hand words to, a word's tag
    // matters only where it is "newline": the tagger's rules need not run.
    const bool wordsOnly = ops.words && !wanted && !rolesWanted(flags) && !(flags & KX_FLAG_STEMS);
    for (kxSentenceSpan &s : sentences) {
      ++number;
      blankNuls(s.text);
      words.clear();
      if (wordsOnly ? !ops.words(l.state->htagger, l.scratch->engine, l.scratch->result,
                                 s.text.c_str(), &words)
                    : !ops.tag(l.state->htagger, l.scratch->engine, l.scratch->result, nullptr,
                               nullptr, s.text.c_str(), &words))
        return nullptr;
      for (const kxTaggedWord &w : words) {
        if (!within(w, s.text.size())) continue;
        const std::string_view word = wordOf(w, s.text);
        std::string_view term;
        bool changed = false;
        termNode *node = wordNode(list, w, word, true, &b.term, &term, &changed);
        if (!node) return nullptr;
        if (rolesWanted(flags) && !list.map(l.state->mapper, flags, node, w.tag)) return nullptr;
        if ((flags & KX_FLAG_STEMS) && !stemRule(list, node, w, changed, term)) return nullptr;
        if (flags & kSentenceNumbers) node->sentence = number;
        node->offset = s.start + w.start;
        list.append(node);
      }
      if (chunked) kxChunkedSentence(s.start, s.text, words);
      if (!keep) continue;
      for (kxTaggedWord &w : words) {
        w.start += s.start;
        w.end += s.start;
        handed.words.push_back(std::move(w));
        handed.sentences.push_back(number - 1);
      }
    }
    if (keep) {
      handed.text = prepared;
      handed.generation = kxTaggingGeneration();
    }
    if (chunked) kxEndChunkedWords();
    return list.take();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

termNode *KXStemTag(const char *text, int32_t length, const char *language, const char *,
                    uint32_t flags) {
  return wholeText(STEM_TAG, text, length, language, flags);
}

termNode *KXnoStemTag(const char *text, int32_t length, const char *language, const char *,
                      uint32_t flags) {
  return wholeText(NO_STEM_TAG, text, length, language, flags);
}

termNode *KXnoStemNoTag(const char *text, int32_t length, const char *language, const char *,
                        uint32_t flags) {
  return wholeText(NO_STEM_NO_TAG, text, length, language, flags);
}
