/*
 * Clears the process's dumpable flag through prctl, unless the environment opts out.
 */
#include "platform/process_guard.h"

#include <sys/prctl.h>

#include <QtGlobal>

bool Guard_process_memory() {
    if (qEnvironmentVariable("ORVANE_ALLOW_DEBUGGING") == QLatin1String("1")) return false;
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}
