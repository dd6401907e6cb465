// Text from outside (a serial number, a product string, a folder name) as a JSON string.
#pragma once

#include <string>
#include <string_view>

namespace qmxctl {

// text as a JSON string, quotes included: '"', '\\' and control characters escaped, any byte that
// starts no valid UTF-8 sequence (a stray continuation byte, a sequence cut short, an overlong
// form, a surrogate, a code point above U+10FFFF) replaced by U+FFFD, so that the result is valid
// JSON text whatever bytes text holds.
std::string JsonString(std::string_view text);

}  // namespace qmxctl
