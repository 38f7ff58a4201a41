#pragma once

#include <cstdint>
#include <random>

// The one random generator; tests seed it so that random views repeat.
class Random_source {
public:
    explicit Random_source(std::uint64_t seed = std::random_device{}()) : engine_(seed) {}
    void seed(std::uint64_t s) { engine_.seed(s); }
    // A number in [0, 1), as Rnd gives it.
    double next() { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }
    // A whole number in [low, high].
    int next_int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }

private:
    std::mt19937_64 engine_;
};

Random_source& Random();
double Rnd();
