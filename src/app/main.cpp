#include <string>
#include <vector>

#include "app/Dispatch.h"

int main(int argc, char** argv) {
    return RunProgram(std::vector<std::string>(argv, argv + argc));
}
