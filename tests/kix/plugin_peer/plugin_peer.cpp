// A document preprocessor program for the plug-in tests, started over real
// pipes. argv[1] picks its behaviour:
//   identity     answers 1 with the content unchanged
//   describe     answers 2 with "<extension>|<content length>|<content>"
//   refuse       answers 0 to every document
//   inner_nul    answers 1 with "ab", NUL, "cd"
//   negative     answers 1 and announces the length -5
//   huge         answers 1 and announces the length 2^31 - 1, then ends
//   short        answers 1, announces 100 bytes, sends 3 and ends
//   silent       sends no greeting and ends
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "kix/doc_plugin.h"

namespace {

int32_t identity(const char *, const d_string *content, d_string *out, void *) {
  memcpy_d_string(out, content->buffer, content->length);
  return 1;
}

int32_t describe(const char *extension, const d_string *content, d_string *out, void *) {
  std::string text = std::string(extension) + "|" + std::to_string(content->length) + "|";
  text.append(content->buffer, content->length);
  memcpy_d_string(out, text.data(), text.size());
  return 2;
}

int32_t refuse(const char *, const d_string *, d_string *out, void *) {
  strcpy_d_string(out, "never sent");
  return 0;
}

int32_t inner_nul(const char *, const d_string *, d_string *out, void *) {
  memcpy_d_string(out, "ab\0cd", 5);
  return 1;
}

void put(int32_t v) {
  if (write(1, &v, 4) != 4) _exit(3);
}

bool get(int32_t *v) { return read(0, v, 4) == 4; }

// Greets, reads one convert command whole, then answers with the given
// result and length and the given bytes.
void raw_answer(int32_t length, const char *bytes, size_t n) {
  put(1);
  int32_t command = 0, k = 0;
  if (!get(&command) || command != 1) return;
  for (int part = 0; part < 2; ++part) {
    if (!get(&k)) return;
    std::string skip(static_cast<size_t>(k), '\0');
    size_t got = 0;
    while (got < skip.size()) {
      ssize_t r = read(0, skip.data() + got, skip.size() - got);
      if (r <= 0) return;
      got += static_cast<size_t>(r);
    }
  }
  put(1);
  put(length);
  if (n > 0 && write(1, bytes, n) != static_cast<ssize_t>(n)) return;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "identity") run_kix_doc_preprocessor_plugin(identity, nullptr);
  else if (mode == "describe") run_kix_doc_preprocessor_plugin(describe, nullptr);
  else if (mode == "refuse") run_kix_doc_preprocessor_plugin(refuse, nullptr);
  else if (mode == "inner_nul") run_kix_doc_preprocessor_plugin(inner_nul, nullptr);
  else if (mode == "negative") raw_answer(-5, nullptr, 0);
  else if (mode == "huge") raw_answer(INT32_MAX, "abc", 3);
  else if (mode == "short") raw_answer(100, "abc", 3);
  return 0;
}
