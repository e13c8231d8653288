// Placeholder until the wizard lands; removed by the change that builds it.
#include <iostream>

#include "ui/Wizard.h"

int RunWizard() {
    std::cout << "The wizard is not available yet.\n";
    return 1;
}
