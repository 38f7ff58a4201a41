#pragma once

class App_error;

// A setting the settings file could not take (it cannot be written, or is a link to something that is not the
// program's settings) is kept in memory for the rest of the run (Scrivi_parametro_in_registro and the background
// writes alike); this tells the user so, once for each settings file.
void Report_settings_write_failure(const App_error& e);
