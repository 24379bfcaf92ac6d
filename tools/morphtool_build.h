// Building a rule tagger from a spec: a text of "key=value" lines naming
// the parts (docs/morphtool.md). Relative paths are taken from the spec's
// folder.
#pragma once

#include <string>

struct hntagger;

// The tagger the spec describes, or null after a message through the error
// hook (an unknown key, a missing part, or the failure of a part's build).
hntagger *build_from_spec_morphtool(const std::string &spec_path);
