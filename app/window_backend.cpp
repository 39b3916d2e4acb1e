#include "app/window_backend.h"

#include <dlfcn.h>

#include <filesystem>

namespace app {

namespace fs = std::filesystem;

WindowBackend* loadWindowBackend(std::string& reason) {
    static WindowBackend* loaded = nullptr;
    static std::string failure;
    if (loaded || !failure.empty()) {
        reason = failure;
        return loaded;
    }
    // Only beside the executable: never a folder the current directory or the
    // environment could point somewhere else.
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        failure = "cannot find the executable's folder: " + ec.message();
    } else {
        const fs::path module = exe.parent_path() / ERA_WINDOW_MODULE;
        void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* e = dlerror();
            failure = e ? e : module.string() + ": cannot be loaded";
        } else if (auto entry = reinterpret_cast<WindowBackendEntry>(dlsym(handle, ERA_WINDOW_BACKEND_ENTRY))) {
            loaded = entry(kWindowBackendVersion);
            if (!loaded) failure = module.string() + " is from another build of the game";
        } else {
            failure = module.string() + " has no " ERA_WINDOW_BACKEND_ENTRY;
        }
    }
    reason = failure;
    return loaded;
}

}  // namespace app
