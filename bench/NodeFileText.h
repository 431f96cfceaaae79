/*
 * Builds a JSON array of arrays in one string, with no randomness, so equal sizes give equal text.
 * Each row moves a running position, heading and distance on by formulas of the row number, then
 * prints them.
 */
#pragma once

// A node file of a winding, climbing road: rows of 28 numbers with the digits a real export
// carries, to about the given size.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

namespace nolvi {

inline std::string NodeFileText(std::size_t bytes) {
    std::string t = "[";
    t.reserve(bytes + 512);
    char cell[48];
    double x = 0, y = 0, z = 200, distance = 0, heading = 0;
    // The size is checked only between rows, so the last row is whole and the text ends somewhat
    // past bytes; 0 or 1 gives "[]".
    for (int i = 0; t.size() < bytes; ++i) {
        const double slope = 0.06 * std::sin(i * 0.013);
        heading += 0.02 * std::sin(i * 0.007);
        // Steps stay in [4, 5): row 3 gives 4 + fmod(1.11, 1) = 4.11.
        const double step = 4.0 + std::fmod(i * 0.37, 1.0);
        x += step * std::cos(heading);
        y += step * std::sin(heading);
        z += step * slope;
        const double values[28] = {double(i),
                                   x,
                                   y,
                                   z,
                                   7.5,
                                   heading,
                                   0.002 * std::cos(i * 0.1),
                                   0.31,
                                   0.0004,
                                   0,
                                   y + 0.1,
                                   x - 0.1,
                                   x - 3.7,
                                   y + 3.7,
                                   z,
                                   x + 3.7,
                                   y - 3.7,
                                   z,
                                   1.5707963,
                                   -1.5707963,
                                   slope,
                                   distance,
                                   distance + step,
                                   step,
                                   412.25,
                                   398.5,
                                   0,
                                   9000.0 - i};
        // The comma goes before each row but the first, since JSON allows no trailing one.
        t += i ? ",[" : "[";
        for (int k = 0; k < 28; ++k) {
            std::snprintf(cell, sizeof cell, k == 0 || k == 27 ? "%.0f" : "%.6f", values[k]);
            if (k) t += ',';
            t += cell;
        }
        t += ']';
        // Added after printing, so cell 22 of a row equals cell 21 of the next: row 0 prints 0 and
        // 4, row 1 prints 4 and 8.37.
        distance += step;
    }
    return t + "]";
}

}  // namespace nolvi
