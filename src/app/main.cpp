#include <malloc.h>

#include <string>
#include <vector>

#include "app/Dispatch.h"

int main(int argc, char** argv) {
    // A render holds a few large event lists at once. Keeping freed memory in the heap
    // instead of handing it back page by page makes long pieces markedly faster.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    return RunProgram(std::vector<std::string>(argv, argv + argc));
}
