#pragma once

#include <QStringList>

// The files beside a database as a run that was killed left them: noted as that run's temporary files in a private
// folder nobody holds any more, which this process then takes over as a start does.
void Leave_as_an_ended_run_left(const QStringList& files);
// A start whose temporary folder is temp: it takes over what the ended runs there noted. This process's own private
// folder stays where it is.
void Take_over_ended_runs_in(const QString& temp);
