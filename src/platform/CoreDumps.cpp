/*
 * Marks the process not dumpable, so a crash writes no core.
 */
#include "platform/CoreDumps.h"

#include <sys/prctl.h>

void DisableCoreDumps() { ::prctl(PR_SET_DUMPABLE, 0L, 0L, 0L, 0L); }
