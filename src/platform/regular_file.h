#pragma once

#include <QString>
#include <memory>

class QFile;

// Opening a file to read it only when it is a regular file (a link to one included). A named pipe, a device or a
// socket named like a picture would make the reader wait for ever, so it is refused without waiting.

enum class Open_failure {
    none,
    not_found,    // no such file, or a link that leads nowhere
    no_access,    // not readable by this user, or the open failed otherwise
    not_regular,  // a folder, a named pipe, a device or a socket
};

// The file opened for reading (a QFile without a file name, which closes the descriptor with it), or null with why
// in failure.
std::unique_ptr<QFile> Open_regular_file(const QString& path, Open_failure* failure = nullptr);

// The file is there and is a regular file (a link to one included); nothing is opened.
bool Is_regular_file(const QString& path);
