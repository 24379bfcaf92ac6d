// What the category object's files share.
#pragma once

#include <string>

// The text before the first ':' of a line, each "__KX_COLON__" in it
// standing for ':'; false for a line without ':'. rest is left after that
// ':'.
bool category_head_mcatobj(std::string *head, const char **rest, const char *line);
// The bytes [from, to) with each "__KX_COLON__" turned into ':'.
std::string colons_restored_mcatobj(const char *from, const char *to);
