#pragma once

#include <QString>
#include <functional>

#include "shell/single_windows.h"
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

// Windows that exist once and take nothing from their opener (the pad, the searches, the synchronisation window,
// ...), by their kind; shell/single_windows.h declares where each opens. A window that takes a request registers
// with Register_view_factory<Request> instead. nullptr removes the factory.
using Single_window_factory = std::function<QWidget*()>;
void Register_single_window(Single_kind kind, Single_window_factory factory);
bool Has_single_window_factory(Single_kind kind);
const Single_window_factory* Registered_single_window_factory(Single_kind kind);

// Forgets every factory (tests).
void Clear_window_factories();
