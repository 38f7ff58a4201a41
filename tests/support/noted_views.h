#pragma once

#include <vector>

#include "shell/view_registry.h"

class QWidget;

// Notes every request for a view of this kind in `requests` and makes no window.
template <class Request>
void Note_view_requests(std::vector<Request>& requests) {
    Register_view_factory<Request>([&requests](const Request& r) -> QWidget* {
        requests.push_back(r);
        return nullptr;
    });
}
