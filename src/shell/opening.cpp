#include "shell/opening.h"

#include "core/common.h"
#include "platform/dialogs.h"
#include "shell/mdiform.h"

void start_or_restart(bool first_start) {
    MDIForm1* main = Load_mdiform();
    main->setWindowTitle(Application_title());
    main->show();
    Write_trace(first_start ? "start_or_restart - main window shown (first start)"
                            : "start_or_restart - main window shown");
}
