// Word-list readers: one block of lines into an AT_L13 tree.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/named_file.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/dicnum.h"
#include "fst/layouts/dicnum_lines.h"
#include "fst/props.h"

namespace {

constexpr size_t kLineBytes = 1048576;

// Empties the automaton down to state 0.
bool restart(AT_L13 *aut) {
  clear_at_l13(aut);
  return add_state_atl13(aut) != 0;
}

}  // namespace

void set_listed_props_at_l13(AT_L13 *aut) {
  props *p = aut->prop;
  p->det = 1;
  p->subsequential[0] = 1;
  p->accessible = 1;
  p->coaccessible = 1;
  p->trans_ordered = 1;
  p->ambiguous = 0;
  p->acyclic = 1;
}

int32_t lst_atl13_buff(AT_L13 *aut, FILE *stream, int32_t mode, char sep, int32_t count,
                       int32_t format) {
  if (PUP_FAILED(aut != NULL) || PUP_FAILED(stream != NULL)) return -1;
  if (!restart(aut)) return -1;
  int32_t read = 0;
  if (mode == 0 || mode == 1) {
    std::vector<char> line(kLineBytes);
    std::string word;
    int32_t type;
    while (read < count && fgets(line.data(), static_cast<int>(kLineBytes), stream) != nullptr) {
      ++read;
      dicnum_line_status status =
          parse_dicnum_line(line.data(), strlen(line.data()), mode, sep, format, word, &type);
      if (status != DICNUM_LINE_OK) {
        line[strcspn(line.data(), "\r\n")] = 0;
        fputs("error lst_atl13 0.\n", stderr);
        std::string text =
            status == DICNUM_LINE_NO_SEPARATOR
                ? "The line\n" + std::string(line.data()) + "\n is incorrectly formated. One separator " +
                      sep + " is expected.\n"
                : "The line\n" + std::string(line.data()) +
                      "\n is incorrectly formated. Its number should lie between 0 and 99999998.\n";
        fputs(text.c_str(), stderr);
        kx_end_process(text.c_str());
        set_listed_props_at_l13(aut);
        return -1;
      }
      add_path_tree_len_atl13(aut, 0, word.data(), static_cast<uint32_t>(word.size()), type);
    }
  }
  set_listed_props_at_l13(aut);
  return read;
}

AT_L13 *lst_atl13(FILE *stream, int32_t mode, char sep, int32_t count) {
  AT_L13 *aut = init_at_l13(10000);
  if (aut == nullptr) return nullptr;
  if (lst_atl13_buff(aut, stream, mode, sep, count, 0) < 0) {
    free_at_l13(aut);
    return nullptr;
  }
  return aut;
}

int32_t lst_tvf_block_atl13(AT_L13 *aut, tvf *handle, int32_t mode, char sep, int32_t count,
                            int32_t format, std::string *refused) {
  if (PUP_FAILED(aut != NULL) || PUP_FAILED(handle != NULL)) return 0;
  if (!restart(aut)) return refused != nullptr ? -1 : 0;
  int32_t added = 0;
  if (mode == 0 || mode == 1) {
    d_string *line = init_d_string(256);
    std::string word;
    int32_t type;
    int32_t read = 0;
    while (read < count && d_string_tvf_gets(line, handle) != 0) {
      if (line->length == 0) continue;
      ++read;
      dicnum_line_status status =
          parse_dicnum_line(line->buffer, line->length, mode, sep, format, word, &type);
      if (status != DICNUM_LINE_OK) {
        std::string text = dicnum_line_message(status, sep, line->buffer);
        if (refused != nullptr) {
          *refused = text;
          free_d_string(line);
          set_listed_props_at_l13(aut);
          return -1;
        }
        pup_exeption(KX_LEVEL_ERROR, text.c_str());
        // A line without its separator still gives its text; a refused
        // number gives nothing.
        if (status == DICNUM_LINE_BAD_NUMBER) continue;
      }
      add_path_tree_len_atl13(aut, 0, word.data(), static_cast<uint32_t>(word.size()), type);
      added = 1;
    }
    free_d_string(line);
  }
  set_listed_props_at_l13(aut);
  return added;
}

int32_t lst_tvf_atl13_buff(AT_L13 *aut, tvf *handle, int32_t mode, char sep, int32_t count,
                           int32_t format) {
  return lst_tvf_block_atl13(aut, handle, mode, sep, count, format, nullptr);
}
