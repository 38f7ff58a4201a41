// Changing the password of a file that this process holds open, and the list of open connections it needs.

#include <sys/stat.h>

#include <QFile>
#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/db_engine.h"
#include "platform/db_files.h"
#include "platform/db_internal.h"

namespace dbi {

namespace {

std::vector<std::weak_ptr<Connection>>& Tracked() {
    static std::vector<std::weak_ptr<Connection>> connections;
    return connections;
}

// Readers of their own open their connections on their threads.
std::mutex& Tracked_lock() {
    static std::mutex m;
    return m;
}

// The file a path leads to, by device and inode; {0, 0} when it cannot be read.
std::pair<dev_t, ino_t> File_id(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {0, 0};
    return {st.st_dev, st.st_ino};
}

}  // namespace

void Track_connection(const std::shared_ptr<Connection>& c) {
    const std::lock_guard<std::mutex> lock(Tracked_lock());
    auto& list = Tracked();
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }), list.end());
    list.push_back(c);
}

Held_connections Hold_open_connections_to(const QString& path) {
    Held_connections held;
    const auto id = File_id(path);
    if (id == std::pair<dev_t, ino_t>{0, 0}) return held;
    std::vector<std::shared_ptr<Connection>> tracked;
    {
        const std::lock_guard<std::mutex> lock(Tracked_lock());
        for (const auto& w : Tracked())
            if (auto c = w.lock()) tracked.push_back(std::move(c));
    }
    // Whether one is open is told under its lock: its own thread opens and closes it under that lock. Taken outside
    // the list's lock, since a reader that holds its connection may open another meanwhile.
    for (auto& c : tracked) {
        std::unique_lock<std::mutex> use(c->use);
        if (!c->Is_open() || File_id(c->path) != id) continue;
        held.connections.push_back(std::move(c));
        held.in_use.push_back(std::move(use));
    }
    return held;
}

void Require_key_changeable(const Held_connections& held, const QString& path, const QString& old_key) {
    for (const auto& c : held.connections) {
        if (c->transaction_depth > 0) {
            Throw(Db_err::locked, QStringLiteral("Cannot change the password of '%1' now: a window is in the middle "
                                                 "of writing to it. Try again when it has finished.")
                                      .arg(path));
        }
        if (c->key != old_key) {
            Throw(Db_err::not_valid_password, QStringLiteral("Not a valid password for '%1'.").arg(path));
        }
    }
}

}  // namespace dbi

using namespace dbi;

namespace dbi {

void Swap_file_under_connections(const QString& path, const QString& old_key, const QString& new_key,
                                 const std::function<void()>& swap) {
    // A reader on a thread of its own finishes what it reads first; it waits for the change afterwards.
    const Held_connections held = Hold_open_connections_to(path);
    const auto& connections = held.connections;
    Require_key_changeable(held, path, old_key);
    // Every connection lets go of the file, so that the change can hold it alone.
    for (const auto& c : connections) c->Close();
    // The key kept for the file goes with its password, whatever becomes of the change.
    Forget_key(path);
    auto reopen_all = [&connections](const QString& key) {
        QString failure;
        for (const auto& c : connections) {
            try {
                Reopen_connection(*c, key);
            } catch (const std::exception& e) {
                if (failure.isEmpty()) failure = QString::fromUtf8(e.what());
            }
        }
        return failure;
    };
    try {
        swap();
    } catch (...) {
        // The file is as it was: the connections go on with the old password.
        reopen_all(old_key);
        throw;
    }
    const QString failure = reopen_all(new_key);
    if (!failure.isEmpty()) {
        Throw(Db_err::cannot_open, QStringLiteral("The password of '%1' was changed, but a connection could not be "
                                                  "opened again: %2")
                                       .arg(path, failure));
    }
}

}  // namespace dbi

void Db_engine::ChangePassword(const QString& path, const QString& old_password, const QString& new_password) {
    const std::unique_ptr<Password_change> change = BeginPasswordChange(path, old_password, new_password);
    change->Copy();
    change->Commit();
}
