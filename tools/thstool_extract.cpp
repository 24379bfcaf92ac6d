// thstool lei, facts and tag: a fact-extraction object from its
// configuration, the facts of each input line, and each line tagged with
// the object's tagging rules.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/system.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_context.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_extract.h"
#include "thesaurus/lei/lei_files.h"
#include "thesaurus/lei/lei_result.h"
#include "thesaurus/lei/tei.h"
#include "thstool.h"
#include "thstool_extract.h"

namespace {

// lei CONFIG OUT
int lei_command(int argc, char **argv) {
  if (argc != 3) return 2;
  lei_config *config = load_lei_config(argv[1]);
  if (config == nullptr) return thstool_fail(std::string("cannot read the configuration ") + argv[1]);
  lei *o = build_lei(config);
  rm_lei_config(config);
  if (thstool_failed()) {
    rm_lei(o, 0);
    return thstool_fail(std::string("no fact-extraction object from ") + argv[1]);
  }
  // Put in place whole (kx_write_file_named) once it reads back, so that a
  // failed run leaves OUT as it was.
  const char *out = argv[2];
  const int32_t saved = kx_write_file_named_with(out, [o](const char *name) {
    if (save_lei(name, o) == 0) return false;
    lei *check = load_lei(name);
    rm_lei(check, 0);
    return check != nullptr;
  });
  rm_lei(o, 0);
  if (saved == 0) return thstool_fail(std::string("cannot write ") + out);
  return 0;
}

// facts [--xml] [--sentences] [--history] LEI
int facts_command(int argc, char **argv) {
  bool xml = false, sentences = false, history = false;
  int i = 1;
  for (; i < argc - 1; ++i) {
    if (std::strcmp(argv[i], "--xml") == 0) xml = true;
    else if (std::strcmp(argv[i], "--sentences") == 0) sentences = true;
    else if (std::strcmp(argv[i], "--history") == 0) history = true;
    else return 2;
  }
  if (i != argc - 1) return 2;
  lei *o = load_lei(argv[i]);
  if (o == nullptr) return thstool_fail(std::string("cannot read the fact-extraction object ") + argv[i]);
  lei_context *context = init_lei_context(0);
  set_no_sentence_tk_lei_context(context, sentences ? 0 : 1);
  set_do_history_lei_context(context, history ? 1 : 0);
  lei_engine *engine = init_lei_engine();
  lei_result *result = init_lei_result();
  d_string *line = init_d_string(1024);
  while (d_string_fgets(line, stdin) != 0) {
    extract_lei(result, line->buffer, o, context, engine);
    if (xml)
      display_facts_xml_lei_result(stdout, result, nullptr, o, engine);
    else
      display_facts_lei_result_std(result, line->buffer, o);
  }
  free_d_string(line);
  rm_lei_result(result, 0);
  rm_lei_engine(engine, o, 0);
  rm_lei_context(context, 0);
  rm_lei(o, 0);
  return thstool_failed() ? 1 : 0;
}

// tag LEI
int tag_command(int argc, char **argv) {
  if (argc != 2) return 2;
  lei *o = load_lei(argv[1]);
  if (o == nullptr) return thstool_fail(std::string("cannot read the fact-extraction object ") + argv[1]);
  lei_engine *engine = init_lei_engine();
  d_string *line = init_d_string(1024);
  while (d_string_fgets(line, stdin) != 0) {
    tei *g = engine->graph;
    set_string_tei(g, line->buffer);
    tag_lei(g, o, engine);
    display_tag_results_tei(stdout, g, engine);
    release_tei(g, engine);
  }
  free_d_string(line);
  rm_lei_engine(engine, o, 0);
  rm_lei(o, 0);
  return thstool_failed() ? 1 : 0;
}

}  // namespace

const thstool_command thstool_extract_commands[] = {
    {"lei", lei_command, "CONFIG OUT"},
    {"facts", facts_command, "[--xml] [--sentences] [--history] LEI"},
    {"tag", tag_command, "LEI"},
    {nullptr, nullptr, nullptr},
};
