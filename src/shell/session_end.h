#pragma once

// SIGTERM (logout, shutdown), SIGHUP (the terminal or session gone) and the session manager's request to save end
// the program through End_session, on the thread of the windows: nobody can be asked then, and nothing typed may be
// lost. Installed once, after the application object exists.
void Watch_for_session_end();
