// The system calls of a save whose failure must stop it: putting the temporary file's data on the
// disk and renaming it over the target. The save routine makes them through this table so that
// tests can make one of them fail; the programs never change it.
#pragma once

namespace qmx::detail {

struct SaveCalls {
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};

// The table in use, the system's own calls unless a test has replaced one.
SaveCalls& CurrentSaveCalls();

}  // namespace qmx::detail
