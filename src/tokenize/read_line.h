// Reads the next line of a stream (any length) without its line end; 0 when
// the input has no further line. An input that ends with a line end has no
// empty line after it.
#pragma once

#include <cstdio>

struct d_string;

int tkz_read_line(d_string *line, FILE *stream);
