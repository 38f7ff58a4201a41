#pragma once

#include <QCloseEvent>
#include <QPointer>
#include <QString>
#include <exception>

#include "core/common.h"

class QWidget;

// Stores a window's outer top, left, width and height in twips in gen_params under prefix + "top", "left", "width"
// and "height".
void Store_form_place(const QWidget* form, const QString& prefix);

// The close of a window that writes the user's text first. Nothing written (`save` returns false): the window stays
// open with the text. Written: the window stores its place and closes, once. `save` may close the window itself.
template <class Window, class Save>
void Close_after_saving(Window* window, QCloseEvent* event, bool loaded, bool& closing_done, Save save) {
    if (!loaded || closing_done) {
        event->accept();
        return;
    }
    const QPointer<Window> self(window);
    if (!save()) {
        if (self) event->ignore();
        return;
    }
    if (!self) return;
    closing_done = true;
    try {
        window->Salva_posizione_non_tagmap_window();
    } catch (const std::exception& e) {
        Show_error(e);
    }
    event->accept();
}
