// Keys of encrypted files: each password is turned into its key once while its file is open in this process.
//
// Turning a password into a key is slow on purpose (tens of thousands of hash rounds). Every further connection to
// a file this process already has open (a table window's own, a reader's) would pay it again, so the key derived
// for the first connection is kept for the others, in memory only, as long as a connection of the file holds it.
// It is wiped when the last of them closes and when the file's password changes; it is never logged or written.

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <array>
#include <atomic>
#include <map>
#include <mutex>

#include "platform/db_internal.h"

namespace dbi {

namespace {
constexpr int kSalt_bytes = 16;
}  // namespace

struct Held_key {
    std::array<char, kSalt_bytes> salt{};
    std::array<unsigned char, EVP_MAX_MD_SIZE> password_digest{};
    QByteArray keyspec;  // the key in the engine's raw form, x'<hex>'
    int holders = 0;
    quint64 generation = 0;
};

namespace {

constexpr int kKey_bytes = 32;

// How the engine turns a password into a key, read from the engine itself; no hash when it is not one this file
// can reproduce (the engine's own derivation is used then).
struct Derivation {
    const EVP_MD* hash = nullptr;
    int rounds = 0;
};

QByteArray Pragma_text(sqlite3* db, const char* pragma) {
    QByteArray out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, pragma, -1, &st, nullptr) == SQLITE_OK && st && sqlite3_step(st) == SQLITE_ROW) {
        out = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    return out;
}

const Derivation& Engine_derivation() {
    static const Derivation d = [] {
        Derivation out;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return out;
        }
        const QByteArray version = Pragma_text(db, "PRAGMA cipher_version");
        const int rounds = Pragma_text(db, "PRAGMA cipher_default_kdf_iter").toInt();
        const QByteArray algorithm = Pragma_text(db, "PRAGMA cipher_default_kdf_algorithm");
        sqlite3_close(db);
        const int major = version.left(version.indexOf('.')).toInt();
        if (rounds <= 0) return out;
        if (major == 3 && algorithm.isEmpty()) {
            out.hash = EVP_sha1();
        } else if (algorithm == "PBKDF2_HMAC_SHA1") {
            out.hash = EVP_sha1();
        } else if (algorithm == "PBKDF2_HMAC_SHA256") {
            out.hash = EVP_sha256();
        } else if (algorithm == "PBKDF2_HMAC_SHA512") {
            out.hash = EVP_sha512();
        }
        out.rounds = rounds;
        return out;
    }();
    return d;
}

struct File_id {
    dev_t dev = 0;
    ino_t ino = 0;
    auto operator<=>(const File_id&) const = default;
};

// The file's identity and the salt its first bytes hold; false when they cannot be read.
bool Read_file_salt(const QString& path, File_id& id, std::array<char, kSalt_bytes>& salt) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && ::pread(fd, salt.data(), salt.size(), 0) == kSalt_bytes;
    ::close(fd);
    id = {st.st_dev, st.st_ino};
    return ok;
}

void Wipe(QByteArray& b) {
    if (!b.isEmpty()) OPENSSL_cleanse(b.data(), static_cast<size_t>(b.size()));
    b.clear();
}

std::mutex& Keys_mutex() {
    static std::mutex m;
    return m;
}

std::map<File_id, Held_key>& Keys() {
    // Never destroyed: connections held in statics close at exit after other statics are gone.
    static auto* keys = new std::map<File_id, Held_key>;
    return *keys;
}

void Erase(std::map<File_id, Held_key>::iterator it) {
    Wipe(it->second.keyspec);
    OPENSSL_cleanse(it->second.password_digest.data(), it->second.password_digest.size());
    Keys().erase(it);
}

// A salted digest of the password, to tell whether a held key belongs to the password given now.
std::array<unsigned char, EVP_MAX_MD_SIZE> Password_digest(const QByteArray& password,
                                                           const std::array<char, kSalt_bytes>& salt) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int len = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    EVP_DigestUpdate(ctx, salt.data(), salt.size());
    EVP_DigestUpdate(ctx, password.constData(), static_cast<size_t>(password.size()));
    EVP_DigestFinal_ex(ctx, out.data(), &len);
    EVP_MD_CTX_free(ctx);
    return out;
}

std::atomic<int> g_derivations{0};

void Apply_password(Connection& c, const QByteArray& password) {
    ++g_derivations;
    const int rc = sqlite3_key(c.db, password.constData(), static_cast<int>(password.size()));
    if (rc != SQLITE_OK) c.Fail(rc);
}

}  // namespace

void Held_key_delete::operator()(Held_key* k) const {
    if (!k) return;
    Wipe(k->keyspec);
    OPENSSL_cleanse(k->password_digest.data(), k->password_digest.size());
    delete k;
}

void Apply_key(Connection& c, const QString& file, bool create, const QString& key, bool engine_derives) {
    QByteArray password = key.toUtf8();
    struct Wiper {
        QByteArray& b;
        ~Wiper() { Wipe(b); }
    } wipe_password{password};
    Release_key(c);
    const Derivation& d = Engine_derivation();
    File_id id;
    std::array<char, kSalt_bytes> salt{};
    if (create || engine_derives || !d.hash || !Read_file_salt(file, id, salt)) {
        Apply_password(c, password);
        return;
    }
    Key_state& state = c.key_state;
    state.dev = static_cast<quint64>(id.dev);
    state.ino = static_cast<quint64>(id.ino);
    auto digest = Password_digest(password, salt);
    {
        const std::lock_guard lock(Keys_mutex());
        const auto it = Keys().find(id);
        if (it != Keys().end() && it->second.salt == salt &&
            CRYPTO_memcmp(it->second.password_digest.data(), digest.data(), digest.size()) == 0) {
            const int rc =
                sqlite3_key(c.db, it->second.keyspec.constData(), static_cast<int>(it->second.keyspec.size()));
            if (rc != SQLITE_OK) c.Fail(rc);
            ++it->second.holders;
            state.held = true;
            state.raw = true;
            state.generation = it->second.generation;
            return;
        }
    }
    std::array<unsigned char, kKey_bytes> derived{};
    ++g_derivations;
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), kSalt_bytes, d.rounds, d.hash,
                          kKey_bytes, derived.data()) != 1) {
        --g_derivations;
        Apply_password(c, password);
        return;
    }
    state.pending.reset(new Held_key);
    Held_key& pending = *state.pending;
    pending.salt = salt;
    pending.password_digest = digest;
    OPENSSL_cleanse(digest.data(), digest.size());
    pending.keyspec = "x'" + QByteArray(reinterpret_cast<const char*>(derived.data()), kKey_bytes).toHex() + "'";
    OPENSSL_cleanse(derived.data(), derived.size());
    state.raw = true;
    const int rc = sqlite3_key(c.db, pending.keyspec.constData(), static_cast<int>(pending.keyspec.size()));
    if (rc != SQLITE_OK) c.Fail(rc);
}

void Keep_key(Connection& c) {
    Key_state& state = c.key_state;
    if (!state.pending) return;
    const std::unique_ptr<Held_key, Held_key_delete> pending = std::move(state.pending);
    const File_id id{static_cast<dev_t>(state.dev), static_cast<ino_t>(state.ino)};
    static quint64 generations = 0;
    const std::lock_guard lock(Keys_mutex());
    auto it = Keys().find(id);
    if (it == Keys().end() || it->second.salt != pending->salt ||
        it->second.password_digest != pending->password_digest) {
        // A key kept under the same file id that differs belongs to a file that is gone (its id reused).
        if (it != Keys().end()) Erase(it);
        it = Keys().try_emplace(id).first;
        it->second.salt = pending->salt;
        it->second.password_digest = pending->password_digest;
        it->second.keyspec = pending->keyspec;
        it->second.generation = ++generations;
    }
    ++it->second.holders;
    state.held = true;
    state.generation = it->second.generation;
}

void Release_key(Connection& c) {
    Key_state& state = c.key_state;
    state.pending.reset();
    state.raw = false;
    if (!state.held) return;
    state.held = false;
    const std::lock_guard lock(Keys_mutex());
    const auto it = Keys().find(File_id{static_cast<dev_t>(state.dev), static_cast<ino_t>(state.ino)});
    if (it == Keys().end() || it->second.generation != state.generation) return;
    if (--it->second.holders <= 0) Erase(it);
}

void Forget_key(const QString& path) {
    File_id id;
    std::array<char, kSalt_bytes> salt{};
    if (!Read_file_salt(path, id, salt)) return;
    const std::lock_guard lock(Keys_mutex());
    const auto it = Keys().find(id);
    if (it != Keys().end()) Erase(it);
}

int Key_derivations() {
    return g_derivations.load();
}

}  // namespace dbi
