#pragma once

#include <QString>

class QWidget;

// Window geometry kept per database in gen_params under prefix + "_top", "_left", "_width", "_height", in twips as
// plain decimal text. A minimised window is not saved.
void Save_window_position(QWidget* form, const QString& prefix, bool position_only);
// A stored top or left of 45000 or more reads as 0; a missing one centres the window for its current size. A
// missing width or height gives 5000 by 6000; a larger one than the screen less 1000 (900 for the height) is cut.
void Restore_window_position(QWidget* form, const QString& prefix, bool position_only);
// A tool window's place under prefix + "_top" and "_left" as Restore_window_position reads them, except that a
// missing value centres the window in the main window (the top half a caption higher), or on the screen without one.
void Restore_position_in_main_window(QWidget* form, const QString& prefix);
// The main window's geometry under the "mdiform_" keys, while it is loaded and not minimised.
void Save_mdiform_position();
