// thstool's commands of fact extraction's running side (docs/thstool.md).
#pragma once

#include "thstool_lattice.h"

// lei, facts, tag; ended by a null name.
extern const thstool_command thstool_extract_commands[];
