// Lexer files: the 8-byte header, then the lexer's own form.
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "grammar/tlex/tlex.h"

tlex *load_tlex(const char *path) {
  if (PUP_FAILED(path != NULL)) return nullptr;
  FILE *stream = fopen(path, "rb");
  if (stream == nullptr) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("Unable to open %s.\n", path));
    return nullptr;
  }
  int32_t family = 0;
  tlex *lexer = nullptr;
  if (read_file_type(stream, &family) != TLEX_FILE_TYPE)
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("Incorrect file type in %s.\n", path));
  else
    lexer = read_tlex(stream);
  p_fclose(stream);
  return lexer;
}

int32_t save_tlex(const char *path, tlex *lexer) {
  if (PUP_FAILED(path != NULL) || PUP_FAILED(lexer != NULL)) return 0;
  FILE *stream = fopen(path, "wb");
  if (stream == nullptr) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("Unable to open %s.\n", path));
    return 0;
  }
  write_file_type(stream, KX_FAMILY_ENGINE, TLEX_FILE_TYPE);
  int32_t done = write_tlex(stream, lexer);
  if (p_fclose(stream) != 0) done = 0;
  return done;
}
