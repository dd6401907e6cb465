/*
 * Chooses the folders for virtual board sockets and for lock files, and converts between a board's
 * identity and its socket file name. The boards folder follows the environment, while the lock
 * folder depends on the user id and the state of /run/user alone. Parsing and building file names
 * mirror each other, with the serial number left out of the name when it equals the board's name.
 */
#include "board_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "board_trust.h"

namespace qmx {

namespace {

// Takes exactly four digits, each shifting the value by 16: "4034" goes 4, 64, 1027, 16436.
// Upper-case digits are refused, as BoardFileName writes lower case.
std::optional<int> ParseHex4(const std::string& text, std::size_t pos) {
    if (pos + 4 > text.size())
        return std::nullopt;
    int value = 0;
    for (std::size_t i = pos; i < pos + 4; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

BoardFolderPlace VirtualBoardPlace() {
    // A variable set to an empty text counts as unset. A folder named here is itself the only one
    // judged; its parent becomes the base.
    if (const char* dir = std::getenv("QMX40XX_BOARD_DIR"); dir != nullptr && *dir != '\0')
        return PlaceOfFolder(dir);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && *runtime != '\0') {
        const std::string base = PlaceOfFolder(runtime).dir;  // without trailing slashes
        return {base + "/qmx40xx/boards", base};
    }
    // The user id keeps users apart in the shared /tmp, and both folders below /tmp are judged.
    return {"/tmp/qmx40xx-" + std::to_string(::getuid()) + "/boards", "/tmp"};
}

BoardFolderPlace BoardLockPlace() {
    const std::string uid = std::to_string(::getuid());
    const std::string runtime = "/run/user/" + uid;
    struct stat info {};
    // The existence test is needed because BoardFolderProblem reports no problem for a missing
    // folder.
    if (::lstat(runtime.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        BoardFolderProblem(PlaceOfFolder(runtime)).empty()) {
        return {runtime + "/qmx40xx/locks", runtime};
    }
    return {"/tmp/qmx40xx-" + uid + "/locks", "/tmp"};
}

std::string VirtualBoardDir() {
    return VirtualBoardPlace().dir;
}

bool IsValidBoardName(const std::string& name) {
    if (name.empty())
        return false;
    // The character is unsigned because isalnum is undefined for negative values. Neither '/' nor
    // '@' passes, so a name cannot leave the folder or be mistaken for a name with a serial
    // number.
    for (unsigned char c : name) {
        if (!(std::isalnum(c) || c == '.' || c == '_' || c == '-'))
            return false;
    }
    return true;
}

std::optional<BoardIdentity> ParseBoardFileName(const std::string& fileName) {
    static const std::string kSuffix = ".sock";
    // "VVVV-PPPP-RRRR-" is 15 characters; at least one name character and the suffix follow.
    if (fileName.size() < 15 + 1 + kSuffix.size())
        return std::nullopt;
    if (fileName.compare(fileName.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
        return std::nullopt;
    }
    if (fileName[4] != '-' || fileName[9] != '-' || fileName[14] != '-')
        return std::nullopt;
    const auto vid = ParseHex4(fileName, 0);
    const auto pid = ParseHex4(fileName, 5);
    const auto rel = ParseHex4(fileName, 10);
    if (!vid || !pid || !rel)
        return std::nullopt;
    std::string name = fileName.substr(15, fileName.size() - 15 - kSuffix.size());
    std::string serial;
    // Splits at the first '@': "alpha@QX-0001" gives name alpha and serial QX-0001. An empty
    // serial after '@' or a second '@' fails the name check.
    if (const std::size_t at = name.find('@'); at != std::string::npos) {
        serial = name.substr(at + 1);
        name.resize(at);
        if (!IsValidBoardName(serial))
            return std::nullopt;
    }
    if (!IsValidBoardName(name))
        return std::nullopt;
    if (serial.empty())
        serial = name;
    return BoardIdentity{*vid, *pid, *rel, std::move(name), std::move(serial)};
}

std::string BoardFileName(const BoardIdentity& identity) {
    char head[32];
    // The mask keeps each number to four digits; a negative int would otherwise print eight and
    // move the dashes the parser expects.
    std::snprintf(head, sizeof head, "%04x-%04x-%04x-", identity.vendorId & 0xFFFF,
                  identity.productId & 0xFFFF, identity.release & 0xFFFF);
    std::string file = head + identity.name;
    if (!identity.serial.empty() && identity.serial != identity.name)
        file += "@" + identity.serial;
    return file + ".sock";
}

}  // namespace qmx
