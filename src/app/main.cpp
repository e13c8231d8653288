#include <new>
#include <string>
#include <vector>

#include "app/Dispatch.h"
#include "util/FileSafety.h"
#include "util/Memory.h"

int main(int argc, char** argv) {
    // A run stopped by SIGINT, SIGTERM or SIGHUP leaves no temporary file behind.
    InstallTemporaryFileCleanup();
    UseProgramHeapSettings();
    // Every failure the program foresees is a message; running out of memory is the one
    // it cannot rule out, and it too ends with a message rather than an abort.
    try {
        return RunProgram(std::vector<std::string>(argv, argv + argc));
    } catch (const std::bad_alloc&) {
        ShowError("Not enough memory to finish this command.");
        return kExitFailed;
    }
}
