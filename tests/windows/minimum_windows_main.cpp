// ZANTIQ.XLL on the oldest Windows it states in its header.  Wine runs this
// program as that version (minimum_windows.sh sets it for this program
// alone): the program checks that the system reports that version, then
// loads the module through the stand-in host, opens it, calls Diagonalize
// and unloads it.
//   windows_minimum_load MODULE MAJOR MINOR
// Prints what it found; exits 0 when all of it held.
#include "host.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// OSVERSIONINFOA, as GetVersionExA fills it.
struct OsVersionInfo {
    unsigned long size;
    unsigned long major;
    unsigned long minor;
    unsigned long build;
    unsigned long platform;
    char servicePack[128];
};

}  // namespace

extern "C" __declspec(dllimport) int __stdcall GetVersionExA(OsVersionInfo* info);

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: windows_minimum_load MODULE MAJOR MINOR\n");
        return 2;
    }
    const unsigned long major = std::strtoul(argv[2], nullptr, 10);
    const unsigned long minor = std::strtoul(argv[3], nullptr, 10);

    OsVersionInfo version{};
    version.size = sizeof version;
    if (GetVersionExA(&version) == 0) {
        std::fprintf(stderr, "GetVersionExA failed\n");
        return 1;
    }
    std::printf("Windows %lu.%lu (build %lu)\n", version.major, version.minor, version.build);
    if (version.major != major || version.minor != minor) {
        std::fprintf(stderr, "the system reports Windows %lu.%lu, not %lu.%lu\n", version.major, version.minor,
                     major, minor);
        return 1;
    }

    zantiq::host::Host host;
    std::string error;
    if (!host.Load(argv[1], error)) {
        std::fprintf(stderr, "the module did not load: %s\n", error.c_str());
        return 1;
    }
    if (!host.Open()) {
        std::fprintf(stderr, "the module has no open hook\n");
        return 1;
    }
    using zantiq::host::Value;
    Value matrix = Value::Array(2, 2, {Value::Number(2), Value::Number(1), Value::Number(1), Value::Number(2)});
    Value answer = host.Call("Diagonalize", {matrix});
    // The eigenvalues 3 and 1 in the last row, below their eigenvectors.
    const bool right = answer.IsArray() && answer.rows == 3 && answer.columns == 2 &&
                       std::fabs(answer.At(2, 0).number - 3.0) < 1e-15 &&
                       std::fabs(answer.At(2, 1).number - 1.0) < 1e-15;
    if (!right) {
        std::fprintf(stderr, "Diagonalize of [2 1; 1 2] did not answer the eigenvalues 3 and 1\n");
        return 1;
    }
    std::printf("Diagonalize of [2 1; 1 2]: eigenvalues %g and %g\n", answer.At(2, 0).number,
                answer.At(2, 1).number);
    host.Unload();
    std::printf("loaded, opened, called and unloaded\n");
    return 0;
}
