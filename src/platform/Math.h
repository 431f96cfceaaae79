/*
 * Plain float value types for layout and drawing, compared exactly, member by member, with no
 * tolerance.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace nolvi {

struct Vec2 {
    float x = 0, y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2 a, Vec2 b) = default;
    // t is not clamped: from 0 to 10, a t of 1.5 gives 15.
    static Vec2 Lerp(Vec2 a, Vec2 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend bool operator==(Vec3 a, Vec3 b) = default;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(Color, Color) = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    // Channels are given as 0 to 255 and scaled to 0 to 1, while alpha is already 0 to 1; nothing
    // is clamped.
    static constexpr Color Rgb(int r, int g, int b, float a = 1) {
        return {r / 255.f, g / 255.f, b / 255.f, a};
    }
};

// Screen-space rectangle: x grows to the right, y grows downwards.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    // All four edges count as inside, so a point on the border shared by two touching rectangles
    // is in both.
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    Vec2 Center() const { return {x + w / 2, y + h / 2}; }
    friend bool operator==(Rect, Rect) = default;
};

inline float Clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}

}  // namespace nolvi
