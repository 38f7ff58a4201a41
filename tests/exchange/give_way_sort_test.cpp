#include "exchange/give_way_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

// Sorted as a stable sort does, and never more than a bounded number of comparisons between two give-ways, whatever
// the number of values.
TEST(Sort_giving_way, SortsStablyInBoundedSteps) {
    constexpr std::size_t kSlice = 64;
    // A run of kSlice values is sorted in about kSlice * log2(kSlice) comparisons; a merge step compares once per
    // value.
    constexpr long kBound = 2 * long(kSlice) * 7;
    for (const std::size_t n : {std::size_t(0), std::size_t(1), kSlice - 1, kSlice, kSlice + 1, std::size_t(5000)}) {
        std::mt19937 random(unsigned(n) + 7);
        std::vector<std::pair<int, int>> values;
        for (std::size_t i = 0; i < n; ++i) values.emplace_back(int(random() % 50), int(i));
        std::vector<std::pair<int, int>> expected = values;
        const auto by_key = [](const auto& a, const auto& b) { return a.first < b.first; };
        std::stable_sort(expected.begin(), expected.end(), by_key);

        long compared = 0, longest_step = 0;
        Sort_giving_way(
            values,
            [&](const auto& a, const auto& b) {
                ++compared;
                return by_key(a, b);
            },
            [&] {
                longest_step = std::max(longest_step, compared);
                compared = 0;
            },
            kSlice);
        longest_step = std::max(longest_step, compared);

        EXPECT_EQ(values, expected) << n << " values";
        EXPECT_LE(longest_step, kBound) << n << " values";
    }
}

}  // namespace
