// The automata fsttool commands read: one routine for every command, so
// that each takes every input form.
#pragma once

struct FSOBJECT;

// The automaton named by the argument: "image:PATH" maps the memory-image
// file PATH (fsttool image writes one), any other argument is a typed or
// bare automaton file read by the generic loader. On failure the process
// ends with status 1 after the loader's message, or "ERROR: PATH: an empty
// file holds no image" for an empty image file.
FSOBJECT *fsttool_load(const char *argument);
