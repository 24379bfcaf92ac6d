// Dictionary-only pattern sets: a word list's numbering transducer as the
// forward automaton and a text per rank as information, from word-list
// automata and from single-word and multi-word dictionary files.
#include <cstdio>
#include <string>

#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/t_sort.h"
#include "foundation/tables.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/topo_sort_fso.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/dicnum_lines.h"
#include "fst/layouts/tr_d143.h"
#include "fst/layouts/tr_l143.h"
#include "tokenize/fpat.h"
#include "tokenize/fpat_build_internal.h"
#include "tokenize/fpat_builders.h"
#include "tokenize/tokenizer_o.h"

using namespace fpat_build;

namespace {

constexpr int32_t FORMAT_NUMBERED = 0;
constexpr int32_t FILE_FAMILY = 106;
constexpr uint32_t SORT_BUFFER = 10000000;

// Marks an automaton whose acyclicity is unknown when a search finds no
// cycle, since numbering needs the mark.
void mark_acyclic(FSOBJECT *fso) {
  props *p = fso->props(fso);
  if (!p || p->acyclic == PROP_TRUE) return;
  dl_tab *rank = init_dl_tab(fso->nb_states ? fso->nb_states : 1);
  dl_tab *order = init_dl_tab(fso->nb_states ? fso->nb_states : 1);
  int32_t count = 0;
  if (topo_sort_fso(rank, order, fso, &count, 0)) p->acyclic = PROP_TRUE;
  free_dl_tab(rank);
  free_dl_tab(order);
}

// The set around the numbering transducer of a word list: information
// from the file (entries lower-cased with `lower_info`), the tokenizer and
// the case semantic taken with a reference each.
fpat *complete(FSOBJECT *words, const char *info_path, tokenizer_o *tk, case_semantic *cs,
               int32_t huffman, bool lower_info) {
  TR_D143 *numbering = nullptr;
  switch (words->type) {
    case FSO_TYPE_AT_L13:
      mark_acyclic(words);
      numbering = numbering_of(static_cast<AT_L13 *>(words->fso_object));
      break;
    case FSO_TYPE_TR_L143:
      numbering = tr_l143_to_tr_d143(static_cast<TR_L143 *>(words->fso_object), nullptr, 0);
      break;
    case FSO_TYPE_TR_D143:
      numbering = static_cast<TR_D143 *>(words->fso_object);
      break;
    default: {
      d_string *text = init_sprintf_d_string("Unsupported word-list layout (%u).\n", words->type);
      pup_exeption(KX_LEVEL_ERROR, text->buffer);
      free_d_string(text);
      return nullptr;
    }
  }
  if (!numbering) return nullptr;
  FSOBJECT *forward = tr_d143_to_fsobject(numbering);
  fpat *f = init_fpat();
  f->forward_fso = forward;
  forward->ref_count++;
  f->dictionary_only = 1;
  if (info_path) {
    f->info = lower_info ? build_from_fs_fpat_info_insensitive(info_path, numbering, 0, huffman)
                         : build_from_fs_fpat_info(info_path, numbering, 0, huffman);
    if (!f->info) {
      rm_fpat(f, f->owner);
      return nullptr;
    }
    f->info->ref_count++;
  }
  f->tkzo = tk;
  if (tk) tk->ref_count++;
  f->cs = cs;
  if (cs) cs->ref_count++;
  return f;
}

// The key of a dictionary line: the bytes up to the first comma that no
// backslash escapes (the backslash itself dropped), lower-cased when asked.
// `rest` gets what follows the comma; false when there is none.
bool key_of(const std::string &line, bool lower, std::string &key, std::string &rest) {
  key.clear();
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\\' && i + 1 < line.size()) {
      c = line[++i];
    } else if (c == ',') {
      rest = line.substr(i + 1);
      return true;
    }
    key += lower ? ascii_lower(c) : c;
  }
  rest.clear();
  return false;
}

// A key as a line of the dictionary builder, whose entries end at the first
// comma: a comma of the key is written as backslash c.
std::string listed(const std::string &key) {
  std::string out;
  for (char c : key) {
    if (c == ',')
      out += "\\c";
    else
      out += c;
  }
  return out;
}

// The automaton files are checked when they are read back: a write that
// failed leaves a header or a body that does not read as what was written.
bool write_aut(const WorkFile &file, AT_L13 *aut) {
  FILE *out = file.open("wb");
  if (!out) return false;
  write_file_type(out, FILE_FAMILY, FSO_TYPE_AT_L13);
  write_at_l13(out, aut);
  std::fclose(out);
  return true;
}

// The type of a working file's header; the stream stays open behind it.
int32_t read_type(FILE *stream) {
  int32_t family = 0;
  return read_file_type(stream, &family);
}

// Each key of a single-word dictionary, line by line (empty lines skipped),
// to `each`; a false answer stops the reading. False when `each` stopped it.
template <typename Each>
bool each_key(FILE *in, bool lower, Each each) {
  std::string key, rest;
  return each_line(in, [&](const std::string &line) {
    if (line.empty()) return true;
    key_of(line, lower, key, rest);
    return each(key);
  });
}

// The save-RAM route: the keys listed in a working file ("key,5"), sorted
// on disk and built in blocks, so that no whole list is held. Null when
// there is no key or after a report.
AT_L13 *acceptor_in_blocks(FILE *in, bool lower, int32_t save_ram) {
  WorkFile keys, sorted;
  FILE *out = keys.open("w");
  if (!out) return nullptr;
  bool any = false;
  each_key(in, lower, [&](const std::string &key) {
    std::fprintf(out, "%s,5\n", listed(key).c_str());
    any = true;
    return true;
  });
  if (!close_written(out, keys.c_str()) || !any) return nullptr;
  if (!t_sort(keys.c_str(), sorted.c_str(), T_SORT_STRING, 0, 1, SORT_BUFFER)) return nullptr;
  return dicnum_builder_of_file(sorted.c_str(), ',', FORMAT_NUMBERED, save_ram);
}

// The route in memory: the keys gathered as the words the dictionary
// builder would read from the save-RAM route's lines, sorted and made into
// the minimal acceptor in one pass. Null when there is no key or after a
// report (a line the builder refuses, with that line).
AT_L13 *acceptor_in_memory(FILE *in, bool lower, const char *path) {
  // A line's ",5", a number stored plus 1.
  constexpr int32_t KEY_VALUE = 5 + 1;
  WordEntries words;
  bool any = false;
  std::string line, word;
  const bool read = each_key(in, lower, [&](const std::string &key) {
    any = true;
    // Only a backslash (an escape of the line) or a CR (a line end) makes
    // the line read back other than the key and its value.
    if (key.find_first_of("\\\r") == std::string::npos) {
      words.add(key.data(), key.size(), KEY_VALUE);
      return true;
    }
    line = listed(key) + ",5";
    int32_t type = 0;
    const dicnum_line_status status =
        parse_dicnum_line(line.data(), line.size(), 1, ',', FORMAT_NUMBERED, word, &type);
    if (status != DICNUM_LINE_OK) {
      pup_exeption(KX_LEVEL_ERROR, dicnum_line_message(status, ',', line.c_str()).c_str());
      return false;
    }
    words.add(word.data(), word.size(), type);
    return true;
  });
  if (!read || !any) return nullptr;
  return minimal_of_words(words, path);
}

}  // namespace

fpat *build_sf_fpat_actual(FSOBJECT *words, const char *info_path, tokenizer_o *tk,
                           case_semantic *cs, int32_t huffman, int32_t insensitive) {
  if (!words) return nullptr;
  if (!insensitive) return complete(words, info_path, tk, cs, huffman, false);
  FSOBJECT *lower = lowered_fso_fpat(words);
  if (!lower) return nullptr;
  mark_acyclic(lower);
  fpat *f = complete(lower, info_path, tk, cs, huffman, true);
  rm_fsobject(lower);
  if (f) f->case_insensitive = 1;
  return f;
}

fpat *build_sf_fpat(FSOBJECT *words, const char *info_path, tokenizer_o *tk, case_semantic *cs,
                    int32_t huffman) {
  return build_sf_fpat_actual(words, info_path, tk, cs, huffman, 0);
}

fpat *build_sf_fpat_insensitive(FSOBJECT *words, const char *info_path, tokenizer_o *tk,
                                case_semantic *cs, int32_t huffman) {
  return build_sf_fpat_actual(words, info_path, tk, cs, huffman, 1);
}

fpat *build_sf_from_sw_dic_fpat(const char *path, tokenizer_o *tk, case_semantic *cs,
                                int32_t huffman, int32_t save_ram, int32_t insensitive) {
  FILE *in = open_or_report(path, "r");
  if (!in) return nullptr;
  AT_L13 *aut = save_ram ? acceptor_in_blocks(in, insensitive != 0, save_ram)
                         : acceptor_in_memory(in, insensitive != 0, path);
  std::fclose(in);
  if (!aut) return nullptr;
  WorkFile acceptor;
  const bool written = write_aut(acceptor, aut);
  rm_at_l13(aut, 0);
  if (!written) return nullptr;
  // The acceptor read back from what was written.
  FILE *stream = acceptor.open("rb");
  if (!stream) return nullptr;
  if (read_type(stream) != FSO_TYPE_AT_L13) {
    std::fclose(stream);
    pup_exeption(KX_LEVEL_ERROR, "Unknwon file type in _compord.\n");
    return nullptr;
  }
  aut = read_at_l13(stream);
  std::fclose(stream);
  if (!aut) return nullptr;
  // Numbered and compacted in memory: reading a numbering transducer back
  // from a file costs more than the rest of the build.
  FSOBJECT *words = at_l13_to_fsobject(aut);
  fpat *f = complete(words, path, tk, cs, huffman, insensitive != 0);
  rm_fsobject(words);
  if (f && insensitive) f->case_insensitive = 1;
  return f;
}

fpat *build_sf_from_mw_dic_fpat(const char *path, tokenizer_o *tk, case_semantic *cs,
                                int32_t huffman, int32_t save_ram, int32_t insensitive) {
  FILE *in = open_or_report(path, "r");
  if (!in) return nullptr;
  WorkFile keys, infos, acceptor;
  FILE *key_out = keys.open("w");
  FILE *info_out = key_out ? infos.open("w") : nullptr;
  if (!info_out) {
    if (key_out) std::fclose(key_out);
    std::fclose(in);
    return nullptr;
  }
  bool any = false;
  std::string key, rest, previous;
  bool have_previous = false;
  const bool formatted = each_line(in, [&](const std::string &line) {
    if (line.empty()) return true;
    if (!key_of(line, insensitive != 0, key, rest)) {
      report(KX_LEVEL_ERROR, "data format wrong [%s]\n", line.c_str());
      return false;
    }
    // Blanks and tabs join words with one '/', none at the ends.
    std::string joined;
    for (char c : key) {
      if (c == ' ' || c == '\t') c = '/';
      if (c == '/' && (joined.empty() || joined.back() == '/')) continue;
      joined += c;
    }
    while (!joined.empty() && joined.back() == '/') joined.pop_back();
    if (joined.empty()) report(KX_LEVEL_WARNING, "data wrong [%s]\n", line.c_str());
    if (have_previous && joined == previous) return true;
    std::fprintf(key_out, "%s,5\n", listed(joined).c_str());
    std::fprintf(info_out, "%s,%s\n", joined.c_str(), rest.c_str());
    previous = joined;
    have_previous = true;
    any = true;
    return true;
  });
  std::fclose(in);
  bool ok = close_written(key_out, keys.c_str());
  if (!close_written(info_out, infos.c_str())) ok = false;
  if (!formatted || !ok || !any) return nullptr;
  AT_L13 *aut = dicnum_builder_of_file(keys.c_str(), ',', FORMAT_NUMBERED, save_ram);
  if (!aut) return nullptr;
  const bool written = write_aut(acceptor, aut);
  rm_at_l13(aut, 0);
  if (!written) return nullptr;
  FSOBJECT *words = load_fsobject(acceptor.c_str());
  if (!words) return nullptr;
  fpat *f = complete(words, infos.c_str(), tk, cs, huffman, false);
  rm_fsobject(words);
  if (f && insensitive) f->case_insensitive = 1;
  return f;
}

fpat *build_sf_from_dic_fpat(const char *path, tokenizer_o *tk, case_semantic *cs, int32_t huffman,
                             int32_t single_word, int32_t save_ram) {
  if (single_word) return build_sf_from_sw_dic_fpat(path, tk, cs, huffman, save_ram, 0);
  return build_sf_from_mw_dic_fpat(path, tk, cs, huffman, save_ram, 0);
}

fpat *build_sf_from_dic_fpat_insensitive(const char *path, tokenizer_o *tk, case_semantic *cs,
                                         int32_t huffman, int32_t single_word, int32_t save_ram) {
  if (single_word) return build_sf_from_sw_dic_fpat(path, tk, cs, huffman, save_ram, 1);
  return build_sf_from_mw_dic_fpat(path, tk, cs, huffman, save_ram, 1);
}
