// Outside bytes as a boolean term: the readable form never crashes; and a
// field and value encoded as a term read back as field ":" trimmed value.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "kix/ig_doc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  d_string *out = init_d_string(10);
  d_string *term = init_d_string(10);
  get_boolean_string_ig_doc(out, bytes.c_str());
  get_original_boolean_string_ig_doc(out, bytes.c_str(), 1);
  // field: the bytes up to the first '-' or NUL, value: the rest.
  const std::string text(bytes.c_str());
  const size_t dash = text.find('-');
  const std::string field = text.substr(0, dash);
  const std::string value = dash == std::string::npos ? "" : text.substr(dash + 1);
  const int32_t made = get_boolean_term_ig_doc(term, field.c_str(), value.c_str());
  if (get_boolean_string_ig_doc(out, term->buffer) != 1) std::abort();
  size_t from = 0, to = value.size();
  auto space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (from < to && space(static_cast<unsigned char>(value[from]))) ++from;
  while (to > from && space(static_cast<unsigned char>(value[to - 1]))) --to;
  const std::string trimmed = value.substr(from, to - from);
  if ((made == 1) != !trimmed.empty()) std::abort();
  if (std::string(out->buffer, out->length) != field + ":" + trimmed) std::abort();
  free_d_string(out);
  free_d_string(term);
  return 0;
}
