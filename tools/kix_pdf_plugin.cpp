// A document preprocessor plug-in that converts PDF documents to UTF-8 text
// with pdftotext (KX_PDFTOTEXT when it names a program by absolute path,
// else /usr/bin/pdftotext), for the indexer's -preprocessor_plugin option:
//
//   -preprocessor_plugin pdf ; /path/to/kix_pdf_plugin
//
// Each document's bytes go to a temporary file, the program writes the text
// on its standard output ("pdftotext -enc UTF-8 FILE -") and the text goes
// back whole. The result is 0 when the program cannot be started or the
// temporary file cannot be written.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/d_string.h"
#include "foundation/process.h"
#include "foundation/system.h"
#include "kix/doc_plugin.h"

namespace {

std::string pdf_program() {
  const char *named = getenv("KX_PDFTOTEXT");
  return named != nullptr && named[0] == '/' ? named : "/usr/bin/pdftotext";
}

int32_t pdf_to_text(const char *, const d_string *content, d_string *out, void *) {
  d_string *path = init_d_string(64);
  FILE *file = nullptr;
  if (path == nullptr || kx_tempfile(path, &file, nullptr) != 0) {
    if (path != nullptr) free_d_string(path);
    return 0;
  }
  bool ok = content->length == 0 || fwrite(content->buffer, 1, content->length, file) == content->length;
  ok = fclose(file) == 0 && ok;
  int32_t result = 0;
  if (ok) {
    const std::string program = pdf_program();
    char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>("-enc"),
                    const_cast<char *>("UTF-8"), path->buffer, const_cast<char *>("-"), nullptr};
    FILE *text = nullptr;
    if (kxpopen_a(nullptr, &text, nullptr, argv) != 0 && text != nullptr) {
      clear_d_string(out);
      char chunk[65536];
      size_t got = 0;
      while ((got = fread(chunk, 1, sizeof chunk, text)) > 0) memcat_d_string(out, chunk, got);
      fclose(text);
      result = 1;
    }
  }
  unlink(path->buffer);
  free_d_string(path);
  return result;
}

}  // namespace

int main() {
  run_kix_doc_preprocessor_plugin(pdf_to_text, nullptr);
  return 0;
}
