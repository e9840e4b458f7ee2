// Runs one test of a bundle: the first argument names the test's source (its path from the project
// folder), the rest go to the test as its own arguments.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

bool namesSource(std::string_view compiledPath, std::string_view wanted) {
    if (!compiledPath.ends_with(wanted))
        return false;
    const auto before = compiledPath.size() - wanted.size();
    return before == 0 || compiledPath[before - 1] == '/';
}

// Tests run side by side, and Qt's test mode keeps its settings, caches and data under the home
// folder, so each test process gets a home of its own: one test's clean-up never removes another's
// files. The XDG folders stay where they were, so shared caches (GStreamer's registry, fonts) are
// still built once.
class OwnHome {
public:
    OwnHome() {
        const char *home = std::getenv("HOME");
        const std::string realHome = home != nullptr && *home != '\0' ? home : "/tmp";
        keep("XDG_CACHE_HOME", realHome + "/.cache");
        keep("XDG_CONFIG_HOME", realHome + "/.config");
        keep("XDG_DATA_HOME", realHome + "/.local/share");
        std::string pattern = (std::filesystem::temp_directory_path() / "kivora-test-home-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        path_ = pattern;
        ::setenv("HOME", path_.c_str(), 1);
    }
    ~OwnHome() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    OwnHome(const OwnHome &) = delete;
    OwnHome &operator=(const OwnHome &) = delete;

private:
    static void keep(const char *name, const std::string &fallback) { ::setenv(name, fallback.c_str(), 0); }

    std::string path_;
};

} // namespace

int main(int argc, char **argv) {
    if (argc >= 2) {
        const std::string_view wanted = argv[1];
        for (const auto &entry : test_bundle::entries()) {
            if (namesSource(entry.source, wanted)) {
                argv[1] = argv[0];
                int testArgc = argc - 1;
                const OwnHome home;
                return entry.main(testArgc, argv + 1);
            }
        }
    }
    std::fprintf(stderr, "usage: %s <test source> [test arguments]\ntests in this bundle:\n", argv[0]);
    for (const auto &entry : test_bundle::entries())
        std::fprintf(stderr, "  %s\n", entry.source);
    return 2;
}
