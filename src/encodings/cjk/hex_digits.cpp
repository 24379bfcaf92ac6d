#include "encodings/cjk/hex_digits.h"

int char_to_int(int character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  // Tables written with lower-case digits must read the same as upper-case ones.
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  return 0;
}

int Cal_hex(const char *text) {
  if (text[0] == 0) return 0;
  return 16 * char_to_int(static_cast<unsigned char>(text[0])) +
         char_to_int(static_cast<unsigned char>(text[1]));
}
