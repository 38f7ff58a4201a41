#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <vector>

// A stable sort for work on the window's thread: the values are sorted in runs of at most slice values, then the runs
// are merged pairwise, and give_way runs between the steps, so that no step compares more than a run's worth of
// values however many there are.
template <typename T, typename Less>
void Sort_giving_way(std::vector<T>& values, Less less, const std::function<void()>& give_way,
                     std::size_t slice = 4096) {
    const std::size_t n = values.size();
    slice = std::max<std::size_t>(slice, 2);
    for (std::size_t first = 0; first < n; first += slice) {
        std::stable_sort(values.begin() + std::ptrdiff_t(first),
                         values.begin() + std::ptrdiff_t(std::min(n, first + slice)), less);
        if (give_way) give_way();
    }
    std::vector<T> merged;
    for (std::size_t width = slice; width < n; width *= 2) {
        merged.clear();
        merged.reserve(n);
        std::size_t since = 0;
        for (std::size_t first = 0; first < n; first += 2 * width) {
            std::size_t a = first, b = std::min(n, first + width);
            const std::size_t a_end = b, b_end = std::min(n, first + 2 * width);
            while (a < a_end || b < b_end) {
                // Equal values keep their order: the left run's first.
                if (b == b_end || (a < a_end && !less(values[b], values[a])))
                    merged.push_back(std::move(values[a++]));
                else
                    merged.push_back(std::move(values[b++]));
                if (++since == slice) {
                    since = 0;
                    if (give_way) give_way();
                }
            }
        }
        values.swap(merged);
        if (give_way) give_way();
    }
}
