#include "audio_control.h"

namespace qmx {

CAudioControl::CAudioControl(QWidget* parent) : QWidget(parent) {}

}  // namespace qmx
