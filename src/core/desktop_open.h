#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Hands a file, folder, web or mail address to the desktop's opener. The opener's answer comes later: done(true)
// when it opened the target, done(false) when it could not (no opener, or the opener failed).
using Desktop_launcher = std::function<void(const QUrl& target, std::function<void(bool opened)> done)>;

// Installs a launcher (an empty one restores xdg-open, with QDesktopServices where xdg-open is missing).
void Set_desktop_launcher(Desktop_launcher launcher);

// Opens the target; when it cannot be opened the user is told, with shown naming it as the user knows it.
void Open_on_desktop(const QUrl& target, const QString& shown);

// The message for a target that could not be opened.
QString Cannot_open_message(const QString& shown);
