// Helpers of the Chinese and Japanese checks: a sentence through the
// language's Unicode tokenizer and the wrapped tagger that tags its words
// joined by blanks, or through a Unicode tagger file that does the same,
// with each word's byte span in the sentence; and the role the driver's
// tag mapper gives a tag.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/tag_mapping.h"
#include "driver/term_arena.h"
#include "driver/term_node.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "morphology/htagger.h"
#include "morphology/htagger_run.h"
#include "morphology/u_htagger.h"
#include "segment/u_tokenizer_loader.h"

namespace unicode_path {

struct tagged_word {
  int32_t start, end;  // bytes of the sentence, end inclusive
  std::string word, tag, root;
};

// Tags a UTF-8 sentence word by word.
class sentence_tagger {
 public:
  virtual ~sentence_tagger() = default;
  virtual bool ready() const = 0;
  virtual std::vector<tagged_word> tag(const std::string &sentence) = 0;
};

class tagging : public sentence_tagger {
 public:
  tagging(const std::string &tokenizer, const std::string &tagger)
      : tk_(load_u_tokenizer_o(tokenizer.c_str())), tagger_(load_htagger(tagger.c_str())) {
    if (tagger_ != nullptr) {
      result_ = init_htagger_result(tagger_);
      engine_ = init_htagger_engine();
    }
    if (tk_ != nullptr) token_ = get_token_u_tokenizer_o(tk_);
  }
  ~tagging() {
    if (token_ != nullptr) rm_token_u_tokenizer_o(tk_, token_, 0);
    if (tk_ != nullptr) rm_u_tokenizer_o(tk_, 0);
    if (result_ != nullptr) rm_htagger_result(result_, 0);
    if (engine_ != nullptr) rm_htagger_engine(engine_, 0);
    if (tagger_ != nullptr) rm_htagger(tagger_, 0);
    free_d_ustring(units_);
    free_dl_tab(map_);
    free_d_string(scratch_);
  }
  tagging(const tagging &) = delete;
  tagging &operator=(const tagging &) = delete;
  bool ready() const override { return token_ != nullptr && engine_ != nullptr; }

  // The words of a UTF-8 sentence: the tokenizer cuts it, the ideographic
  // space is dropped, the tagger tags the words joined by blanks, and each
  // word's span in that string is taken back to the sentence's bytes.
  std::vector<tagged_word> tag(const std::string &sentence) override {
    std::vector<tagged_word> out;
    if (sentence.empty()) return out;
    utf8_to_ucs2_map_d_ustring(units_, map_, sentence.c_str());
    std::string joined;
    std::vector<piece> pieces;
    for (utoken *t = first_token_u_tokenizer_o(tk_, token_, units_->units); t != nullptr;
         t = next_token_u_tokenizer_o(tk_, token_, units_->units)) {
      if (t->length == 1 && t->text->units[0] == 0x3000) continue;
      ucs2_to_utf8_d_string(scratch_, t->text->units);
      if (scratch_->length == 0) continue;
      const int32_t from = static_cast<int32_t>(get_at_dl_tab(map_, t->start));
      pieces.push_back({static_cast<int32_t>(joined.size()), from});
      joined.append(scratch_->buffer, scratch_->length);
      joined.push_back(' ');
    }
    if (joined.empty()) return out;
    const uint32_t n =
        tag_string_htagger(result_, joined.c_str(), nullptr, tagger_, engine_, nullptr, nullptr);
    for (uint32_t i = 0; i < n; ++i) {
      tagged_word w;
      w.start = back(pieces, get_start_htagger_result(result_, i));
      w.end = back(pieces, get_end_htagger_result(result_, i));
      const char *word = get_word_htagger_result(result_, i);
      const char *tag = get_tagname_htagger_result(result_, i);
      w.word = word ? word : "";
      w.tag = tag ? tag : "";
      get_root_htagger_result(scratch_, result_, i);
      w.root.assign(scratch_->buffer, scratch_->length);
      out.push_back(std::move(w));
    }
    return out;
  }

 private:
  struct piece {
    int32_t joined;    // first byte in the blank-joined string
    int32_t sentence;  // the same byte in the sentence
  };
  // A token's UTF-8 bytes are the sentence's own, so a byte of the joined
  // string is its token's first byte in the sentence plus its distance to
  // the token's start.
  static int32_t back(const std::vector<piece> &pieces, int32_t at) {
    auto it = std::upper_bound(pieces.begin(), pieces.end(), at,
                               [](int32_t a, const piece &p) { return a < p.joined; });
    if (it == pieces.begin()) return at;
    --it;
    return it->sentence + (at - it->joined);
  }

  u_tokenizer_o *tk_;
  htagger *tagger_;
  htagger_result *result_ = nullptr;
  htagger_engine *engine_ = nullptr;
  utoken *token_ = nullptr;
  d_ustring *units_ = init_d_ustring(1024);
  dl_tab *map_ = init_dl_tab(1024);
  d_string *scratch_ = init_d_string(256);
};

// The same through a Unicode tagger file (mode 0), as the driver calls it.
class u_tagging : public sentence_tagger {
 public:
  explicit u_tagging(const std::string &path) : tagger_(load_u_htagger(path.c_str())) {
    if (tagger_ != nullptr) result_ = init_u_htagger_result(tagger_);
  }
  ~u_tagging() override {
    rm_u_htagger_result(result_, 0);
    rm_u_htagger_engine(engine_, 0);
    rm_u_htagger(tagger_, 0);
    free_d_string(root_);
  }
  u_tagging(const u_tagging &) = delete;
  u_tagging &operator=(const u_tagging &) = delete;
  bool ready() const override { return result_ != nullptr; }
  std::vector<tagged_word> tag(const std::string &sentence) override {
    std::vector<tagged_word> out;
    const int32_t n = tag_string_u_htagger(result_, sentence.c_str(), 85, tagger_, engine_, nullptr);
    for (int32_t i = 0; i < n; ++i) {
      const char *word = get_word_u_htagger_result(result_, i);
      const char *tag = get_tagname_u_htagger_result(result_, i);
      get_root_u_htagger_result(root_, result_, i);
      out.push_back({get_start_u_htagger_result(result_, i), get_end_u_htagger_result(result_, i),
                     word ? word : "", tag ? tag : "", std::string(root_->buffer, root_->length)});
    }
    return out;
  }

 private:
  u_htagger *tagger_;
  u_htagger_result *result_ = nullptr;
  u_htagger_engine *engine_ = init_u_htagger_engine();
  d_string *root_ = init_d_string(64);
};

// The language's tagging path: the wrapped tagger over the tokenizer's
// words, or the Unicode tagger file that joins them.
struct tagger_path {
  const char *name;
  bool unicode_tagger;
};

inline std::unique_ptr<sentence_tagger> make_tagger(const tagger_path &path, const std::string &tokenizer,
                                                    const std::string &tagger, const std::string &uhtagger) {
  if (path.unicode_tagger) return std::make_unique<u_tagging>(uhtagger);
  return std::make_unique<tagging>(tokenizer, tagger);
}

// The role name a mapper gives a tag (the tag itself when it has none).
// The copy comes from a worker arena, so that no host is needed.
inline std::string role(kxTagMapperFn mapper, const std::string &tag) {
  static thread_local kxArena arena;
  static thread_local kxWorkerContext context{&arena, nullptr, nullptr};
  kxSetWorker(&context);
  termNode node{};
  node.tagLength = static_cast<int32_t>(tag.size());
  mapper(0, &node, tag.c_str(), node.tagLength);
  std::string out = node.tag ? std::string(node.tag, static_cast<size_t>(node.tagLength)) : "";
  arena.reset();
  kxSetWorker(nullptr);
  return out;
}

// Prints the eight pairs of (our tag, the peer's tag) of different roles
// that occur most.
inline void print_most_differing(const std::map<std::pair<std::string, std::string>, size_t> &differing,
                                 const char *peer) {
  std::multimap<size_t, std::pair<std::string, std::string>, std::greater<>> worst;
  for (const auto &[pair, count] : differing) worst.emplace(count, pair);
  int shown = 0;
  for (const auto &[count, pair] : worst) {
    if (++shown > 8) break;
    printf("  ours %s, %s %s: %zu\n", pair.first.c_str(), peer, pair.second.c_str(), count);
  }
}

}  // namespace unicode_path
