// The 20 expressions of the rule-file and light-concepts benchmarks: years,
// version numbers, e-mail addresses, dates, times, capitalised pairs, words
// in -ing and the like, matched over fortunes and licences.
#pragma once

#include <string>
#include <vector>

inline const std::vector<std::string> &twenty_expressions() {
  static const std::vector<std::string> list = {
      "(19|20)[0-9][0-9]", "[0-9]+(\\.[0-9]+)+", "[vV][0-9]+(\\.[0-9]+)*", "[A-Z][a-z]+ [A-Z][a-z]+",
      "[a-z]+@[a-z]+(\\.[a-z]+)+", "https?://[a-z./]+", "[0-9]+%", "\\$[0-9]+", "[A-Z][A-Z]+",
      "(Mon|Tues|Wednes|Thurs|Fri|Satur|Sun)day",
      "(January|February|March|April|May|June|July|August|September|October|November|December)",
      "[0-9]+(st|nd|rd|th)", "[0-9][0-9]?:[0-9][0-9]", "([0-9]+,)+[0-9]+",
      "(Mr|Mrs|Dr|Ms)\\. [A-Z][a-z]+", "(GNU|GPL|LGPL|BSD|MIT)", "[a-z]+ing", "[A-Z][a-z]*(son|sen)",
      "(copyright|Copyright|COPYRIGHT)", "[0-9]+ (years|days|hours|minutes)"};
  return list;
}
