#include "tagmap/map_operations.h"

#include <QHash>

namespace {
QHash<QString, Map_operation>& Operations() {
    static QHash<QString, Map_operation> operations;
    return operations;
}
}  // namespace

void Register_map_operation(const QString& name, Map_operation operation) {
    if (operation) {
        Operations().insert(name, std::move(operation));
    } else {
        Operations().remove(name);
    }
}

bool Has_map_operation(const QString& name) {
    return Operations().contains(name);
}

bool Run_map_operation(const QString& name, f_tagmap& map, const QVariant& argument) {
    const auto it = Operations().constFind(name);
    if (it == Operations().constEnd()) return false;
    // A copy: the command may register or remove commands while it runs.
    const Map_operation operation = it.value();
    return operation(map, argument);
}
