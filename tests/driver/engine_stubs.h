// Stand-ins for the engine's objects behind the driver's seam: every open
// and release is recorded, chosen kinds fail to open, and the tagger,
// sentence splitter and compound analysis answer from small tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/engine_load.h"
#include "driver/engine_state.h"
#include "driver/unicode_entries.h"
#include "host/host.h"
#include "lexorine/parse_options.h"
#include "quvhost/session.h"

namespace stubs {

using Nodes = std::vector<std::string>;

// A node as "term|tag|stem|offset|attribute|sentence"; a tag of length -1
// shows as "~".
inline std::string show(const termNode *n) {
  auto text = [](const char *t, int32_t len) {
    return t && len > 0 ? std::string(t, static_cast<size_t>(len)) : std::string();
  };
  return text(n->term, n->termLength) + "|" +
         (n->tagLength < 0 ? std::string("~") : text(n->tag, n->tagLength)) + "|" +
         text(n->stem, n->stemLength) + "|" + std::to_string(n->offset) + "|" +
         std::to_string(n->attribute) + "|" + std::to_string(n->sentence);
}

inline Nodes showAll(const termNode *first) {
  Nodes out;
  for (const termNode *n = first; n; n = n->next) out.push_back(show(n));
  return out;
}

// One word the stand-in tagger finds: the next occurrence of `word` in the
// text it is given, with its tag and root; `start` >= -1... forces bogus
// positions.
struct Word {
  std::string word;
  std::string tag;
  std::string root;  // empty: none
  int32_t forcedStart = -100;
  int32_t forcedEnd = -100;
};

struct World {
  std::vector<std::string> log;       // "open NAME", "close NAME"
  std::set<int32_t> failing;          // kinds whose open fails
  bool compoundsRefused = false;
  std::vector<Word> words;
  std::map<std::string, std::vector<kxPartAnalysis>> compounds;
  std::vector<std::string> tagged;    // the texts the tagger was given
  std::vector<std::string> unicodeTagged;
  std::vector<kxUnicodePhrase> phrases;  // what the noun-phrase stand-in finds
  int objects = 0;                    // live stand-in objects
};

inline World &world() {
  static World w;
  return w;
}

inline void *open(int32_t kind, const char *path, void *from) {
  World &w = world();
  w.log.push_back(std::string("open ") + kxObjectName(kind));
  if (w.failing.count(kind)) return nullptr;
  if (kind == KX_OBJ_ASSOC_ARRAY) return kxDefaultEngineOps().open(kind, path, from);
  ++w.objects;
  return new int(kind);
}

inline void close(int32_t kind, void *object, void *from) {
  World &w = world();
  w.log.push_back(std::string("close ") + kxObjectName(kind));
  if (kind == KX_OBJ_ASSOC_ARRAY) return kxDefaultEngineOps().close(kind, object, from);
  --w.objects;
  delete static_cast<int *>(object);
}

inline int32_t addCompounds(void *, const char *) { return world().compoundsRefused ? 0 : 1; }

// Sentences end after each '.'.
inline bool sentences(void *, void *, void *, const char *text, int32_t length,
                      std::vector<kxSentenceSpan> *out) {
  int32_t start = 0;
  for (int32_t i = 0; i < length; ++i)
    if (text[i] == '.' || i == length - 1) {
      out->push_back(kxSentenceSpan{start, std::string(text + start, text + i + 1)});
      start = i + 1;
    }
  return true;
}

inline std::vector<kxTaggedWord> find(const std::string &text) {
  std::vector<kxTaggedWord> out;
  size_t from = 0;
  for (const Word &w : world().words) {
    kxTaggedWord t;
    t.word = w.word;
    t.tag = w.tag;
    t.root = w.root;
    t.hasRoot = !w.root.empty();
    if (w.forcedStart != -100) {
      t.start = w.forcedStart;
      t.end = w.forcedEnd;
      out.push_back(t);
      continue;
    }
    size_t at = text.find(w.word, from);
    if (at == std::string::npos) continue;
    t.start = static_cast<int32_t>(at);
    t.end = static_cast<int32_t>(at + w.word.size()) - 1;
    from = at + w.word.size();
    out.push_back(t);
  }
  return out;
}

inline bool tag(void *, void *, void *, void *, void *, const char *text,
                std::vector<kxTaggedWord> *out) {
  world().tagged.push_back(text);
  *out = find(text);
  return true;
}

inline bool compound(void *, void *, const char *word, std::vector<kxPartAnalysis> *out) {
  auto it = world().compounds.find(word);
  if (it != world().compounds.end()) *out = it->second;
  return true;
}

// No words of their own: the callbacks tag.
inline const kxEngineOps kOps = {open, close, addCompounds, sentences, tag, compound, nullptr};

// The Unicode tagger behind the entry table: the same words, each word's
// tag split at "|" into its candidates; sentences end after "。" or ".".
inline void *uload(const char *) {
  ADD_FAILURE() << "the stand-in loaders open the Unicode tagger";
  return nullptr;
}
inline void urelease(void *) {}
inline void *uinitEngine() { return nullptr; }
inline void ureleaseEngine(void *) {}
inline void *uinitSentences(void *) { return nullptr; }
inline void ureleaseSentences(void *) {}
inline void *uinitCursor(void *) { return nullptr; }
inline void ureleaseCursor(void *, void *) {}
inline bool usentences(void *, void *, void *, const char *text, int32_t length,
                       std::vector<std::string> *out) {
  std::vector<kxSentenceSpan> spans;
  std::string s(text, static_cast<size_t>(length));
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool ideographic = s.compare(i, 3, "\xE3\x80\x82") == 0;
    if (ideographic || s[i] == '.' || i + 1 == s.size()) {
      size_t end = ideographic ? i + 3 : i + 1;
      out->push_back(s.substr(start, end - start));
      start = end;
      i = end - 1;
    }
  }
  return true;
}
inline bool utag(void *, void *, const char *text, int32_t length,
                 std::vector<kxUnicodeTagged> *out) {
  world().unicodeTagged.emplace_back(text, static_cast<size_t>(length));
  for (const kxTaggedWord &t : find(std::string(text, static_cast<size_t>(length)))) {
    kxUnicodeTagged u;
    u.start = t.start;
    u.end = t.end;
    u.word = t.word;
    u.root = t.root;
    size_t from = 0;
    for (;;) {
      size_t bar = t.tag.find('|', from);
      u.candidates.push_back(t.tag.substr(from, bar - from));
      if (bar == std::string::npos) break;
      from = bar + 1;
    }
    out->push_back(u);
  }
  return true;
}
// Each phrase of the world's table found in the text, reported at its byte
// start shifted by the table's start (0: where it is).
inline bool uphrases(void *, void *, const char *text, int32_t length,
                     std::vector<kxUnicodePhrase> *out) {
  out->clear();
  const std::string s(text, static_cast<size_t>(length));
  for (const kxUnicodePhrase &p : world().phrases)
    for (size_t at = s.find(p.text); at != std::string::npos; at = s.find(p.text, at + 1))
      out->push_back(kxUnicodePhrase{static_cast<int32_t>(at) + p.start, p.text, p.root});
  return true;
}
inline const kxUnicodeEntries kEntries = {uload,       urelease,       uinitEngine,
                                          ureleaseEngine, uinitSentences, ureleaseSentences,
                                          uinitCursor, ureleaseCursor, usentences, utag, uphrases};

// A host session in-process, the stand-ins in place, a folder with an
// (empty) tagger file, and a provider and options for one language.
class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.log.set_stderr(false);
    session_.make_current();
    quv_host_attach(&session_.anchor1, &session_.anchor2);
    world() = World{};
    kxSetEngineOps(&kOps);
    kxSetUnicodeEntries(&kEntries);
    char dir[] = "/tmp/kxloadXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    tagger_ = dir_ + "/tagger";
    std::fclose(std::fopen(tagger_.c_str(), "w"));
  }
  void TearDown() override {
    KXrelease(1);
    kxSetEngineOps(nullptr);
    kxSetUnicodeEntries(nullptr);
    std::remove(tagger_.c_str());
    rmdir(dir_.c_str());
    quv_host_attach(nullptr, nullptr);
  }

  // Loads a language with every path set (the tagger's to the file made).
  int32_t load(const char *language, uint32_t flags = PO_ROLES) {
    std::memset(&options_, 0, sizeof options_);
    std::memset(options_.language, ' ', sizeof options_.language);
    std::memcpy(options_.language, language, std::strlen(language));
    options_.languageLength = static_cast<int32_t>(std::strlen(language));
    options_.flags = flags;
    provider_ = engineProvider{};
    provider_.options = &options_;
    provider_.taggerPath = tagger_.data();
    provider_.caseMappingPath = const_cast<char *>("case_mapping.bin");
    provider_.sentenceTokenizerPath = const_cast<char *>("stkzo");
    provider_.dictionaryPath = const_cast<char *>("mdic");
    provider_.compoundsPath = compounds_;
    return KXload(&provider_, &options_);
  }

  std::vector<std::string> opened() const {
    std::vector<std::string> out;
    for (const std::string &l : world().log)
      if (l.rfind("open ", 0) == 0) out.push_back(l.substr(5));
    return out;
  }

  quvhost::Session session_;
  std::string dir_, tagger_;
  char *compounds_ = nullptr;
  parseOptions options_{};
  engineProvider provider_{};
};

}  // namespace stubs
