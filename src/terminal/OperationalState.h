#pragma once
// Whether the terminal may take punches, from the status flags of the last
// refresh and the delivery mode (0 Online, 1 Semi Online, 2 Offline).
bool IsOperational(bool timeOk, int modalita, bool serverOk, bool fileOk);
