// Per-topic files of the taxonomy tool under a root R: "rule.txt" (the
// topic's rules as one category of a linguistic category file),
// "testbench.txt" (its test documents) and "topics.txt" (related items
// ranked by count, from a related-topics source), and a line sorter of
// their own. Topic ids are checked as the topic tree checks them; scratch
// files go to a private temporary folder, removed at the end.
#pragma once

#include <cstdint>
#include <cstdio>

// Every R/<id>/rule.txt of the structure file ("CATEGORY:<id>",
// "Ratio:<n>", the rule lines, "ENDCATEGORY"), and "categ_keywords" in the
// working directory ("<id> -- <keywords>" lines). A "<Rules type=" value
// beginning with BOOLEAN sets the ratio to 100; "<Ratio p=N" or
// "<Ratio p=\"N\"" sets it. 0 when the structure file cannot be read or a
// topic was refused.
int32_t build_rule_files(const char *structure_path, const char *root);

// Every R/<id>/testbench.txt: the lines between "<Testbench>" and
// "</Testbench>". 0 as build_rule_files.
int32_t build_testbench_files(const char *structure_path, const char *root);

// From the source's "topic;item;item..." lines (a topic's lines next to
// each other), per topic "TOPIC:<topic>", one "<item>::<count>" line per
// distinct item in byte order, "___END___", to the stream; the topics to
// "related_topic_list" in the working directory. 0 when the source cannot
// be read.
int32_t build_related(FILE *out, const char *source_path);

// R/<id>/topics.txt for every topic without children that has a rule file.
int32_t build_topics(const char *structure_path, const char *related_path, const char *root);

// 1 when every non-empty line of the child list begins with "TOPIC:" and
// the rule file can be opened.
int32_t is_leaf_and_has_rule(const char *child_list_path, const char *rule_path);

// The items of the related topics that begin with a descriptor of the rule
// file (`_des:"…"`, compared without regard to case), summed per item, as
// "<sum>:<item>" lines highest first.
int32_t create_topics(const char *topics_path, const char *related_path, const char *rule_path);

// The non-empty lines of the input in byte order (or by their leading
// numbers), descending when asked, a line equal to the one before written
// once when asked. 0 when a file cannot be opened (level 1).
int32_t sort_file(const char *output_path, const char *input_path, int32_t descending, int32_t unique,
                  int32_t numeric);

// 1 when a sorts before b (byte order, or by the unsigned 32-bit numbers
// their leading digits make) and the switch is 1, or when a does not sort
// before b and the switch is 0: the exchange test of sort_file.
int32_t compare_str(const char *a, const char *b, int32_t descending, int32_t numeric);
