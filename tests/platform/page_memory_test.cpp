#include "platform/page_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QString>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "platform/db_engine.h"
#include "support/test_db.h"

namespace {

constexpr size_t kBlock = Page_slab::kBlock_bytes;

// Whether any memory page of [p, p + bytes) is resident.
bool Resident(const void* p, size_t bytes) {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages((bytes + page - 1) / page);
    mincore(const_cast<void*>(p), bytes, pages.data());
    for (const unsigned char v : pages) {
        if (v & 1) return true;
    }
    return false;
}

TEST(PageSlab, HandsOutDistinctLinesWithinBlocksUntilFullThenNothing) {
    // Three lines of 600 KB fit a 2 MB block; two blocks hold six.
    Page_slab slab(600 * 1024, 2);
    ASSERT_TRUE(slab.valid());
    std::vector<char*> lines;
    while (void* p = slab.take()) {
        lines.push_back(static_cast<char*>(p));
        ASSERT_LE(lines.size(), 6u);
    }
    ASSERT_EQ(lines.size(), 6u);
    std::set<uintptr_t> blocks;
    for (char* p : lines) {
        EXPECT_TRUE(slab.holds(p));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        const uintptr_t block = reinterpret_cast<uintptr_t>(p) / kBlock;
        EXPECT_EQ((reinterpret_cast<uintptr_t>(p) + slab.line_bytes() - 1) / kBlock, block) << "a line crosses a block";
        blocks.insert(block);
        std::memset(p, 0x5a, slab.line_bytes());  // every byte of a line is the caller's
    }
    EXPECT_EQ(blocks.size(), 2u);
    EXPECT_EQ(std::set<char*>(lines.begin(), lines.end()).size(), 6u);
    EXPECT_EQ(slab.lines_in_use(), 6u);
    // A line given back is the next one handed out.
    slab.give_back(lines[4]);
    EXPECT_EQ(slab.take(), lines[4]);
    EXPECT_EQ(slab.take(), nullptr);
    int outside = 0;
    EXPECT_FALSE(slab.holds(&outside));
}

TEST(PageSlab, HandsBackOnlyBlocksWithNoLineInUseAndServesThemAgain) {
    Page_slab slab(600 * 1024, 3);
    ASSERT_TRUE(slab.valid());
    std::vector<char*> lines;
    while (void* p = slab.take()) lines.push_back(static_cast<char*>(p));
    ASSERT_EQ(lines.size(), 9u);
    for (char* p : lines) std::memset(p, 1, slab.line_bytes());
    const auto block_of = [](const char* p) { return reinterpret_cast<uintptr_t>(p) / kBlock; };
    // Every line of the first block back, and one of the second.
    std::vector<char*> kept;
    for (char* p : lines) {
        if (block_of(p) == block_of(lines[0]) || p == lines[3]) {
            slab.give_back(p);
        } else {
            kept.push_back(p);
        }
    }
    const uintptr_t first = block_of(lines[0]) * kBlock;
    EXPECT_TRUE(Resident(reinterpret_cast<void*>(first), kBlock));
    EXPECT_EQ(slab.release_unused(), 1u);
    EXPECT_FALSE(Resident(reinterpret_cast<void*>(first), kBlock)) << "the empty block's memory was kept";
    EXPECT_EQ(slab.release_unused(), 0u);
    EXPECT_EQ(slab.lines_in_use(), kept.size());
    EXPECT_EQ(slab.blocks_in_use(), 2u);
    // The lines kept hold what was written; what is free is handed out once each, nothing in use twice.
    for (const char* p : kept) EXPECT_EQ(p[slab.line_bytes() - 1], 1);
    std::set<char*> all(kept.begin(), kept.end());
    while (void* p = slab.take()) EXPECT_TRUE(all.insert(static_cast<char*>(p)).second) << "a line handed out twice";
    EXPECT_EQ(all.size(), 9u);
}

// Plain files have pages of 4 KB, encrypted ones of 1 KB: either's pages come from the slabs.
class PageMemory : public ::testing::TestWithParam<const char*> {};

TEST_P(PageMemory, TheEnginesPagesComeFromTheSlabAndGoBackWithTheConnection) {
    Temp_database::Options options;
    options.password = GetParam();
    Temp_database file(options);
    file.execute(
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < 2999) "
        "insert into repos (collection, cat, item_title, item_content) "
        "select 'c', 'k', 'title ' || i, substr('abcdefghijklmnopqrstuvwxyz', i % 26 + 1, 1) || "
        "printf('%.*c', 299, 'x') from n");
    const size_t before = dbi::Page_lines_in_use();
    {
        auto db = file.open();
        qint64 length = 0, rows = 0;
        db->ReadRows("select item_title, item_content from repos order by item_nr", {}, [&](const Row_view& row) {
            ++rows;
            length += row.Text(1).size();
            EXPECT_EQ(row.Text(0), QStringLiteral("title %1").arg(rows - 1));
        });
        EXPECT_EQ(rows, 3000);
        EXPECT_EQ(length, 3000 * 300);
        // A million bytes of rows were read into the connection's cache: more than a hundred pages.
        EXPECT_GT(dbi::Page_lines_in_use(), before + 100);
    }
    EXPECT_LE(dbi::Page_lines_in_use(), before);
    Release_free_page_memory();
    auto db = file.open();
    qint64 b_rows = 0;
    db->ReadRows("select count(*) from repos where substr(item_content, 1, 1) = 'b'", {},
                 [&](const Row_view& row) { b_rows = row.Int(0); });
    EXPECT_EQ(b_rows, 116);
}

INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, PageMemory, ::testing::Values("", "s3cret"));

}  // namespace
