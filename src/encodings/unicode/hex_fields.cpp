#include "encodings/unicode/hex_fields.h"

#include "foundation/d_string.h"

int charex2_num(int character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  return -1;
}

uint32_t hexa3_to_decimal(const char *text) {
  uint32_t value = 0;
  int i = 0;
  for (; i < 4 && text[i] != 0; ++i) {
    int digit = charex2_num(static_cast<unsigned char>(text[i]));
    if (digit < 0) break;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  if (i == 4 && text[4] == 0) return value;
  PUP_THROW_EXCEPTION(0, init_sprintf_d_string("Incorrect format in \"%s\".", text));
  return 0;
}
