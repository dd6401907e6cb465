/*
 * Hands the blinks to the link as one job, two steps per blink: the default is 6 steps with 300 ms
 * after each.
 */
#include "board_identify.h"

#include "brightness_form.h"
#include "chusb_utils.h"
#include "command_protocol.h"
#include "pacing.h"

namespace qmx {

std::vector<SendStep> IdentifySteps(int blinks, std::chrono::milliseconds pause) {
    std::vector<SendStep> steps;
    for (int i = 0; i < blinks; ++i) {
        steps.push_back({BuildCommand(CMD_ALL_ON, "00"), std::chrono::milliseconds(0), pause});
        steps.push_back({BuildCommand(CMD_ALL_OFF, "00"), std::chrono::milliseconds(0), pause});
    }
    return steps;
}

bool IdentifyBoard(CHUSBUtils& link, CBrightnessForm& page) {
    page.StopPlayback();
    if (!link.SendSeries(SendJobKind::Command, IdentifySteps(), true, true))
        return false;
    // Comes after the blinks in the queue, since their last step leaves all LEDs off.
    page.UploadFrame(kSegmentPause);
    return true;
}

}  // namespace qmx
