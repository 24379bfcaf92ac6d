// Outside bytes as a general document: every HTML converter, the text
// converter and the clean-up of the PDF converter's output run over them,
// each parser reads them as given text, and they are read as a boolean
// term and built into one (field and value split at the first NUL).
#include <cstdint>
#include <cstring>
#include <string>

#include "classic_index/general_document.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"

namespace {

void quiet_hook(int32_t, const char *) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = [] {
    set_pcatch(quiet_hook);
    set_pmemcatch(quiet_hook);
    return true;
  }();
  (void)ready;
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  const std::string text = bytes.substr(0, bytes.find('\0'));
  d_string *out = init_d_string(100);
  if (out == nullptr) return 0;
  for (auto convert : {parse_html_to_simple_xml, parse_simple_html_to_simple_xml,
                       parse_simple_html_to_cleaned_simple_xml, parse_text_to_simple_xml, clean_up_xml_document}) {
    convert(out, text.c_str());
    if (out->buffer[out->length] != 0) __builtin_trap();
  }
  general_document *d = init_general_document(nullptr);
  if (d != nullptr) {
    for (auto parse : {xml_parser_general_document, tis_xml_parser_general_document, html_parser_general_document,
                       simple_html_parser_general_document, simple_html_clean_parser_general_document,
                       text_parser_general_document}) {
      parse(d, nullptr, text.c_str(), nullptr);
      update_current_text_general_document(d);
      putInfo_general_document(d, nullptr);
    }
    // Plain text always reads.
    bool ascii = true;
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    if (ascii && text_parser_general_document(d, nullptr, text.c_str(), nullptr) != 1) __builtin_trap();
    time_stamp_general_document(d);
    rm_general_document(d, 0);
  }
  get_boolean_string_general_document(out, text.c_str());
  get_original_boolean_string_general_document(out, text.c_str(), 1);
  const size_t nul = bytes.find('\0');
  const std::string field = text, value = nul == std::string::npos ? "" : bytes.substr(nul + 1);
  if (get_boolean_term_general_document(out, field.c_str(), value.c_str()) == 1) {
    const std::string term(out->buffer, out->length);
    if (field.find('-') == std::string::npos && term.rfind("xybt-", 0) == 0) {
      d_string *back = init_d_string(100);
      if (back != nullptr) {
        // The value comes back without its surrounding white space.
        get_original_boolean_string_general_document(back, term.c_str(), 0);
        if (back->length == 0) __builtin_trap();
        free_d_string(back);
      }
    }
  }
  get_std_boolean_term_general_document(out, field.c_str(), value.c_str());
  free_d_string(out);
  return 0;
}
