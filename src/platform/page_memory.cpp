#include "platform/page_memory.h"

#include <sqlite3.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>

Page_slab::Page_slab(size_t line_bytes, size_t blocks) {
    line_ = (line_bytes + 15) & ~size_t{15};
    if (line_ == 0 || line_ > kBlock_bytes || blocks == 0) return;
    // One block more than asked, so that the blocks can start on a 2 MB boundary (where a huge page can back them).
    reserved_ = (blocks + 1) * kBlock_bytes;
    void* range = mmap(nullptr, reserved_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED) return;
    const auto start = reinterpret_cast<uintptr_t>(range);
    const uintptr_t aligned = (start + kBlock_bytes - 1) & ~(uintptr_t{kBlock_bytes} - 1);
    base_ = reinterpret_cast<char*>(aligned);
    blocks_ = blocks;
    lines_per_block_ = kBlock_bytes / line_;
    // Without huge pages (switched off on the machine) the range still serves, a fault per 4 KB.
    madvise(base_, blocks_ * kBlock_bytes, MADV_HUGEPAGE);
    live_.assign(blocks_, 0);
    used_.assign(blocks_, 0);
    spare_.reserve(blocks_);
    for (size_t b = blocks_; b-- > 0;) spare_.push_back(static_cast<uint32_t>(b));
    reserved_base_ = static_cast<char*>(range);
}

Page_slab::~Page_slab() {
    if (reserved_base_) munmap(reserved_base_, reserved_);
}

void* Page_slab::take() {
    const std::lock_guard lock(mutex_);
    void* p = free_;
    if (p) {
        std::memcpy(&free_, p, sizeof free_);
    } else {
        if (carve_ == carve_end_) {
            if (spare_.empty()) return nullptr;
            const uint32_t block = spare_.back();
            spare_.pop_back();
            used_[block] = 1;
            carve_ = base_ + block * kBlock_bytes;
            carve_end_ = carve_ + lines_per_block_ * line_;
        }
        p = carve_;
        carve_ += line_;
    }
    ++live_[block_of(p)];
    return p;
}

void Page_slab::give_back(void* p) {
    const std::lock_guard lock(mutex_);
    std::memcpy(p, &free_, sizeof free_);
    free_ = p;
    --live_[block_of(p)];
}

size_t Page_slab::release_unused() {
    const std::lock_guard lock(mutex_);
    std::vector<char> released(blocks_, 0);
    size_t count = 0;
    for (size_t b = 0; b < blocks_; ++b) {
        if (used_[b] && live_[b] == 0) {
            released[b] = 1;
            ++count;
        }
    }
    if (count == 0) return 0;
    // The free lines of those blocks leave the list, which keeps its order otherwise.
    void** link = &free_;
    while (*link) {
        void* line = *link;
        void* next = nullptr;
        std::memcpy(&next, line, sizeof next);
        if (released[block_of(line)]) {
            *link = next;
        } else {
            link = static_cast<void**>(line);
        }
    }
    if (carve_ && carve_ != carve_end_ && released[block_of(carve_)]) carve_ = carve_end_ = nullptr;
    if (carve_ && carve_ == carve_end_) carve_ = carve_end_ = nullptr;
    for (size_t b = 0; b < blocks_; ++b) {
        if (!released[b]) continue;
        madvise(base_ + b * kBlock_bytes, kBlock_bytes, MADV_DONTNEED);
        used_[b] = 0;
        spare_.push_back(static_cast<uint32_t>(b));
    }
    return count;
}

size_t Page_slab::lines_in_use() const {
    const std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const int32_t live : live_) n += static_cast<size_t>(live);
    return n;
}

size_t Page_slab::blocks_in_use() const {
    const std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count(used_.begin(), used_.end(), 1));
}

namespace dbi {

namespace {

// The page sizes of the organiser's files: an encrypted file's (the cipher's default) and a plain one's (the
// engine's default).
constexpr int kPage_sizes[] = {1024, 4096};
// Address space for each size's lines (not memory): room for every connection's cache at its largest, with some to
// spare; past it lines come from the C library again.
constexpr size_t kSlab_blocks = 512;

struct Line_class {
    int min = 0;  // a page alone
    Page_slab* slab = nullptr;
};
Line_class g_classes[std::size(kPage_sizes)];
sqlite3_mem_methods g_library{};

// The slab that serves lines of n bytes, or nullptr.
Page_slab* Slab_for(int n) {
    for (const Line_class& c : g_classes) {
        if (n >= c.min && static_cast<size_t>(n) <= c.slab->line_bytes()) return c.slab;
    }
    return nullptr;
}

Page_slab* Slab_holding(const void* p) {
    for (const Line_class& c : g_classes) {
        if (c.slab->holds(p)) return c.slab;
    }
    return nullptr;
}

void* Mem_malloc(int n) {
    if (Page_slab* slab = Slab_for(n)) {
        if (void* p = slab->take()) return p;
    }
    return g_library.xMalloc(n);
}

void Mem_free(void* p) {
    if (Page_slab* slab = Slab_holding(p)) {
        slab->give_back(p);
    } else {
        g_library.xFree(p);
    }
}

void* Mem_realloc(void* p, int n) {
    Page_slab* slab = Slab_holding(p);
    if (!slab) return g_library.xRealloc(p, n);
    if (Slab_for(n) == slab) return p;
    void* q = Mem_malloc(n);
    if (!q) return nullptr;
    std::memcpy(q, p, std::min(static_cast<size_t>(n), slab->line_bytes()));
    slab->give_back(p);
    return q;
}

int Mem_size(void* p) {
    const Page_slab* slab = Slab_holding(p);
    return slab ? static_cast<int>(slab->line_bytes()) : g_library.xSize(p);
}

int Mem_roundup(int n) {
    const Page_slab* slab = Slab_for(n);
    return slab ? static_cast<int>(slab->line_bytes()) : g_library.xRoundup(n);
}

int Mem_init(void*) {
    return g_library.xInit(g_library.pAppData);
}

void Mem_shutdown(void*) {
    g_library.xShutdown(g_library.pAppData);
}

void Drop_slabs() {
    for (Line_class& c : g_classes) {
        delete c.slab;
        c = {};
    }
}

}  // namespace

void Install_page_memory() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Refused once the engine has started: it keeps the memory it has.
        if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g_library) != SQLITE_OK || !g_library.xMalloc) return;
        // A line holds a page and the engine's headers for it.
        int header = 0;
        if (sqlite3_config(SQLITE_CONFIG_PCACHE_HDRSZ, &header) != SQLITE_OK || header <= 0) return;
        for (size_t i = 0; i < std::size(kPage_sizes); ++i) {
            auto* slab = new Page_slab(static_cast<size_t>(kPage_sizes[i] + header), kSlab_blocks);
            g_classes[i] = {kPage_sizes[i], slab};
            if (!slab->valid()) {
                Drop_slabs();
                return;
            }
        }
        // Every line from the slabs: no block of lines taken at once from the C library for each cache.
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        static const sqlite3_mem_methods methods{Mem_malloc,  Mem_free, Mem_realloc,  Mem_size,
                                                 Mem_roundup, Mem_init, Mem_shutdown, nullptr};
        // Nothing was handed out from them if the engine refuses.
        if (sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) != SQLITE_OK) Drop_slabs();
    });
}

namespace {
// As the process starts, before anything uses the engine: every connection of the process (the program's, and any
// that a tool or a benchmark opens on the engine directly) takes its lines from the slabs, whichever opens first.
[[maybe_unused]] const bool g_installed_at_start = (Install_page_memory(), true);
}  // namespace

size_t Page_lines_in_use() {
    size_t n = 0;
    for (const Line_class& c : g_classes) {
        if (c.slab) n += c.slab->lines_in_use();
    }
    return n;
}

}  // namespace dbi

void Release_free_page_memory() {
    for (const dbi::Line_class& c : dbi::g_classes) {
        if (c.slab) c.slab->release_unused();
    }
}
