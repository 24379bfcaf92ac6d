// Lists of numbers read from text files, one "%d" number a line; empty and
// unreadable lines are skipped.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

std::vector<int32_t> read_number_lines(FILE *file);
