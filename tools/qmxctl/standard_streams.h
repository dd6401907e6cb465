// Standard input, output and error closed by the caller (`qmxctl play >&-`) must stay closed for
// the whole run: otherwise the next descriptor the program opens (Qt's event notifier, a board's
// socket) takes the free number and output meant for the terminal lands there.
#pragma once

namespace qmxctl {

// Puts a placeholder on each of descriptors 0, 1 and 2 that is closed: /dev/null opened so that
// using it fails as the closed descriptor would (EBADF: output descriptors opened for reading,
// input for writing). A write to a closed standard output therefore still fails and is reported
// as a write error. Call first thing in main, before anything opens a descriptor.
void ReserveClosedStandardDescriptors();

// Whether standard output was closed when the program started (ReserveClosedStandardDescriptors).
bool StandardOutputWasClosed();

}  // namespace qmxctl
