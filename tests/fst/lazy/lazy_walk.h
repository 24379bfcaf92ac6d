// What the lazy-object suites read off a walk: the words of a one-band
// CHAR object with their final types, and its transitions state by state.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct FSOBJECT;
struct AT_L13;

namespace lazy_test {

// Every word from state 0 (depth first through the extended cursor) and its
// state's type; the object must be acyclic.
std::map<std::string, int32_t> words_of(FSOBJECT *fso);
// The transitions of the states reachable from 0, as "from:label->to"
// (labels of every band joined by ','), states in the order met.
std::vector<std::string> transitions_of(FSOBJECT *fso);
// The non-empty lines of a word list.
std::set<std::string> lines_of(const char *path);
// An AT_L13 object accepting the words (type 5).
FSOBJECT *acceptor_of(const std::set<std::string> &words);

}  // namespace lazy_test
