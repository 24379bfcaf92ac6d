// Hexadecimal digits of the CJK table readers.
#pragma once

// The value of one hexadecimal digit, upper or lower case ("a" and "A" give
// 10); 0 for any other character.
int char_to_int(int character);
// 16 x char_to_int(text[0]) + char_to_int(text[1]): 0 to 255. The text must
// hold two characters (a terminator counts as a non-digit).
int Cal_hex(const char *text);
