#pragma once

#include <QImage>
#include <QString>

// Reads a picture at the size a random item window shows it (its longer side at most 4500 twips), decoding it at
// that size rather than whole. A null image when the file cannot be read as a picture; error then holds the message
// ("Error 481 - Invalid picture: " and the path, or the file's own trouble).
QImage Read_picture_at_shown_size(const QString& path, QString* error);
