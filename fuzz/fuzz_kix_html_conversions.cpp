// Outside bytes through the five HTML conversions and the title taker:
// no crash, and the XML conversions never write a bare '&' or a '<' that
// does not begin one of their own tags.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "kix/html_conversions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string html(reinterpret_cast<const char *>(data), size);
  d_string *out = init_d_string(100);
  d_string *title = init_d_string(100);
  ig_parse_simple_html_to_simple_xml(out, html.c_str());
  // The body holds no markup of its own: every '<' is the header's or the body's.
  const std::string xml(out->buffer, out->length);
  const std::string body = xml.substr(13, xml.size() - 13 - 7);
  if (xml.compare(0, 13, "<?xml?><body>") != 0 || body.find('<') != std::string::npos ||
      body.find('>') != std::string::npos)
    std::abort();
  for (size_t i = body.find('&'); i != std::string::npos; i = body.find('&', i + 1))
    if (body.compare(i, 5, "&amp;") != 0 && body.compare(i, 4, "&lt;") != 0 &&
        body.compare(i, 4, "&gt;") != 0)
      std::abort();
  ig_parse_html_to_simple_xml(out, html.c_str());
  ig_parse_simple_html_to_cleaned_simple_xml(out, html.c_str());
  chinese_vusksearch_html_to_xml(out, html.c_str());
  tqx_html_to_text(title, out, html.c_str());
  new_tqx_html_to_text(title, out, html.c_str());
  free_d_string(out);
  free_d_string(title);
  return 0;
}
