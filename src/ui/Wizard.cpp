#include "ui/Wizard.h"

#include "ui/MyUI.h"

int RunWizard() {
    CMyUI wizard;
    wizard.BuildMenus();
    wizard.Run();
    return 0;
}
