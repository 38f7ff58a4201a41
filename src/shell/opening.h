#pragma once

// Opens the organiser: on a first start with the command line in Glb_comando, otherwise after a change of database.
void start_or_restart(bool first_start);
