#pragma once

#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "core/database.h"
#include "core/long_work.h"

// Runs tick on the window's thread while long work holds the program's connection (the work reads through it, as an
// export does), and returns once the work is over. The work ends as soon as tick has run, or after ten seconds.
inline void During_long_work(const std::function<void()>& tick) {
    std::atomic<bool> ticked{false};
    QTimer::singleShot(0, [&] {
        tick();
        ticked = true;
    });
    Run_long_work(QStringLiteral("Exporting"), [&](Work_progress&) {
        for (int waited = 0; !ticked && waited < 10000; waited += 5) {
            if (GLB_database && GLB_database->IsOpen())
                GLB_database->ReadRows(QStringLiteral("select count(*) from repos"), {}, [](const Row_view&) {});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}
