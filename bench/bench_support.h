#pragma once

// What the benchmarks share: the flavour a case runs on, and a folder for the process's own files.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "realistic_db.h"

namespace bench {

// The first argument of a case: 0 plain, 1 encrypted.
inline realistic::Flavour Flavour_of(const benchmark::State& state) {
    return state.range(0) ? realistic::Flavour::encrypted : realistic::Flavour::plain;
}

// Removed with the process.
inline QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

}  // namespace bench
