// qmxctl's JSON strings: whatever bytes a device or a folder name holds, the result is one valid
// JSON string that says the same text.
#include <gtest/gtest.h>

#include "json_text.h"

namespace qmxctl {
namespace {

TEST(JsonString, EscapesWhatJsonNeedsAndReplacesWhatIsNotUtf8) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"QX-0001", R"("QX-0001")"},
        {"a\"b\\c/d", R"("a\"b\\c/d")"},
        {"\n\r\t", R"("\n\r\t")"},
        {std::string("\x00\x01\x1b\x1f\x7f", 5), "\"\\u0000\\u0001\\u001b\\u001f\x7f\""},
        // Valid UTF-8 of every length passes as it is.
        {"\xC3\xA4 \xE2\x9C\x93 \xF0\x9F\x98\x80", "\"\xC3\xA4 \xE2\x9C\x93 \xF0\x9F\x98\x80\""},
        // Each byte that starts no valid sequence is one U+FFFD; what follows it is read anew.
        {"\xFF", "\"" + fffd + "\""},
        {"a\x80z", "\"a" + fffd + "z\""},
        {"\xC3", "\"" + fffd + "\""},                                   // cut short at the end
        {"\xE2\x9C\"", "\"" + fffd + fffd + "\\\"\""},                  // cut short before a quote
        {"\xC0\xAF", "\"" + fffd + fffd + "\""},                        // overlong '/'
        {"\xE0\x80\xAF", "\"" + fffd + fffd + fffd + "\""},             // overlong, three bytes
        {"\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\""},             // a surrogate
        {"\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\""},  // above U+10FFFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonString(c.text), c.json) << testing::PrintToString(c.text);
}

}  // namespace
}  // namespace qmxctl
