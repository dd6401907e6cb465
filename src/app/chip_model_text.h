// The model text of a chip type ("4034" ...) as the window shows it.
#pragma once

#include <QString>

#include "chip_table.h"

namespace qmx {

inline QString ChipModelText(int chipType) {
    const std::string_view model = Chip(chipType).model;
    return QString::fromLatin1(model.data(), static_cast<int>(model.size()));
}

}  // namespace qmx
