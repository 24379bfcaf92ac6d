// The fields of one word of the Unicode tagger (Chinese, Japanese, Korean,
// Arabic): term, stem, tag name, attribute code and whether its role is
// mapped. Pure: no host routine, no engine state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum : uint32_t {
  KX_FLAG_STEMS = 0x2000,
  KX_FLAG_ROLES = 0x4000,
  KX_FLAG_POS_SELECTION = 0x10000,
};

// Which callback the word is for: the Chinese and Japanese one, or the
// Korean and Arabic one.
enum kxUnicodeRoad : int32_t { KX_UROAD_CJ, KX_UROAD_KA };

struct kxUnicodeWord {
  std::string term;     // the word cut to 256 bytes at a character boundary
  std::string stem;
  std::string tagName;  // the candidate tags joined by "_", or the one tag
  uint32_t attribute;
  bool mapRole;         // call the mapper with tagName
};

// `candidates` are the tagger's tags for the word (one or more). The stem
// is the tagger's root (whole) under the stems flag, except for Chinese,
// whose stem is always the term; an empty root gives the term. Chinese and
// Japanese attributes come from the tag name, every other 32. Roles are
// mapped under the roles flag or a part-of-speech selection, which needs
// the roles to select by.
kxUnicodeWord kxUnicodeWordOf(int32_t road, const char *language, uint32_t flags,
                              std::string_view word, std::string_view root,
                              const std::vector<std::string_view> &candidates);
