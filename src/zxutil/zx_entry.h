// The entry of the ZXUTIL procedure, the option validation and the step
// driver.
#pragma once

#include <cstdint>

struct zxuSession;

// The entry; the host calls it once per step. It ends through the host
// exit: 0 when the step did its work, 1012 after a refusal or a failure.
extern "C" void quvzxuti();

// Refuses option combinations the step cannot carry out and fills the
// dependent settings. Returns 0; every refusal ends the step itself.
int32_t errorCheck(zxuSession *session, const char *name, int32_t nameLength);

// Runs the steps of one procedure step on the session: 0, or the code of
// the first step that failed.
int32_t zxuGo(zxuSession *session);
