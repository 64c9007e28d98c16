#pragma once
// A crash must not leave the program's memory (the settings with the FTP
// password, the day's punches) in a core file. Every program of ours calls
// DisableCoreDumps() first thing in main().
//
// It marks the process not dumpable (prctl PR_SET_DUMPABLE 0) rather than
// setting RLIMIT_CORE to 0: the kernel then writes no core by any route, a
// file in the working folder or a pipe to systemd-coredump or apport (which
// do not all honour the limit), and other processes of the same user can no
// longer attach to it or read its memory through /proc. Programs it starts
// (crontab, the text viewer) are dumpable again after their exec.
void DisableCoreDumps();
