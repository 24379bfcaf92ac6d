// The two label sentinels of the finite-state code, as unsigned values.
#pragma once

#include <cstdint>

// No such label, no transition, no value, no acceptance.
constexpr uint32_t FSO_ABSENT = 100000000u;
// Ends a label sequence or a list.
constexpr uint32_t FSO_END = 100000001u;
