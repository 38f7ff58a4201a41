#pragma once

#include <QString>

class QWidget;

// Stores a window's outer top, left, width and height in twips in gen_params under prefix + "top", "left", "width"
// and "height".
void Store_form_place(const QWidget* form, const QString& prefix);
