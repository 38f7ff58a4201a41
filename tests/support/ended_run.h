#pragma once

#include <QStringList>

// The files beside a database as a run that was killed left them: noted as that run's temporary files in a private
// folder nobody holds any more, which this process then takes over as a start does.
void Leave_as_an_ended_run_left(const QStringList& files);
