#pragma once

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/qt/QtRenderer.h"

namespace nolvi::testing {

// Paints the screen and writes it as name.png under dir (made when missing), for a person to
// open; returns the picture for the test's own checks.
inline QImage SavedSnapshot(QtRenderer& renderer, const std::filesystem::path& dir,
                            const std::string& name) {
    QImage image = renderer.Render().copy();
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(renderer.SavePng((dir / (name + ".png")).string()));
    return image;
}

}  // namespace nolvi::testing
