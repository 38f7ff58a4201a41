#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// A file layer under the database engine that fails or alters chosen writes, so that tests can play a full disk or
// an engine that writes what it should not. It is the default layer for every connection opened while the object
// lives; connections opened under it must be closed before it goes.
class Faulty_vfs {
public:
    // Returns the engine's result code for a write of amount bytes at offset into file: 0 (SQLITE_OK) lets it
    // through, anything else is what the write reports (SQLITE_FULL plays a full disk).
    using Write_rule = std::function<int(const QString& file, qint64 offset, int amount)>;
    // Files whose first bytes are shown on disk as the header of an unencrypted database while the engine reads
    // back what it wrote.
    using File_rule = std::function<bool(const QString& file)>;

    Faulty_vfs();
    ~Faulty_vfs();
    Faulty_vfs(const Faulty_vfs&) = delete;
    Faulty_vfs& operator=(const Faulty_vfs&) = delete;

    void fail_writes(Write_rule rule);
    void plain_header_on_disk(File_rule rule);
    int failed_writes() const;
};

// Files whose name marks them as a temporary copy the engine writes beside a database.
bool Is_temp_copy(const QString& file);
