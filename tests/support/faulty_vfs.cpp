/*
 * Puts a layer between SQLite and its usual file system so that tests can make writes fail or have
 * a file show a plain header on disk. The constructor registers the layer as the default VFS, and
 * connections opened from then on pass through X_open, which wraps the real file. Reads and writes
 * consult the rules in the shared State, while most other calls just go on to the real VFS.
 * Connections opened through it have to be closed before the Faulty_vfs object goes, because its
 * destructor frees that State.
 */
#include "support/faulty_vfs.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QHash>
#include <cstring>

namespace {

constexpr int kHeader_size = 16;
// The text has 15 characters, and its closing zero byte is the 16th byte of the header.
const char kPlain_header[kHeader_size + 1] = "SQLite format 3";

// Shared by the file hooks through g_state and by the VFS hooks through pAppData. Headers are
// stored by file path and not by handle, so they are still found after a file is closed and
// reopened.
struct State {
    sqlite3_vfs* base = nullptr;
    Faulty_vfs::Write_rule write_rule;
    Faulty_vfs::File_rule header_rule;
    // The first bytes the engine wrote, by file, for files whose disk copy shows another header.
    QHash<QString, QByteArray> real_headers;
    int failed = 0;
};
State* g_state = nullptr;

// What SQLite sees as its file. `base` has to stay the first member, because the engine's
// sqlite3_file pointer is cast to this type. The name is a pointer because the engine supplies raw
// memory and runs no constructors or destructors.
struct Wrapped_file {
    sqlite3_file base;
    sqlite3_file* real;
    QString* name;
};

sqlite3_file* Real(sqlite3_file* f) {
    return reinterpret_cast<Wrapped_file*>(f)->real;
}
const QString& Name(sqlite3_file* f) {
    return *reinterpret_cast<Wrapped_file*>(f)->name;
}

int X_close(sqlite3_file* f) {
    auto* w = reinterpret_cast<Wrapped_file*>(f);
    const int rc = w->real->pMethods ? w->real->pMethods->xClose(w->real) : SQLITE_OK;
    // The engine releases the memory of the wrapper but knows nothing of this string.
    delete w->name;
    w->name = nullptr;
    return rc;
}

int X_read(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
    const int rc = Real(f)->pMethods->xRead(Real(f), buf, amount, offset);
    // Only a complete read from the start of the file that covers the whole header is patched. A
    // read at offset 24, for example, returns what is on disk.
    if (rc == SQLITE_OK && offset == 0 && amount >= kHeader_size && g_state) {
        const auto it = g_state->real_headers.constFind(Name(f));
        if (it != g_state->real_headers.constEnd()) std::memcpy(buf, it->constData(), kHeader_size);
    }
    return rc;
}

// The write rule comes first, so a refused write neither reaches the disk nor changes the
// remembered header.
int X_write(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
    if (g_state && g_state->write_rule) {
        const int rc = g_state->write_rule(Name(f), offset, amount);
        if (rc != SQLITE_OK) {
            // The rule's code goes back to the engine as the result of the write, and nothing has
            // been written.
            ++g_state->failed;
            return rc;
        }
    }
    if (g_state && g_state->header_rule && offset == 0 && amount >= kHeader_size && g_state->header_rule(Name(f))) {
        // The real header has to be kept, because the disk will no longer hold it and X_read hands
        // it back to the engine.
        g_state->real_headers[Name(f)] = QByteArray(static_cast<const char*>(buf), kHeader_size);
        // The engine's buffer is const and still in use, so the header is replaced in a copy. The
        // bytes after the first 16 are written unchanged.
        QByteArray shown(static_cast<const char*>(buf), amount);
        std::memcpy(shown.data(), kPlain_header, kHeader_size);
        return Real(f)->pMethods->xWrite(Real(f), shown.constData(), amount, offset);
    }
    return Real(f)->pMethods->xWrite(Real(f), buf, amount, offset);
}

// From here to X_shm_unmap the calls are passed on unchanged. They have to hand over Real(f) and
// not f, because the real methods expect their own file structure.
int X_truncate(sqlite3_file* f, sqlite3_int64 size) {
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int X_sync(sqlite3_file* f, int flags) {
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int X_file_size(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int X_lock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xLock(Real(f), level);
}
int X_unlock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int X_check_reserved_lock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int X_file_control(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int X_sector_size(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int X_device_characteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int X_shm_map(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int X_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void X_shm_barrier(sqlite3_file* f) {
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int X_shm_unmap(sqlite3_file* f, int delete_flag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), delete_flag);
}
int X_fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    // Mapped reads would pass by the header rule; the engine falls back to reads when none is given.
    *out = nullptr;
    (void)f;
    (void)offset;
    (void)amount;
    return SQLITE_OK;
}
int X_unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    return Real(f)->pMethods->xUnfetch(Real(f), offset, p);
}

// The entries are positional and have to follow the order of sqlite3_io_methods. Version 3 tells
// the engine that the shared-memory and fetch methods are present.
const sqlite3_io_methods kMethods = {
    3,
    X_close,
    X_read,
    X_write,
    X_truncate,
    X_sync,
    X_file_size,
    X_lock,
    X_unlock,
    X_check_reserved_lock,
    X_file_control,
    X_sector_size,
    X_device_characteristics,
    X_shm_map,
    X_shm_lock,
    X_shm_barrier,
    X_shm_unmap,
    X_fetch,
    X_unfetch,
};

int X_open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* out_flags) {
    auto* w = reinterpret_cast<Wrapped_file*>(file);
    // SQLite calls xClose after a failed open if pMethods is set, so it stays null until the real
    // file is open and the name exists.
    w->base.pMethods = nullptr;
    // The real file's structure lies directly behind the wrapper, in the extra room that szOsFile
    // asks for.
    w->real = reinterpret_cast<sqlite3_file*>(w + 1);
    sqlite3_vfs* base = static_cast<State*>(vfs->pAppData)->base;
    const int rc = base->xOpen(base, name, w->real, flags, out_flags);
    if (rc != SQLITE_OK) return rc;
    // SQLite passes a null name for temporary files; the rules then get an empty string. Other
    // names are made absolute, so rules and stored headers use one form of the path.
    w->name = new QString(name ? QFileInfo(QString::fromUtf8(name)).absoluteFilePath() : QString());
    w->base.pMethods = &kMethods;
    return SQLITE_OK;
}

// This and the VFS calls below pass `base` on as the first argument, because its functions expect
// their own VFS object.
int X_delete(sqlite3_vfs* vfs, const char* name, int sync_dir) {
    sqlite3_vfs* base = static_cast<State*>(vfs->pAppData)->base;
    return base->xDelete(base, name, sync_dir);
}
int X_access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    sqlite3_vfs* base = static_cast<State*>(vfs->pAppData)->base;
    return base->xAccess(base, name, flags, out);
}
int X_full_pathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
    sqlite3_vfs* base = static_cast<State*>(vfs->pAppData)->base;
    return base->xFullPathname(base, name, n, out);
}
int X_randomness(sqlite3_vfs* vfs, int n, char* out) {
    sqlite3_vfs* base = static_cast<State*>(vfs->pAppData)->base;
    return base->xRandomness(base, n, out);
}
int X_sleep(sqlite3_vfs* vfs, int us) {
    sqlite3_vfs* base = static_cast<State*>(vfs->pAppData)->base;
    return base->xSleep(base, us);
}
int X_current_time(sqlite3_vfs* vfs, double* out) {
    sqlite3_vfs* base = static_cast<State*>(vfs->pAppData)->base;
    return base->xCurrentTime(base, out);
}
int X_get_last_error(sqlite3_vfs* vfs, int n, char* out) {
    sqlite3_vfs* base = static_cast<State*>(vfs->pAppData)->base;
    return base->xGetLastError(base, n, out);
}
int X_current_time_int64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    sqlite3_vfs* base = static_cast<State*>(vfs->pAppData)->base;
    return base->xCurrentTimeInt64(base, out);
}

// Static, because SQLite keeps the pointer it is given and does not copy the structure.
sqlite3_vfs g_vfs;

}  // namespace

Faulty_vfs::Faulty_vfs() {
    g_state = new State;
    // Has to be looked up before the registration below, after which the default would be this
    // layer itself.
    g_state->base = sqlite3_vfs_find(nullptr);
    sqlite3_vfs* base = g_state->base;
    std::memset(&g_vfs, 0, sizeof g_vfs);
    // Version 2 covers xCurrentTimeInt64. Version 3 would promise the system call methods, which
    // stay null here.
    g_vfs.iVersion = 2;
    // Room for both structures in one block: with a 24-byte wrapper and a base size of 120, the
    // engine allocates 144 bytes and the real file starts at byte 24.
    g_vfs.szOsFile = static_cast<int>(sizeof(Wrapped_file)) + base->szOsFile;
    g_vfs.mxPathname = base->mxPathname;
    g_vfs.zName = "orv_faulty";
    g_vfs.pAppData = g_state;
    g_vfs.xOpen = X_open;
    g_vfs.xDelete = X_delete;
    g_vfs.xAccess = X_access;
    g_vfs.xFullPathname = X_full_pathname;
    g_vfs.xDlOpen = base->xDlOpen;
    g_vfs.xDlError = base->xDlError;
    g_vfs.xDlSym = base->xDlSym;
    g_vfs.xDlClose = base->xDlClose;
    g_vfs.xRandomness = X_randomness;
    g_vfs.xSleep = X_sleep;
    g_vfs.xCurrentTime = X_current_time;
    g_vfs.xGetLastError = X_get_last_error;
    g_vfs.xCurrentTimeInt64 = X_current_time_int64;
    // The 1 makes it the default, so code that opens a database without naming a VFS uses it too.
    sqlite3_vfs_register(&g_vfs, 1);
}

// The former default is back in place before the state is freed, so a later open no longer reaches
// X_open.
Faulty_vfs::~Faulty_vfs() {
    sqlite3_vfs_unregister(&g_vfs);
    sqlite3_vfs_register(g_state->base, 1);
    delete g_state;
    g_state = nullptr;
}

// Replaces the rule from the next write on. The rule lets a write through by returning SQLITE_OK,
// and an empty function switches the check off.
void Faulty_vfs::fail_writes(Write_rule rule) {
    g_state->write_rule = std::move(rule);
}

void Faulty_vfs::plain_header_on_disk(File_rule rule) {
    g_state->header_rule = std::move(rule);
}

// Counts the writes refused by the rule since this object was made, not errors from the real file
// system.
int Faulty_vfs::failed_writes() const {
    return g_state->failed;
}

// Looks at the file name alone: "/a/home.mdb.~1" is a match, "/a.~b/home.mdb" is not.
bool Is_temp_copy(const QString& file) {
    return QFileInfo(file).fileName().contains(QLatin1String(".~"));
}
