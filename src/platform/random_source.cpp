/*
 * Shares one generator program-wide, built and seeded on first use.
 */
#include "platform/random_source.h"

Random_source& Random() {
    static Random_source source;
    return source;
}

double Rnd() {
    return Random().next();
}
