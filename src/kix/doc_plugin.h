// Document preprocessor plug-ins: an outside program that converts documents
// of some extensions into text, started once and spoken to over its standard
// input and output, one document at a time, request then answer. Both sides
// of the conversation are here, so a converter program is built on
// run_kix_doc_preprocessor_plugin.
//
// Wire (machine byte order, int32 numbers; texts are a byte count then the
// bytes, no terminator): the program greets with 1; the builder sends 1,
// the extension name and the content; the program answers its result and,
// when the result is not 0, the converted text; the builder's 0 ends the
// program. Every text travels whole, inner NUL bytes included.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;

// Longest text either side accepts from the other (1 GiB); a longer or
// negative announced length is a broken conversation.
constexpr int32_t KIX_PLUGIN_MAX_TEXT = int32_t{1} << 30;

struct kix_doc_preprocessor_plugin {
  int32_t greeting;    // the first number the program sent
  FILE *to_plugin;     // the program's standard input, unbuffered
  FILE *from_plugin;   // its standard output, unbuffered
  // Own: 1 once an answer could not be read; the streams are then closed
  // and every later conversion answers 0.
  int32_t broken;
};

// Starts the command line (words split as kxpopen_cl splits them: no
// shell, no search path) and reads the greeting. Null when the program
// cannot be started; an empty command line also raises "Didn't pass any
// filename to execute".
kix_doc_preprocessor_plugin *open_kix_doc_preprocessor_plugin(const char *command_line);

// Converts one document. The plug-in's result; when it is not 0, out holds
// the converted text (emptied first). A result of 0 leaves out untouched.
// An answer that cannot be read (closed pipe, short text, a negative or
// too long length) answers 0, leaves out untouched and closes the plug-in.
int32_t apply_kix_doc_preprocessor_plugin(kix_doc_preprocessor_plugin *plugin,
                                          const char *extension, const d_string *content,
                                          d_string *out);

// Sends quit (unless broken), closes both streams and frees the record.
void close_kix_doc_preprocessor_plugin(kix_doc_preprocessor_plugin *plugin);

// Reads one answer from a stream: its result, with the text in out when the
// result is not 0. *broken (when given) becomes 1 and 0 is answered, out
// untouched, when the answer cannot be read whole or announces a negative
// or too long length. Lengths are checked before anything is allocated and
// the text is taken as it arrives, so a false length costs no memory.
int32_t read_answer_kix_doc_preprocessor_plugin(FILE *from, d_string *out, int32_t *broken);

// The converter of a plug-in program: converts content (of the given
// extension; content's length is the document's byte count, NULs included)
// into out and gives the result to send (0: failed).
using kix_doc_converter = int32_t (*)(const char *extension, const d_string *content,
                                      d_string *out, void *data);

// The plug-in program's main loop over standard input and output: greets,
// then answers every convert command until quit or the end of the input.
// Without a converter every result is 0.
void run_kix_doc_preprocessor_plugin(kix_doc_converter converter, void *data);

// The same loop over given streams (each answer is flushed whole; the
// caller chooses their buffering). 0 after quit or the
// end of the input, -1 when a command broke off (a short or negative or too
// long text, or a failed write).
int32_t run_kix_doc_preprocessor_plugin_streams(kix_doc_converter converter, void *data,
                                                FILE *in, FILE *out);
