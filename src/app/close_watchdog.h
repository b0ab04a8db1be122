#pragma once

// Bounds on the end of the program, each of a few seconds. An unattended
// close (a signal, the session) has nobody to wait for: should the save hang
// on a dead file system, SIGALRM ends the program. Once the settings are
// written, letting go of the servers gets a bound of its own, which ends the
// program with the status the close earned should a frozen server hold up
// the teardown.
void GuardSave();
void GuardTeardown(int exitStatus);
