// Little-endian words and tables of the rule-set files, with the checks every
// reader makes: a short stream is a failure, and a stored count is checked
// against the bytes left in the stream before anything is allocated.
#pragma once

#include <cstdint>
#include <cstdio>

struct static_hash_string;

namespace mcat_io {

bool read_word(FILE *stream, int32_t *value);
bool read_float(FILE *stream, float *value);
// n cells (kx_alloc, `extra` more cells set to `fill`); null n gives a table
// of only the extra cells. False when the stream holds fewer than 4n bytes.
bool read_cells(FILE *stream, uint32_t n, int32_t **out, uint32_t extra = 0,
                int32_t fill = 0);
bool read_floats(FILE *stream, uint32_t n, float **out);
bool read_bytes(FILE *stream, uint32_t n, unsigned char **out);
// A count that `unit` bytes each of the rest of the stream can hold.
bool count_fits(FILE *stream, uint32_t count, uint32_t unit);
// A stored count, not negative and fitting the rest of the stream.
bool read_count(FILE *stream, uint32_t *count, uint32_t unit);

// Every value of a stored index below the limit (the size of the table the
// values number).
bool index_values_below(const static_hash_string *index, uint32_t limit);

void write_cells(FILE *stream, const int32_t *cells, uint32_t n);
void write_floats(FILE *stream, const float *cells, uint32_t n);
void write_bytes(FILE *stream, const unsigned char *bytes, uint32_t n);

// A copy of n cells (kx_alloc), null for n = 0 or no source.
int32_t *copy_cells(const int32_t *cells, uint32_t n);

}  // namespace mcat_io
