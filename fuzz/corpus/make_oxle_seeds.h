// Seeds of the rule-file fuzz targets, part of make_seeds.cpp (which
// defines put and written before including this file).
#include <array>

#include "concepts/pcre_matcher.h"
#include "foundation/hooks.h"
#include "fst/hash_string_alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "grammar/treg/treg.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_trigset.h"
#include "oxle/ox_classifier/ox_classifier.h"
#include "oxle/pli/pli_prog.h"
#include "oxle/pli/pli_sytb.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/fpat.h"
#include "tokenize/tokenizer_o.h"

namespace oxle_seed_parts {

ox_trigset *trigset(uint32_t states, const std::vector<std::array<uint32_t, 3>> &arcs) {
  AT_L44 *a = init_at_l44(states);
  for (uint32_t s = 0; s < states; ++s) add_state_at_l44(a);
  for (const auto &arc : arcs) add_tr_at_l44_ordered(a, arc[0], arc[1], arc[2]);
  a->state[states - 1].type = 5;
  FSOBJECT *f = at_l44_to_fsobject(a);
  ox_trigset *t = build_from_fso_ox_trigset(f);
  rm_fsobject(f);
  if (t == nullptr) fail("trigger set");
  return t;
}

ox_classifier *classifier() {
  ox_classifier *c = init_ox_classifier();
  c->tokenizer = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  add_count_tokenizer_o(c->tokenizer);
  AT_L13 *words = init_at_l13(10);
  add_state_atl13(words);
  add_path_tree_atl13(words, 0, "/New/York/", 1);
  add_path_tree_atl13(words, 0, "/Paris/", 2);
  c->concept_patterns = build_from_acyclic_at_l13_fpat(at_l13_to_fsobject(words));
  ++c->concept_patterns->ref_count;
  c->entry_automaton = regex_to_fso_treg("(19|20)[0-9][0-9]", nullptr, nullptr, nullptr);
  if (c->entry_automaton == nullptr) fail("entry automaton");
  d_strings *names = init_d_strings(2);
  set_at_d_strings(names, 0, "city");
  set_at_d_strings(names, 1, "year");
  c->nb_concept_names = 2;
  c->concept_names = d_strings_to_static_d_strings(2, names);
  rm_d_strings(names, names->owner);
  c->nb_concept_sets = 2;
  c->concept_set_sizes = static_cast<int32_t *>(kx_alloc(2 * sizeof(int32_t)));
  c->concept_set_sizes[0] = c->concept_set_sizes[1] = 1;
  static_dl2_tab *sets = init_semi_static_dl2_tab(2);
  const int32_t zero = 0;
  add_row_static_dl2_tab(sets, &zero, 1);
  add_row_static_dl2_tab(sets, &zero, 1);
  freeze_static_dl2_tab(sets);
  c->concept_sets = sets;
  c->nb_entries = c->nb_entry_sets = 1;
  c->entry_concepts = static_cast<int32_t *>(kx_alloc(sizeof(int32_t)));
  c->entry_concepts[0] = 1;
  c->entry_nb_exports = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t)));
  c->entry_export_starts = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t)));
  c->entry_set_sizes = static_cast<int32_t *>(kx_alloc(sizeof(int32_t)));
  c->entry_set_sizes[0] = 1;
  static_dl2_tab *entries = init_semi_static_dl2_tab(1);
  add_row_static_dl2_tab(entries, &zero, 1);
  freeze_static_dl2_tab(entries);
  c->entry_sets = entries;
  c->priorities = init_hash_long(10);
  add_elt_hash_long(c->priorities, 43, 20);
  c->nb_template_offsets = 1;
  c->template_offsets = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t)));
  c->template_text = kx_strdup("0:$1");
  c->template_text_size = 5;
  prepare_ox_classifier(c);
  return c;
}

pli_prog *program(pcre_matcher *m) {
  pli_prog *p = init_pli_prog();
  add_op_pli_prog(p, 1, 2, 3, 4, 5, 6, 7);
  add_op_pli_prog(p, 8, 9, 10, 11, 12, 13, 14);
  const int32_t lines[] = {3, 4};
  push_vm_code_line_pos_pli_prog(p, 2, lines);
  push_const_stack_pli_prog(p, "const", 5);
  add_import_pli_prog(p, "lib.ox");
  add_child_module_info_pli_prog(p, "lib", "lib.ox", nullptr);
  add_variable_pli_prog(p, "v", 1, 4, 0);
  const uint32_t dims[] = {2, 3};
  add_array_pli_prog(p, 0, "arr", 1, 4, 6, 4, 2, dims);
  const uint32_t sizes[] = {4}, types[] = {1};
  uint32_t f = 0, cls = 0, off = 0;
  add_function_pli_prog(&f, p, 1, "fn", 4, 1, 1, sizes, types);
  add_class_pli_prog(&cls, p, 0, "cls");
  add_class_variable_pli_prog(&off, p, cls, "m", 1, 4);
  add_class_array_pli_prog(&off, p, cls, 1, 4, 2, 1, dims, "ma");
  add_method_pli_prog(p, cls, 9);
  d_strings *args = init_d_strings(1);
  set_at_d_strings(args, 0, "x");
  uint32_t pred = 0;
  add_predicate_pli_prog(&pred, p, "pred", 1, args);
  rm_d_strings(args, args->owner);
  add_fact_pli_prog(p, "fact", "pred");
  add_regex_pli_prog(p, "x(y)", m);
  make_static_pli_prog(p);
  return p;
}

// The entry automaton's final states given a type past the entry sets, as
// a four-byte change to a file gives them.
void damage_final_types(ox_classifier *c) {
  FSOBJECT *a = c->entry_automaton;
  for (uint32_t s = 0; s < a->nb_states; ++s)
    if (a->stateType(a, s) != 0) a->setStateType(a, s, 1000000001);
}

ox *rule_object(pcre_matcher *m) {
  ox *rules = init_ox();
  hash_string *names = init_hash_string(100, 0);
  set_id_mapping_hash_string(names);
  rules->alph = hash_string_to_alph_o(names);
  for (int i = 0; i < 43; ++i) inAddString_alph_o(rules->alph, ("#" + std::to_string(i)).c_str());
  inAddString_alph_o(rules->alph, "city");
  inAddString_alph_o(rules->alph, "year");
  rules->classifier = classifier();
  rules->nb_trigsets = 2;
  rules->trigsets = static_cast<ox_trigset **>(kx_alloc0(2 * sizeof(ox_trigset *)));
  rules->trigsets[0] = trigset(4, {{0, 2, 1}, {1, 43, 2}, {2, 3, 3}});
  rules->follow_up_trigset = trigset(2, {{0, 44, 1}});
  rules->nb_programs = 1;
  rules->programs = static_cast<pli_prog **>(kx_alloc0(sizeof(pli_prog *)));
  rules->programs[0] = program(m);
  d_strings *strings = init_d_strings(1);
  set_at_d_strings(strings, 0, "main");
  rules->program_strings = d_strings_to_static_d_strings(1, strings);
  rm_d_strings(strings, strings->owner);
  hash_string *index = init_hash_string(10, 0);
  add_elt_hash_string(index, "main", 0);
  rules->program_string_index = hash_string_to_static_hash_string(index);
  free_hash_string(index);
  rules->restrict_output_labels = 1;
  rules->output_labels = init_hash_long(10);
  add_elt_hash_long(rules->output_labels, 43, 1);
  rules->nb_exported_tk_types = 1;
  rules->exported_tk_type_concepts = init_dl_tab(1);
  rules->exported_tk_types = init_dl_tab(1);
  set_at_dl_tab(rules->exported_tk_type_concepts, 0, 43);
  set_at_dl_tab(rules->exported_tk_types, 0, 2);
  return rules;
}

}  // namespace oxle_seed_parts

void oxle_seeds() {
  using namespace oxle_seed_parts;
  ox_trigset *small = trigset(2, {{0, 50, 1}});
  put("fuzz_read_ox_trigset", "one_transition", written([&](FILE *f) { write_ox_trigset(f, small); }));
  rm_ox_trigset(small, 0);
  ox_trigset *five = trigset(5, {{0, 44, 1}, {0, 46, 2}, {1, 45, 3}, {1, 17, 2}, {3, 44, 4}, {3, 45, 0}});
  put("fuzz_read_ox_trigset", "five_states", written([&](FILE *f) { write_ox_trigset(f, five); }));
  rm_ox_trigset(five, 0);

  ox_classifier *c = classifier();
  for (const auto &[date, name] : std::vector<std::pair<int32_t, std::string>>{
           {0, "v7"}, {20100507, "v6"}, {20100401, "v5"}, {20100201, "v4"}, {20091001, "v3"},
           {20090401, "v2"}, {20090101, "v1"}}) {
    set_kx_write_time_stamp(date);
    put("fuzz_read_ox_classifier", name, written([&](FILE *f) { write_ox_classifier(f, c); }));
  }
  set_kx_write_time_stamp(0);
  // Final states of a type that names no entry set: the reader refuses it
  // (matching sized a table by the type).
  ox_classifier *damaged = classifier();
  damage_final_types(damaged);
  put("fuzz_read_ox_classifier", "damaged_final_type",
      written([&](FILE *f) { write_ox_classifier(f, damaged); }));
  rm_ox_classifier(damaged, 0);
  ox_classifier *empty = init_ox_classifier();
  put("fuzz_read_ox_classifier", "empty", written([&](FILE *f) { write_ox_classifier(f, empty); }));
  rm_ox_classifier(empty, 0);
  rm_ox_classifier(c, 0);

  pcre_matcher *m = init_pcre_matcher("x(y)");
  pli_prog *p = program(m);
  put("fuzz_read_pli_prog", "program", written([&](FILE *f) { write_pli_prog(f, p); }));
  put("fuzz_read_pli_sytb", "table", written([&](FILE *f) { write_pli_sytb(f, p->sytb); }));
  rm_pli_prog(p, 0);
  pli_dyn_sytb *d = init_pli_dyn_sytb();
  pli_sytb *s = make_static_pli_dyn_sytb(d);
  put("fuzz_read_pli_sytb", "empty", written([&](FILE *f) { write_pli_sytb(f, s); }));
  free_pli_sytb(s);
  free_pli_dyn_sytb(d);

  ox *rules = rule_object(m);
  put("fuzz_read_ox", "v4", written([&](FILE *f) {
        set_binary_mode_file_cookies(f);
        write_ox(f, rules);
      }));
  set_kx_write_time_stamp(20090310);
  put("fuzz_read_ox", "v3", written([&](FILE *f) {
        set_binary_mode_file_cookies(f);
        write_ox(f, rules);
      }));
  set_kx_write_time_stamp(0);
  damage_final_types(rules->classifier);
  put("fuzz_read_ox", "damaged_final_type", written([&](FILE *f) {
        set_binary_mode_file_cookies(f);
        write_ox(f, rules);
      }));
  for (int32_t version : {1, 2}) {
    put("fuzz_read_ox", "v" + std::to_string(version), written([&](FILE *f) {
          set_binary_mode_file_cookies(f);
          kx_write_int32_t(f, 2093840);
          kx_write_int32_t(f, version);
          kx_write_int32_t(f, 9283749);  // the light concepts' header
          kx_write_int32_t(f, 1);
          write_alph_o(f, rules->alph);
          kx_write_int32_t(f, 100000000);
          kx_write_int32_t(f, 100000000);
          if (version == 1) {
            kx_write_int32_t(f, 2039839);
            write_ox_trigset(f, rules->trigsets[0]);
          } else {
            kx_write_int32_t(f, 1);
            kx_write_int32_t(f, 2039839);
            write_ox_trigset(f, rules->trigsets[0]);
            kx_write_int32_t(f, 0);
          }
        }));
  }
  rm_ox(rules, 0);
  free_pcre_matcher(m);

  put("fuzz_oxletool_compile", "lists_and_regexes",
      "# places and years\ntokenizer charset [A-Za-z0-9]\nlist city: New York | Paris\n"
      "list place < words.txt\nregex year: (19|20)[0-9][0-9]\nregex version: [0-9]+(\\.[0-9]+)+\n"
      "priority city 20\noutput city year\nmode 1\n");
  put("fuzz_oxletool_compile", "trigset", "tokenizer charset [a-z]\nlist city: paris\ntrigset t.fso\n");
  put("fuzz_oxletool_compile", "errors", "tokenizer words\nlist #1: x\nregex a: (ab\n");
  put("fuzz_oxletool_compile", "rules",
      "tokenizer charset [A-Za-z0-9]\n"
      "list city: Paris | Rome\n"
      "regex year: [0-9]+\n"
      "concept TRIP 10 = \"from\" {city} \"to\" (city | year)+\n"
      "fact VISIT 12 = {WHO: _cap+} \"visited\" {WHERE: city} :NN?\n"
      "stage\n"
      "concept TRIPS 20 = TRIP+ _w* \"end\"\n"
      "trigset t.fso\n"
      "concept LATE 5 = (\"a\" | \"b\" \"c\"*)+ {TRIPS}\n");
  // A counted repetition and groups that repeat over runs of words.
  put("fuzz_oxletool_compile", "repetition",
      "tokenizer charset [A-Za-z0-9]\nregex run: a{300}\nregex year: (19|20)[0-9]{2}\n"
      "concept GROUP 5 = (_cap | \"of\")+ _cap\nconcept NAMES 8 = {_cap+} \"and\" _cap+\n"
      "output run year GROUP NAMES\n");
  put("fuzz_oxletool_compile", "rule_errors",
      "concept C 10 = \"a\"?\n"
      "concept D 10 = ((\"a\" | {\"b\"})\n"
      "fact F 10 = {X _w}\n"
      "concept E 1 = Unknown\n"
      "stage x\n");
  // Transitions (from, label, to) after a first byte choosing the static
  // (0) or the dynamic (1) form; labels 43 to 48 are the lattice's.
  put("fuzz_trigset_walk", "concept",
      std::string("\x00\x00\x02\x01\x01\x04\x02\x02\x2b\x03\x03\x2c\x04\x04\x05\x05\x05\x2e"
                  "\x06\x06\x03\x07\x07\x07\x08\x08\x1d\x09\x09\x0a\x0a",
                  31));
  put("fuzz_trigset_walk", "concept_dynamic",
      std::string("\x01\x00\x02\x01\x01\x04\x02\x02\x2b\x03\x03\x2c\x04\x04\x05\x05\x05\x2e"
                  "\x06\x06\x03\x07\x07\x07\x08\x08\x1d\x09\x09\x0a\x0a",
                  31));
  put("fuzz_trigset_walk", "learning",
      std::string("\x00\x00\x02\x01\x01\x04\x02\x02\x2b\x03\x03\x05\x04\x04\x2e\x05\x05\x14"
                  "\x06\x06\x03\x07\x07\x07\x08\x08\x1d\x09\x09\x0a\x0a",
                  31));
  put("fuzz_trigset_walk", "orddist",
      std::string("\x00\x00\x0f\x01\x01\x02\x02\x02\x02\x03\x03\x04\x04\x04\x2b\x05\x05\x05"
                  "\x06\x06\x2e\x07\x07\x03\x08\x08\x02\x09\x09\x04\x0a\x0a\x2d\x0b\x0b\x05"
                  "\x0c\x0c\x2e\x0d\x0d\x03\x0e\x0e\x10\x0f\x0f\x07\x10\x10\x22\x11\x11\x0a"
                  "\x12\x12\x24\x13\x13\x00\x14\x14\x01\x15\x15\x26\x16\x16\x00\x17\x17\x27"
                  "\x18\x18\x2f\x19\x19\x00\x1a\x1a\x00\x1b",
                  82));
  put("fuzz_trigset_walk", "align",
      std::string("\x00\x00\x1b\x01\x01\x2e\x02\x02\x15\x03\x03\x02\x04\x04\x04\x05\x05\x2e"
                  "\x06\x06\x05\x07\x07\x2e\x08\x08\x03\x09\x09\x02\x0a\x0a\x2b\x0b\x0b\x2c"
                  "\x0c\x0c\x03\x0d\x0d\x16\x0e\x0e\x07\x0f\x0f\x1e\x10\x10\x0a\x11",
                  52));
  put("fuzz_trigset_walk", "fact",
      std::string("\x00\x00\x02\x01\x01\x04\x02\x02\x2b\x03\x03\x05\x04\x04\x2f\x05\x05\x2c"
                  "\x06\x06\x04\x07\x07\x2d\x08\x08\x05\x09\x09\x30\x0a\x0a\x03\x0b\x0b\x0a"
                  "\x0c\x0c\x2e\x0d\x0d\x07\x0e\x0e\x21\x0f\x0f\x0a\x10\x10\x20\x11\x11\x2f"
                  "\x12",
                  55));
  put("fuzz_trigset_walk", "coref_rule",
      std::string("\x00\x00\x19\x01\x01\x02\x02\x02\x04\x03\x03\x2b\x04\x04\x05\x05\x05\x2e"
                  "\x06\x06\x03\x07\x07\x02\x08\x08\x04\x09\x09\x2c\x0a\x0a\x05\x0b\x0b\x2f"
                  "\x0c\x0c\x03\x0d\x0d\x1a\x0e\x0e\x07\x0f\x0f\x23\x10\x10\x0a\x11\x11\x24"
                  "\x12\x12\x01\x13\x13\x00\x14\x14\x00\x15\x15\x25\x16\x16\x30\x17\x17\x00"
                  "\x18\x18\x00\x19\x19\x00\x1a",
                  79));
  put("fuzz_trigset_walk", "no_break",
      std::string("\x00\x00\x02\x01\x01\x04\x02\x02\x2f\x03\x03\x05\x04\x04\x30\x05\x05\x03"
                  "\x06\x06\x07\x07\x07\x1f\x08\x08\x0a\x09",
                  28));
  put("fuzz_trigset_walk", "predict",
      std::string("\x00\x00\x11\x01\x00\x12\x02\x01\x2f\x03\x02\x2f\x04\x03\x07\x05\x05\x1d"
                  "\x06\x06\x0a\x07\x04\x02\x08\x08\x04\x09\x09\x2b\x0a\x0a\x05\x0b\x0b\x2e"
                  "\x0c\x0c\x03\x0d\x0d\x13\x0e\x0e\x2f\x0f",
                  46));
}
