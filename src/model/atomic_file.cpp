#include "atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace qmx {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int error) {
    return std::generic_category().message(error);
}

// Forces written data onto the disk so that the rename never exposes an empty file after a crash.
bool SyncToDisk(std::FILE* file) {
#if defined(_WIN32)
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

fs::path TemporaryPathBeside(const fs::path& target) {
    static std::mt19937_64 generator{std::random_device{}()};
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                  static_cast<unsigned long long>(generator() & 0xFFFFFFFFFFFFull));
    fs::path name = "." + target.filename().string() + suffix;
    return target.parent_path() / name;
}

}  // namespace

bool WriteFileAtomically(const fs::path& target, std::string_view data, std::string& error) {
    std::error_code ec;
    fs::path real = target;
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::canonical(target, ec);
        if (!ec)
            real = resolved;
    }
    if (real.filename().empty()) {
        error = "not a file name";
        return false;
    }
    if (fs::is_directory(real, ec)) {
        error = ErrnoText(EISDIR);
        return false;
    }

    fs::path temporary;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 8 && file == nullptr; ++attempt) {
        temporary = TemporaryPathBeside(real);
        errno = 0;
        file = std::fopen(temporary.string().c_str(), "wbx");
        if (file == nullptr && errno != EEXIST)
            break;
    }
    if (file == nullptr) {
        error = ErrnoText(errno != 0 ? errno : EIO);
        return false;
    }

    bool ok = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    ok = ok && std::fflush(file) == 0 && SyncToDisk(file);
    int failure = ok ? 0 : (errno != 0 ? errno : EIO);
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        failure = errno != 0 ? errno : EIO;
    }
    if (ok) {
        // Keep the permissions of the file being replaced.
        const fs::file_status old = fs::status(real, ec);
        if (!ec && fs::exists(old))
            fs::permissions(temporary, old.permissions(), ec);
        fs::rename(temporary, real, ec);
        if (ec) {
            error = ec.message();
            fs::remove(temporary, ec);
            return false;
        }
        return true;
    }
    fs::remove(temporary, ec);
    error = ErrnoText(failure);
    return false;
}

}  // namespace qmx
