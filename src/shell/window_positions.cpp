#include "shell/window_positions.h"

#include <QRegularExpression>
#include <QWidget>
#include <optional>

#include "core/database.h"
#include "core/geometry.h"
#include "core/params.h"
#include "shell/mdiform.h"

namespace {

// Positions this far out come from windows that were minimised when saved by older versions.
constexpr double kFar_away = 45000;
constexpr double kDefault_width = 5000;
constexpr double kDefault_height = 6000;
constexpr double kWidth_margin = 1000;
constexpr double kHeight_margin = 900;

// Leading blanks are skipped and reading stops at the first character that is no part of a number; a value that
// does not begin with a number reads as 0. Missing or empty values give nullopt.
std::optional<double> Stored_number(const QString& key) {
    // Without a database (the image viewer alone) nothing is stored, as nothing is saved then either.
    if (!GLB_db_is_open) return std::nullopt;
    const QString value = Get_gen_param(key);
    if (value.isEmpty()) return std::nullopt;
    static const QRegularExpression number(R"(^[ \t]*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?))");
    const auto match = number.match(value);
    if (!match.hasMatch()) return 0.0;
    bool ok = false;
    const double v = match.captured(1).toDouble(&ok);
    return ok ? v : 0.0;
}

QString Number_text(double twips) {
    return QString::number(qRound64(twips));
}

}  // namespace

void Save_window_position(QWidget* form, const QString& prefix, bool position_only) {
    if (!form || form->isMinimized()) return;
    Set_gen_param(prefix + "_top", Number_text(Form_top(form)));
    Set_gen_param(prefix + "_left", Number_text(Form_left(form)));
    if (position_only) return;
    Set_gen_param(prefix + "_width", Number_text(Form_width(form)));
    Set_gen_param(prefix + "_height", Number_text(Form_height(form)));
}

void Restore_window_position(QWidget* form, const QString& prefix, bool position_only) {
    if (!form) return;
    const double screen_width = Screen_width_twips(form);
    const double screen_height = Screen_height_twips(form);

    const auto top = Stored_number(prefix + "_top");
    Move_form(form, Form_left(form), top ? (*top >= kFar_away ? 0 : *top) : (screen_height - Form_height(form)) / 2);
    const auto left = Stored_number(prefix + "_left");
    Move_form(form, left ? (*left >= kFar_away ? 0 : *left) : (screen_width - Form_width(form)) / 2, Form_top(form));
    if (position_only) return;

    const auto width = Stored_number(prefix + "_width");
    const auto height = Stored_number(prefix + "_height");
    Resize_form(form, width ? std::min(*width, screen_width - kWidth_margin) : kDefault_width,
                height ? std::min(*height, screen_height - kHeight_margin) : kDefault_height);
}

void Restore_position_in_main_window(QWidget* form, const QString& prefix) {
    if (!form) return;
    const MDIForm1* main = Mdiform();
    const double area_width = main ? Form_width(main) : Screen_width_twips(form);
    const double area_height = main ? Form_height(main) : Screen_height_twips(form);
    const auto coordinate = [](const std::optional<double>& stored, double centred) {
        if (!stored) return centred;
        return *stored >= kFar_away ? 0.0 : *stored;
    };
    Move_form(form, coordinate(Stored_number(prefix + "_left"), (area_width - Form_width(form)) / 2),
              coordinate(Stored_number(prefix + "_top"), (area_height - 500 - Form_height(form)) / 2));
}

void Save_mdiform_position() {
    if (!GLB_mdiform_open) return;
    MDIForm1* main_window = Mdiform();
    if (!main_window || main_window->isMinimized()) return;
    Save_window_position(main_window, "mdiform", false);
}
