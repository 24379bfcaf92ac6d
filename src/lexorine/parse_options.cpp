#include "lexorine/parse_options.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"

void initParseOptions(parseOptions *options) {
  std::memset(options, 0, sizeof *options);
  options->entityList.mode = SEL_NONE;
  options->posList.mode = SEL_ALL;
  options->attributeList.mode = SEL_ALL;
  options->flags = PO_ROLES;
  options->languageLength = setPaddedText(options->language, 32, "english", 7);
  options->encodingLength = setPaddedText(options->encoding, 16, "cp_1252", 7);
  options->providerNameLength = setPaddedText(options->providerName, 12, "Vantrelo", 8);
}

int32_t setPaddedText(char *field, int32_t width, const char *text, int32_t length) {
  std::memset(field, ' ', static_cast<size_t>(width));
  if (!text || length <= 0) return 0;
  int32_t n = length < width ? length : width;
  std::memcpy(field, text, static_cast<size_t>(n));
  while (n > 0 && field[n - 1] == ' ') --n;
  return n;
}

void releaseSelectionList(selectionList *list) {
  if (!list) return;
  if (list->text) xmfree(list->text, static_cast<size_t>(list->textLength) + 1);
  if (list->entries) xmfree(list->entries, static_cast<size_t>(list->count) * sizeof(selectionEntry));
  list->text = nullptr;
  list->entries = nullptr;
  list->count = 0;
  list->textLength = 0;
}

int32_t setSelectionList(selectionList *list, char mode, const char *text, int32_t length) {
  releaseSelectionList(list);
  list->mode = mode;
  std::vector<selectionEntry> words;
  std::string joined;
  for (int32_t i = 0; text && i < length;) {
    while (i < length && text[i] == ' ') ++i;
    int32_t start = i;
    while (i < length && text[i] != ' ') ++i;
    if (i > start) {
      if (!joined.empty()) joined += ' ';
      words.push_back({static_cast<int32_t>(joined.size()), i - start});
      joined.append(text + start, static_cast<size_t>(i - start));
    }
  }
  if (words.empty()) return 0;
  auto *copy = static_cast<char *>(xmalloc(joined.size() + 1, QUV_ALLOC_ZERO));
  auto *table = static_cast<selectionEntry *>(
      xmalloc(words.size() * sizeof(selectionEntry), QUV_ALLOC_ZERO));
  if (!copy || !table) {
    if (copy) xmfree(copy, joined.size() + 1);
    if (table) xmfree(table, words.size() * sizeof(selectionEntry));
    return QUV_RC_POOL_EXHAUSTED;
  }
  std::memcpy(copy, joined.data(), joined.size());
  std::memcpy(table, words.data(), words.size() * sizeof(selectionEntry));
  list->text = copy;
  list->textLength = static_cast<int32_t>(joined.size());
  list->entries = table;
  list->count = static_cast<int32_t>(words.size());
  return 0;
}
