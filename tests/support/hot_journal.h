#pragma once

#include <QString>

// The program killed while a change commits, played by a child process: it opens the database at path (with
// password) and runs sql in one transaction, and ends at its second write to the database file itself, once the
// journal holding the file's old pages is written and synced and a page of the file has been overwritten. The journal
// stays beside the file, which is damaged until the journal is played back. True when it is there.
bool Leave_hot_journal(const QString& path, const QString& password, const QString& sql);
