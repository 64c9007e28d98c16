/*
 * Decides whether punches are allowed: time must be valid, then the delivery mode picks the needed
 * source.
 */
#include "terminal/OperationalState.h"

bool IsOperational(bool timeOk, int modalita, bool serverOk, bool fileOk) {
    if (!timeOk) return false;
    switch (modalita) {
        case 0: return serverOk;
        case 1: return serverOk || fileOk;
        case 2: return fileOk;
        default: return false;
    }
}
