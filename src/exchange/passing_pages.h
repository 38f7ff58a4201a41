#pragma once

#include <QtGlobal>

class Database;

// Work that reads or writes a whole table once (an export, an import, a synchronisation) through a connection whose
// page cache is large: for as long as the object lives the pages it reads go through a small cache, so the memory
// does not grow with the table, and when it ends what the cache and the allocator held is given back to the system.
// The connection keeps its own cache size for the windows' reads afterwards.
class Passing_pages {
public:
    // A large write keeps the connection's cache while it runs (a small one would write its pages out and read them
    // back over and over before the commit); it is given back all the same when the work ends.
    enum class While { small_cache, own_cache };
    explicit Passing_pages(Database& db, While w = While::small_cache);
    ~Passing_pages();
    Passing_pages(const Passing_pages&) = delete;
    Passing_pages& operator=(const Passing_pages&) = delete;

private:
    Database& db_;
    qint64 cache_size_ = 0;
};
