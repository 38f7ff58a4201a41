/*
 * Writes a window's outer place as four general parameters.
 */
#include "items/form_place.h"

#include <utility>

#include "core/geometry.h"
#include "core/params.h"

void Store_form_place(const QWidget* form, const QString& prefix) {
    const std::pair<const char*, double> values[] = {
        {"top", Form_top(form)}, {"left", Form_left(form)}, {"width", Form_width(form)}, {"height", Form_height(form)}};
    // Fractions are rounded: a left of 120.6 is stored as "121".
    for (const auto& [name, v] : values) Set_gen_param(prefix + name, QString::number(qRound64(v)));
}
