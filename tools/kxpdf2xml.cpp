// kxpdf2xml PATH [OUTPUT|-]: a PDF document's text as one XML element, for
// the classic index's general documents.
//
// Writes "<body>", the text of every page that pdftotext gives (UTF-8;
// KX_PDFTOTEXT may name another program by absolute path, else
// /usr/bin/pdftotext), with "&", "<", ">" as XML entities and the bytes
// XML forbids (form feeds between pages too) as blanks, then "</body>".
// The program is started without a shell. Exit status 1 when the program
// cannot be started or the output cannot be written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/process.h"

namespace {

std::string pdf_program() {
  const char *named = std::getenv("KX_PDFTOTEXT");
  return named != nullptr && named[0] == '/' ? named : "/usr/bin/pdftotext";
}

void put(std::string &out, unsigned char c) {
  if (c == '&') out += "&amp;";
  else if (c == '<') out += "&lt;";
  else if (c == '>') out += "&gt;";
  else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') out += ' ';
  else if (c == 0x7F) out += ' ';
  else out += static_cast<char>(c);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: kxpdf2xml PATH [OUTPUT|-]\n");
    return 2;
  }
  std::string program = pdf_program();
  std::string path = argv[1][0] == '-' ? std::string("./") + argv[1] : std::string(argv[1]);
  std::string enc = "-enc", utf8 = "UTF-8", dash = "-";
  char *args[] = {program.data(), enc.data(), utf8.data(), path.data(), dash.data(), nullptr};
  FILE *text = nullptr;
  if (kxpopen_a(nullptr, &text, nullptr, args) == 0 || text == nullptr) {
    if (text != nullptr) std::fclose(text);
    std::fprintf(stderr, "%s: cannot start %s\n", argv[1], program.c_str());
    return 1;
  }
  FILE *out = stdout;
  if (argc == 3 && std::strcmp(argv[2], "-") != 0) {
    out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
      std::fclose(text);
      std::fprintf(stderr, "%s: cannot open file for writing\n", argv[2]);
      return 1;
    }
  }
  std::string chunk = "<body>";
  unsigned char buf[65536];
  size_t got;
  bool ok = true;
  while ((got = std::fread(buf, 1, sizeof buf, text)) > 0) {
    for (size_t i = 0; i < got; ++i) put(chunk, buf[i]);
    ok = std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size() && ok;
    chunk.clear();
  }
  std::fclose(text);
  chunk += "</body>\n";
  ok = std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size() && ok;
  ok = (out == stdout ? std::fflush(out) : std::fclose(out)) == 0 && ok;
  return ok ? 0 : 1;
}
