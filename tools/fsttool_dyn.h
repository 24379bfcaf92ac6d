// fsttool dyn KIND ...: lazy objects saved to a file, walked later by
// lookup and paths.
#pragma once

// argv holds the command's arguments after "dyn" (the kind first); the
// process status, or -1 when the kind is not served here.
int fsttool_dyn(int argc, char **argv);
