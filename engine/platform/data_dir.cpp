#include "engine/platform/data_dir.h"

#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace era {

namespace fs = std::filesystem;

bool ensureDirectory(const fs::path& dir, std::string& why) {
    std::error_code ec;
    if (dir.empty()) return true;
    if (fs::is_directory(dir, ec)) return true;
    fs::create_directories(dir, ec);
    if (ec) {
        why = "cannot create it: " + ec.message();
        return false;
    }
    if (!fs::is_directory(dir, ec)) {
        why = "exists but is not a folder";
        return false;
    }
    return true;
}

fs::path dataFile(const fs::path& dir, std::string_view name) {
    if (dir.empty()) return fs::path(name);
    return dir / fs::path(name);
}

void syncDirectory(const fs::path& dir) {
#if defined(__unix__) || defined(__APPLE__)
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    (void)dir;
#endif
}

fs::path moveAside(const fs::path& file, std::string& why,
                   std::initializer_list<std::string_view> companions) {
    // Bounded so a folder full of old copies cannot turn this into a long loop.
    constexpr int kMaxCopies = 1000;
    std::error_code ec;
    for (int n = 1; n <= kMaxCopies; ++n) {
        fs::path target = file;
        target += ".corrupt-" + std::to_string(n);
        if (fs::exists(fs::symlink_status(target, ec))) continue;
        // std::filesystem::rename replaces an existing target; the check above
        // is what keeps older copies (a race with another process is not a concern
        // for a per-user data folder).
        fs::rename(file, target, ec);
        if (ec) {
            why = "cannot move it aside to " + target.filename().string() + ": " + ec.message();
            return {};
        }
        for (std::string_view suffix : companions) {
            fs::path from = file;
            from += std::string(suffix);
            if (!fs::exists(fs::symlink_status(from, ec))) continue;
            fs::path to = target;
            to += std::string(suffix);
            fs::rename(from, to, ec);
            if (ec) {
                // A journal left behind would be replayed into the fresh store.
                why = "moved it to " + target.filename().string() + " but cannot move " +
                      from.filename().string() + ": " + ec.message();
                return {};
            }
        }
        return target;
    }
    why = "cannot move it aside: " + std::to_string(kMaxCopies) + " old copies already exist";
    return {};
}

}  // namespace era
