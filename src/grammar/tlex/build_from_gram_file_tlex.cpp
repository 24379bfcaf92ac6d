// Lexers are not built from grammar files: lexer texts serve instead.
#include "grammar/tlex/tlex_builder.h"

int32_t build_from_gram_file_tlex() { return 0; }
