/*
 * Settles which chip's frames to send by weighing the --chip request against the board's answer.
 * The caller's status is written only on the two refusals, so it keeps its earlier value whenever
 * a chip is settled.
 */
#include "chip_guard.h"

#include <iostream>

#include "chip_table.h"
#include "commands.h"

namespace qmxctl {

namespace {

std::string Model(int chipType) {
    return std::string(qmx::Chip(chipType).model);
}

}  // namespace

int ChipForBoard(int requested, std::optional<int> arrangementCode, bool force,
                 const std::string& label, int& status) {
    if (!arrangementCode) {
        // Chip type 0 counts as a request; only a negative value means that --chip was not given.
        if (requested >= 0)
            return requested;  // the board did not answer: the link refuses the frames itself
        std::cerr << "qmxctl: the board " << label
                  << " did not report its chip; name it with --chip MODEL.\n";
        status = kExitCheckFailed;
        return -1;
    }
    const int reported = qmx::ChipTypeFromArrangement(*arrangementCode);
    // With --chip left out, requested is -1 and the reported chip is taken; force plays no part
    // unless the two differ.
    if (requested < 0 || requested == reported)
        return reported;
    if (!force) {
        std::cerr << "qmxctl: --chip " << Model(requested) << " names another chip than the board "
                  << label << " reports (" << Model(reported) << "). Leave --chip out to send "
                  << Model(reported) << " frames, or use --force to send " << Model(requested)
                  << " frames all the same.\n";
        status = kExitUsage;
        return -1;
    }
    // Even when forced, the mismatch is announced on standard error, so standard output stays free
    // of it.
    std::cerr << "qmxctl: the board " << label << " reports chip " << Model(reported)
              << "; sending " << Model(requested) << " frames as --chip says (--force).\n";
    return requested;
}

}  // namespace qmxctl
