/*
 * Builds the wizard's menus and forms, runs them, then returns 0.
 */
#include "ui/Wizard.h"

int RunWizard(const WizardServices& services) {
    CWizardUI wizard(services);
    wizard.BuildMenus();
    wizard.Run();
    return 0;
}
