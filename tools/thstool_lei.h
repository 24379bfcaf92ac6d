// thstool's commands of fact extraction's data (docs/thstool.md).
#pragma once

#include "thstool_lattice.h"

// ssemdb, ssemshow, rules; ended by a null name.
extern const thstool_command thstool_lei_commands[];
