// Checks of a boolean category line `<number>:<name>:<rule>` before it goes
// into a category file: a quick character scan that names the first fault,
// and the scan followed by the rule validator.
#pragma once

#include <cstdint>

struct d_string;
struct mcat_rule_validator;
struct mcat_rule_validator_engine;

// 1 when the line passes the scan; else 0 with the fault in message (which
// is written only on failure). The scan knows no node weights, no values or
// outputs after a term and no "<=" or ">=".
int32_t check_rule_syntax_mcatobj(d_string *message, const char *line);
// The scan, then the validator on the text after the line's second ':':
// 1 when both accept; a rule the validator refuses gives "Syntax Error".
int32_t extended_check_rule_syntax_mcatobj(d_string *message, const char *line,
                                           const mcat_rule_validator *validator,
                                           mcat_rule_validator_engine *engine);
