// Running part of a test with the rights of an ordinary user. Tests run as root on the build
// machines, and root writes read-only files and folders, which hides exactly the faults that
// permission tests are after.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qmx::test {

struct NormalUser {
    uid_t uid;
    gid_t gid;
};

// The user the body runs as: "nobody" when this process is root, else this process's own user.
inline std::optional<NormalUser> NormalUserIds() {
    if (::geteuid() != 0)
        return NormalUser{::geteuid(), ::getegid()};
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_uid == 0)
        return std::nullopt;
    return NormalUser{nobody->pw_uid, nobody->pw_gid};
}

// Gives path to the normal user (only possible, and only needed, when this process is root).
inline void GiveToNormalUser(const std::filesystem::path& path) {
    const auto user = NormalUserIds();
    if (user && ::geteuid() == 0) [[maybe_unused]]
        const int ignored = ::lchown(path.c_str(), user->uid, user->gid);
}

// Runs body as the normal user and returns its text; in a forked child when this process is root.
// A child that dies returns "child failed".
inline std::string RunAsNormalUser(const std::function<std::string()>& body) {
    const auto user = NormalUserIds();
    if (!user)
        return "no normal user";
    if (::geteuid() != 0)
        return body();
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "child failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string text = "child failed";
        if (::setgroups(0, nullptr) == 0 && ::setgid(user->gid) == 0 && ::setuid(user->uid) == 0)
            text = body();
        const char* data = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            const ssize_t n = ::write(pipeFds[1], data, left);
            if (n <= 0)
                break;
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (child < 0 || !WIFEXITED(status))
        return "child failed";
    return text;
}

}  // namespace qmx::test
