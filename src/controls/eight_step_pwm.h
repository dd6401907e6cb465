// PWM values of the nine positions of the LED Setting dialog's "8 Steps" scale.
#pragma once

#include <array>

namespace qmx {

// Position 0 gives PWM value 1, not 0.
inline constexpr std::array<int, 9> kEightStepPwm{1, 35, 65, 90, 125, 165, 180, 217, 255};

}  // namespace qmx
