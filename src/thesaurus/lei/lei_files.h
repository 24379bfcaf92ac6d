// Fact-extraction files: an object body of parts each led by a marker, the
// object file (header family 1, type 39832789, then the body) and the
// partial set file (the shared alphabet and every member but the first).
#pragma once

#include <cstdint>
#include <cstdio>

struct lei;

constexpr int32_t LEI_FILE_TYPE = 39832789;
constexpr int32_t LEI_FILE_VERSION = 2;
constexpr int32_t LEI_SET_FILE_TYPE = 2323943;
constexpr int32_t LEI_SET_FILE_VERSION = 1;

// The body, version 2.
void write_lei(FILE *stream, const lei *object);
// A body of version 1 or 2: a new object (reference count 0), or none after
// "Incorrect file type", "Unknown version" or a damaged part (level 0).
lei *read_lei(FILE *stream);
// Header and body: 1 when the file was written and closed, else 0.
int32_t save_lei(const char *path, const lei *object);
void savef_lei(FILE *stream, const lei *object);
// None when the path cannot be opened or its header is not an object's.
lei *load_lei(const char *path);

// A set object of the object alone, over a new shared alphabet whose
// primary alphabet is the object's.
lei *build_lei_set_from_lei(lei *object);
// The set's shared alphabet, count and the bodies of members 1 onwards: 1;
// 0 and nothing written for an object without a set.
int32_t write_partial_lei_set(FILE *stream, const lei *object);
// A new set object whose member 0 is the object and whose other members the
// file holds; none after "Incorrect file type", "Unknown version" or a
// count or member the file does not hold.
lei *read_partial_lei_set(lei *object, FILE *stream);
