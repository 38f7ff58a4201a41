#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// Memory for the engine's page-cache lines (a database page and the engine's header for it: a little over 4 KB for
// a plain file, 1 KB for an encrypted one). Taken from the C library, each line a connection reads into was fresh
// memory, touched for the first time: a page fault for nearly every 4 KB, and on a virtual machine a fault costs
// about ten microseconds, more than reading the page (a cold read of 7 MB of pages took 1,700 faults). The lines come
// instead from one reserved range of address space per line size, handed out in blocks of 2 MB that the kernel may
// back with huge pages (one fault per block); a line given back is the next one handed out.
class Page_slab {
public:
    static constexpr size_t kBlock_bytes = size_t{2} << 20;

    // Reserves blocks * 2 MB of address space (no memory until a line in it is used).
    Page_slab(size_t line_bytes, size_t blocks);
    ~Page_slab();
    Page_slab(const Page_slab&) = delete;
    Page_slab& operator=(const Page_slab&) = delete;

    bool valid() const { return base_ != nullptr; }
    size_t line_bytes() const { return line_; }
    bool holds(const void* p) const {
        const auto* c = static_cast<const char*>(p);
        return c >= base_ && c < base_ + blocks_ * kBlock_bytes;
    }
    // A line, or nullptr when every block is in use.
    void* take();
    void give_back(void* p);
    // Hands the blocks no line is used in back to the system; the number handed back.
    size_t release_unused();
    size_t lines_in_use() const;
    size_t blocks_in_use() const;

private:
    size_t block_of(const void* p) const {
        return static_cast<size_t>(static_cast<const char*>(p) - base_) / kBlock_bytes;
    }

    mutable std::mutex mutex_;
    char* reserved_base_ = nullptr;  // the range as reserved
    size_t reserved_ = 0;
    char* base_ = nullptr;  // its first block
    size_t line_ = 0;
    size_t blocks_ = 0;
    size_t lines_per_block_ = 0;
    void* free_ = nullptr;         // lines given back, each holding the next
    char* carve_ = nullptr;        // the next line never handed out, in the block being carved
    char* carve_end_ = nullptr;    // the end of that block's lines
    std::vector<uint32_t> spare_;  // blocks untouched or handed back, the next one last
    std::vector<int32_t> live_;    // lines in use per block
    std::vector<char> used_;       // whether a block has been carved since it was last handed back
};

namespace dbi {
// Gives the engine its page-cache lines from a Page_slab; before the engine's first use, once (later calls do
// nothing, and neither does a call after the engine started: it keeps the C library's memory then). Made as the
// process starts, and again (doing nothing) before each connection opens.
void Install_page_memory();
// The lines the engine holds in the installed slab (0 when none is installed).
size_t Page_lines_in_use();
}  // namespace dbi

// Hands the page-cache memory no connection holds back to the system (where the program lets memory go).
void Release_free_page_memory();
