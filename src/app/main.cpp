#include <malloc.h>

#include <new>
#include <string>
#include <vector>

#include "app/Dispatch.h"
#include "util/FileSafety.h"

int main(int argc, char** argv) {
    // A run stopped by SIGINT, SIGTERM or SIGHUP leaves no temporary file behind.
    InstallTemporaryFileCleanup();
    // A render holds a few large event lists at once. Keeping freed memory in the heap
    // instead of handing it back page by page makes long pieces markedly faster.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    // Every failure the program foresees is a message; running out of memory is the one
    // it cannot rule out, and it too ends with a message rather than an abort.
    try {
        return RunProgram(std::vector<std::string>(argv, argv + argc));
    } catch (const std::bad_alloc&) {
        ShowError("Not enough memory to finish this command.");
        return kExitFailed;
    }
}
