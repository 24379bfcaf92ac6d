// Building a rule tagger from a recipe: a text of "key=value" lines naming
// the parts (docs/morphtool.md). Relative paths are taken from the recipe's
// folder.
#pragma once

#include <string>

struct hntagger;

// The tagger the recipe describes, or null after a message through the error
// hook (an unknown key, a missing part, or the failure of a part's build).
hntagger *build_from_recipe_morphtool(const std::string &recipe_path);
