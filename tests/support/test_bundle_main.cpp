// Runs one test of a bundle: the first argument names the test's source (its path from the project
// folder), the rest go to the test as its own arguments.

#include <cstdio>
#include <string_view>

namespace {

bool namesSource(std::string_view compiledPath, std::string_view wanted) {
    if (!compiledPath.ends_with(wanted))
        return false;
    const auto before = compiledPath.size() - wanted.size();
    return before == 0 || compiledPath[before - 1] == '/';
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 2) {
        const std::string_view wanted = argv[1];
        for (const auto &entry : test_bundle::entries()) {
            if (namesSource(entry.source, wanted)) {
                argv[1] = argv[0];
                int testArgc = argc - 1;
                return entry.main(testArgc, argv + 1);
            }
        }
    }
    std::fprintf(stderr, "usage: %s <test source> [test arguments]\ntests in this bundle:\n", argv[0]);
    for (const auto &entry : test_bundle::entries())
        std::fprintf(stderr, "  %s\n", entry.source);
    return 2;
}
