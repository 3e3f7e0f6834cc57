// Writes the busy flight's game data, HD pack and mod into DIR for the
// program runs (see synthetic::write_busy_flight).
// usage: desktop_flight_data DIR
#include <cstdio>
#include <exception>

#include "synthetic/busy_flight.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: desktop_flight_data DIR\n");
        return 2;
    }
    try {
        synthetic::write_busy_flight(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "desktop_flight_data: %s\n", error.what());
        return 1;
    }
    return 0;
}
