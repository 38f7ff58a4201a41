#pragma once

#include <QString>
#include <functional>

#include "shell/view_requests.h"

class QWidget;

// How views come into being. Each view folder registers a factory per kind from its own registration function; the
// factory constructs the window from the kind's request and returns it unloaded (the opener runs Load_view). A kind
// without a factory tells the user that it is not available yet.
template <class Request>
using View_factory = std::function<QWidget*(const Request&)>;

template <class Request>
View_factory<Request>& Registered_view_factory() {
    static View_factory<Request> factory;
    return factory;
}

template <class Request>
void Register_view_factory(View_factory<Request> factory) {
    Registered_view_factory<Request>() = std::move(factory);
}

// Windows that exist once and take nothing from their opener (the pad, the map list, the synchronisation window,
// ...), by window name. mdi_child: the window opens inside the main window; otherwise it is a window of its own.
using Single_window_factory = std::function<QWidget*()>;
void Register_single_window(const QString& name, Single_window_factory factory, bool mdi_child);
bool Has_single_window_factory(const QString& name);
// Loads (creating it through its factory) and shows the window; with anew an open one is closed first. Without a
// factory the user is told that caption is not available yet and nullptr comes back.
QWidget* Show_single_window(const QString& name, bool anew, const QString& caption);

// Forgets every factory (tests).
void Clear_window_factories();
