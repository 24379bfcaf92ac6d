// The one rule for the operands an operator of the stored rule code takes
// when the operator itself fixes their number, shared by the parser that
// writes the code, the reader that checks it and the walks that evaluate
// it, so that every rule the parser accepts is one the reader keeps and the
// walks read as it was written.
#pragma once

#include <cstdint>

// NOT (code 3) takes exactly one operand and stores no child count: its
// operand follows its code.
constexpr uint32_t MCAT_NOT_OPERANDS = 1;

// The operands of an operator whose number is fixed; 0 for every operator
// but NOT, each of which stores its child count after its code and
// argument.
constexpr uint32_t mcat_fixed_operands(int32_t op) { return op == 3 ? MCAT_NOT_OPERANDS : 0u; }
