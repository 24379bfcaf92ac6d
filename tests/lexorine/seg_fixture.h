// Dictionaries built in memory and parsed through the paragraph parsers.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "lexorine/dict_parser.h"
#include "lexorine/seg_dictionary.h"
#include "seg_host.h"

namespace segtest {

using Terms = std::vector<std::pair<std::string, int32_t>>;  // term, offset

// Collects and releases a term list.
inline Terms collect(termNode *list) {
  Terms out;
  for (termNode *n = list; n; n = n->next) out.emplace_back(std::string(n->term, size_t(n->termLength)), n->offset);
  KXfreeList(list);
  return out;
}

// Binary dictionary bytes of a language from its terms (size test skipped).
inline std::string buildDictionary(int32_t language, const std::vector<std::string> &terms,
                                   bool force = true) {
  auto *ctx = new DBTParseContext{};
  SetLanguage(ctx, language);
  std::string text = textDictionary(terms);
  unsigned char *out = nullptr;
  int32_t size = 0;
  std::string result;
  if (fBuildBinDictBytes(ctx, reinterpret_cast<const unsigned char *>(text.data()),
                         static_cast<int32_t>(text.size()), nullptr, 0, force ? 1 : 0, &out,
                         &size) == 0)
    result.assign(reinterpret_cast<const char *>(out), static_cast<size_t>(size));
  if (out) xmfree(out, static_cast<size_t>(size));
  delete ctx;
  return result;
}

// A context of one language with a dictionary loaded from bytes.
class Parser {
 public:
  Parser(int32_t language, const std::string &binary) : ctx_(new DBTParseContext{}) {
    SetLanguage(ctx_, language);
    InitDictInfo(&ctx_->dictionary);
    loaded = LoadDictImage(ctx_, reinterpret_cast<const unsigned char *>(binary.data()),
                           binary.size()) == 0;
  }
  Parser(int32_t language, std::initializer_list<std::string> terms)
      : Parser(language, buildDictionary(language, std::vector<std::string>(terms))) {}
  ~Parser() {
    UnloadDict(ctx_);
    xmfree(ctx_->dictionary, sizeof(DictInfo));
    delete ctx_;
  }
  Parser(const Parser &) = delete;
  Parser &operator=(const Parser &) = delete;

  Terms parse(const std::string &utf8) { return parse16(u16(utf8)); }
  Terms parse16(std::u16string units) {
    return collect(ParseParagraph(ctx_, reinterpret_cast<uint16_t *>(units.data()),
                                  static_cast<int32_t>(units.size())));
  }
  std::vector<std::string> words(const std::string &utf8) {
    std::vector<std::string> out;
    for (auto &[t, o] : parse(utf8)) out.push_back(t);
    return out;
  }
  DBTParseContext *context() { return ctx_; }
  bool loaded = false;

 private:
  DBTParseContext *ctx_;
};

}  // namespace segtest
