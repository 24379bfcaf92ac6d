// Applying a TR_L143 to words and files: the rank of a word and the word of
// a rank in a numbering transducer (outputs of type INT summed along the
// path), the file drivers that print one result per input line, and the
// transduction of a string into all its outputs.
#pragma once

#include <cstdint>
#include <cstdio>

struct TR_L143;
struct d_string;

// The rank of the word (bytes up to NUL, LF or CR): from state 0 the first
// cell of each state bearing the byte, outputs summed. 100000000 when a
// byte has no cell or the word ends on a state that is not terminal.
uint32_t apply_trans_nadd(const char *text, const TR_L143 *tr);

// The word of rank n written into text (grown as needed); the text's buffer,
// or null when n is no rank: "The remain (%d) is inconsistent with the state
// %d" (level 0) when a state cannot take what remains, nothing reported when
// the walk to a terminal state dies.
char *nb_to_dstring_tr_l143(d_string *text, uint32_t n, const TR_L143 *tr);

// One rank per input line, whole lines whatever their length, line ends
// (CR, LF) dropped: "OUT\n" without a rank, else "%s,%d\n" (line, rank) with
// echo, "%d\n" without. Answers the number of lines.
int64_t apply_trans_nadd_to_file(FILE *out, FILE *in, const TR_L143 *tr, int32_t echo);
// One word per number line (atol, taken as unsigned 32-bit): "%s\n" or, with
// echo, "%d,%s\n"; "OUT\n" / "%d,OUT\n" when the number is no rank. A
// transducer without INT outputs: "error 0\n" (level 0), nothing printed,
// -1. Otherwise the number of lines.
int64_t apply_trans_n_to_string_file_tr_l143(FILE *out, FILE *in, const TR_L143 *tr,
                                             int32_t echo);
// apply_trans_nadd_to_file when the props' output space is integers with
// addition and the global P is 0; else a message on the error stream and -1.
int64_t apply_trans_to_file(FILE *out, FILE *in, const TR_L143 *tr, int32_t echo);
// Lines KEY SEP INFO: prints the key with its separator and the rank of
// INFO ("%s%d\n"), or "%sOUT\n". A line without the separator is reported
// ("The input lines should be of shape KEY SEP INFO.\n", level 0) and the
// work stops there: -1. Otherwise the number of lines.
int64_t mkdic_app_trans_info(FILE *out, FILE *in, const TR_L143 *tr, int32_t separator);

// One transducer over the lines of a file, by kind:
// - a numbering transducer (INT outputs, band 0 subsequential): ranks
//   (band 0) or words (other band) as the two drivers above, `mode` as echo;
// - the band subsequential in the props: sequential transduction of each
//   line (the generic file application), `mode` as echo;
// - otherwise every output of each non-empty line: mode 0 prints the
//   outputs ("\n" after each), mode 1 "%s:%s\n" (line, outputs), mode 2 the
//   same with the outputs' line ends made ','; other modes print nothing.
//   Letter outputs go through the process-wide engine (released at the
//   end), other outputs through the generic transduction with '.' between
//   pieces.
void apply_trans_file_tr_l143(FILE *out, FILE *in, TR_L143 *tr, uint32_t band, char letter,
                              int32_t mode);
