#include "thesaurus/lei/lei_hooks.h"

lei_hooks lei_hook_table = {};
