// Ranks and words of a numbering TR_L143, and the line-by-line file drivers.
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/labels.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_apply.h"
#include "fst/props.h"
#include "fst/read_line.h"

uint32_t apply_trans_nadd(const char *text, const TR_L143 *tr) {
  if (tr->nb_states == 0) return FSO_ABSENT;
  uint32_t s = 0, sum = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
       *p != 0 && *p != '\n' && *p != '\r'; ++p) {
    const cell_tr_l143 *c = tr->state[s].first;
    while (c != nullptr && cel_g1_l143(c) != *p) c = c->next;
    if (c == nullptr) return FSO_ABSENT;
    sum += c->output;
    s = cel_d_l143(c);
  }
  return tr->state[s].type != 0 ? sum : FSO_ABSENT;
}

char *nb_to_dstring_tr_l143(d_string *text, uint32_t n, const TR_L143 *tr) {
  clear_d_string(text);
  if (tr->nb_states == 0) return nullptr;
  uint32_t s = 0, remain = n;
  while (remain > 0) {
    const cell_tr_l143 *c = tr->state[s].first;
    if (c == nullptr || c->output > remain) {
      char message[120];
      std::snprintf(message, sizeof message, "The remain (%u) is inconsistent with the state %u",
                    remain, s);
      pup_exeption(KX_LEVEL_ERROR, message);
      return nullptr;
    }
    // Outputs ascend along a numbering state's list: the last cell whose
    // output does not pass what remains, or the first one equal to it.
    while (c->next != nullptr && c->next->output <= remain) {
      c = c->next;
      if (c->output == remain) break;
    }
    if (!d_string_add_char(text, static_cast<char>(cel_g1_l143(c)))) return nullptr;
    s = cel_d_l143(c);
    remain -= c->output;
  }
  while (tr->state[s].type == 0) {
    const cell_tr_l143 *c = tr->state[s].first;
    if (c == nullptr) return nullptr;
    if (!d_string_add_char(text, static_cast<char>(cel_g1_l143(c)))) return nullptr;
    s = cel_d_l143(c);
  }
  return text->buffer;
}

int64_t apply_trans_nadd_to_file(FILE *out, FILE *in, const TR_L143 *tr, int32_t echo) {
  std::string line;
  int64_t lines = 0;
  while (read_whole_line_fso(line, in)) {
    ++lines;
    uint32_t rank = apply_trans_nadd(line.c_str(), tr);
    if (rank == FSO_ABSENT)
      std::fputs("OUT\n", out);
    else if (echo != 0)
      std::fprintf(out, "%s,%d\n", line.c_str(), static_cast<int32_t>(rank));
    else
      std::fprintf(out, "%d\n", static_cast<int32_t>(rank));
  }
  return lines;
}

int64_t apply_trans_n_to_string_file_tr_l143(FILE *out, FILE *in, const TR_L143 *tr,
                                             int32_t echo) {
  if (tr->output_type != TR_L143_OUT_INT) {
    pup_exeption(KX_LEVEL_ERROR, "error 0\n");
    return -1;
  }
  d_string *word = init_d_string(2000);
  if (word == nullptr) return -1;
  std::string line;
  int64_t lines = 0;
  while (read_whole_line_fso(line, in)) {
    ++lines;
    auto n = static_cast<uint32_t>(std::atol(line.c_str()));
    const char *w = nb_to_dstring_tr_l143(word, n, tr);
    if (w == nullptr) w = "OUT";
    if (echo != 0)
      std::fprintf(out, "%d,%s\n", static_cast<int32_t>(n), w);
    else
      std::fprintf(out, "%s\n", w);
  }
  free_d_string(word);
  return lines;
}

int64_t apply_trans_to_file(FILE *out, FILE *in, const TR_L143 *tr, int32_t echo) {
  if (tr->prop->output_space != 1) {
    std::fputs("I don't knwon the type of the output space in apply_trans_to_file.\n", stderr);
    return -1;
  }
  if (tr->prop->global_p != 0) {
    std::fputs("The transducer should be subsequential.\n", stderr);
    return -1;
  }
  return apply_trans_nadd_to_file(out, in, tr, echo);
}

int64_t mkdic_app_trans_info(FILE *out, FILE *in, const TR_L143 *tr, int32_t separator) {
  std::string line;
  int64_t lines = 0;
  while (read_whole_line_fso(line, in)) {
    size_t cut = line.find(static_cast<char>(separator));
    if (cut == std::string::npos) {
      // A malformed line stops the work as a failure, never as a success.
      kx_end_process("The input lines should be of shape KEY SEP INFO.\n");
      return -1;
    }
    ++lines;
    std::string key = line.substr(0, cut + 1);
    uint32_t rank = apply_trans_nadd(line.c_str() + cut + 1, tr);
    if (rank == FSO_ABSENT)
      std::fprintf(out, "%sOUT\n", key.c_str());
    else
      std::fprintf(out, "%s%d\n", key.c_str(), static_cast<int32_t>(rank));
  }
  return lines;
}
